// estado_da_lista: what the running window's port list shows, as the window
// test reads it to know that the keys it typed have arrived: the selected
// index (-1 for none) and whether the list is dropped, as in "2 aberta".
// Status 1 when no window answers.

#include "Identificadores.h"

#include <cstdio>

#include <windows.h>

namespace {

constexpr UINT TempoLimite = 5000;

bool Perguntar(HWND AControle, UINT AMensagem, DWORD_PTR& AResposta) {
  return SendMessageTimeoutW(AControle, AMensagem, 0, 0, SMTO_ABORTIFHUNG, TempoLimite,
                             &AResposta) != 0;
}

} // namespace

int main() {
  HWND janela = FindWindowW(L"TfrmPrincipal", nullptr);
  HWND lista = janela ? GetDlgItem(janela, IdCbxPortaComunicacao) : nullptr;
  DWORD_PTR indice = 0;
  DWORD_PTR aberta = 0;
  if (!lista || !Perguntar(lista, CB_GETCURSEL, indice) ||
      !Perguntar(lista, CB_GETDROPPEDSTATE, aberta))
    return 1;
  std::printf("%d %s\n", static_cast<int>(static_cast<LRESULT>(indice)),
              aberta ? "aberta" : "fechada");
  return 0;
}
