#pragma once
// A message-only window of a test's own that carries the window's events
// (TEventosWin32: timers and watches on event objects) as the tool's window
// does, and runs its messages until a condition holds.

#include "EventosWin32.h"

#include <memory>

#include <windows.h>

namespace Balanca::Testes {

class TJanelaDeMensagens {
public:
  explicit TJanelaDeMensagens(const wchar_t* AClasse) {
    WNDCLASSW classe{};
    classe.lpfnWndProc = TratarMensagem;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.lpszClassName = AClasse;
    RegisterClassW(&classe);
    FJanela = CreateWindowExW(0, AClasse, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              classe.hInstance, nullptr);
    if (FJanela) {
      FEventos = std::make_unique<TEventosWin32>(FJanela);
      SetWindowLongPtrW(FJanela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(FEventos.get()));
    }
  }
  ~TJanelaDeMensagens() {
    if (!FJanela)
      return;
    SetWindowLongPtrW(FJanela, GWLP_USERDATA, 0);
    FEventos.reset();
    DestroyWindow(FJanela);
  }
  TJanelaDeMensagens(const TJanelaDeMensagens&) = delete;
  TJanelaDeMensagens& operator=(const TJanelaDeMensagens&) = delete;

  bool Criada() const { return FJanela != nullptr; }
  TEventosWin32* Eventos() { return FEventos.get(); }

  // Runs the window's messages until ACondicao holds, or false once
  // ALimiteMs have passed.
  template <typename TCondicao> bool RodarAte(TCondicao ACondicao, ULONGLONG ALimiteMs) {
    const ULONGLONG limite = GetTickCount64() + ALimiteMs;
    while (!ACondicao()) {
      if (GetTickCount64() > limite)
        return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG mensagem;
      while (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&mensagem);
    }
    return true;
  }

private:
  static LRESULT CALLBACK TratarMensagem(HWND AJanela, UINT AMensagem, WPARAM AW, LPARAM AL) {
    auto* eventos = reinterpret_cast<TEventosWin32*>(GetWindowLongPtrW(AJanela, GWLP_USERDATA));
    if (eventos && AMensagem == TEventosWin32::MensagemDeEvento) {
      eventos->DispararVigia(AW);
      return 0;
    }
    if (eventos && AMensagem == WM_TIMER) {
      eventos->Disparar(AW);
      return 0;
    }
    return DefWindowProcW(AJanela, AMensagem, AW, AL);
  }

  HWND FJanela = nullptr;
  std::unique_ptr<TEventosWin32> FEventos;
};

} // namespace Balanca::Testes
