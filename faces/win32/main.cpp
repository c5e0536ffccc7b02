// balanca-virtual.exe: the options, the window, the message loop. The
// options are those of the Linux program that this window can honour.

#include "Opcoes.h"
#include "TextoWin.h"
#include "uPrincipal.h"

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

using namespace Balanca;

namespace {

constexpr int SaidaNormal = 0;
constexpr int SaidaUso = 2;

// Immediate replies and the control channel are the Linux program's alone.
void RecusarOQueNaoHaAqui(const TOpcoes& AOpcoes) {
  if (AOpcoes.RespostaImediata)
    throw EOpcaoInvalida("--resposta-imediata não existe na versão para Windows");
}

void Escrever(std::FILE* ASaida, const std::string& ATexto) {
  std::fputs(ATexto.c_str(), ASaida);
  std::fflush(ASaida);
}

} // namespace

int WINAPI wWinMain(HINSTANCE AInstancia, HINSTANCE, PWSTR, int AComo) {
  TOpcoes opcoes;
  try {
    opcoes = LerOpcoes(ArgumentosDaLinhaDeComando());
    RecusarOQueNaoHaAqui(opcoes);
  } catch (const EOpcaoInvalida& erro) {
    Escrever(stderr, std::string("balanca-virtual: ") + erro.what() + "\n" + TextoDeAjuda());
    return SaidaUso;
  }
  if (opcoes.Ajuda) {
    Escrever(stdout, TextoDeAjuda());
    return SaidaNormal;
  }
  if (opcoes.Versao) {
    Escrever(stdout, "balanca-virtual " BALANCA_VERSAO "\n");
    return SaidaNormal;
  }
  try {
    TfrmPrincipal frmPrincipal(AInstancia, opcoes.ArquivoIni);
    if (!opcoes.ArquivoLog.empty())
      frmPrincipal.RegistrarTambemEm(opcoes.ArquivoLog);
    if (!opcoes.Nome.empty())
      SetWindowTextW(frmPrincipal.Handle(),
                     ParaLargo("Tarvessa (Filizola / Toledo) - " + opcoes.Nome).c_str());
    frmPrincipal.Mostrar(AComo);
    if (opcoes.Monitorar)
      frmPrincipal.MarcarMonitoracao();
    return ExecutarLacoDeMensagens(frmPrincipal.Handle());
  } catch (const std::exception& erro) {
    // Standard error too: without a display (Wine with none) no box shows.
    Escrever(stderr, std::string("balanca-virtual: ") + erro.what() + "\n");
    MessageBoxW(nullptr, ParaLargo(erro.what()).c_str(), L"Balança virtual", MB_OK | MB_ICONERROR);
    return 1;
  }
}
