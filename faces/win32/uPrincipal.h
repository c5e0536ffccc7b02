#pragma once
// The tool's window on Windows: the controls drawn with plain Win32, their
// events passed to the core every face of the tool shares (TComportamento),
// as the Qt window does on Linux.

#include "Comportamento.h"
#include "EventosWin32.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

class TfrmPrincipal : private Balanca::TFace {
public:
  // AArquivoIni: the settings file, as UTF-8 bytes; the one beside the
  // executable when empty.
  TfrmPrincipal(HINSTANCE AInstancia, const std::string& AArquivoIni);
  ~TfrmPrincipal() override;
  TfrmPrincipal(const TfrmPrincipal&) = delete;
  TfrmPrincipal& operator=(const TfrmPrincipal&) = delete;

  HWND Handle() const { return FHandle; }
  void Mostrar(int AComo);
  // As if the user ticked "Monitorar porta...": an error shows its dialog.
  void MarcarMonitoracao();
  Balanca::TComportamento& Comportamento() { return *FComportamento; }
  Balanca::TEventos& Eventos() { return FEventos; }
  // The session's end has closed it, and logged its end: the program is
  // ended by the system right after.
  bool SessaoEncerrada() const { return FSessaoEncerrada; }

  // The picture behind the controls, drawn by the window itself: the group
  // boxes leave their insides to what lies behind them.
  HBITMAP Image2 = nullptr;
  HWND gbxConfigAplicativo = nullptr;
  HWND Label1 = nullptr;
  HWND ckbMonitorarPorta = nullptr;
  HWND cbxPortaComunicacao = nullptr;
  HWND gbxControlePeso = nullptr;
  HWND Label2 = nullptr;
  HWND btnPesoGerar = nullptr;
  HWND btnPesoEnviar = nullptr;
  HWND edtPesoAtual = nullptr;
  HWND gbxSimulacoes = nullptr;
  HWND btnSimularSobrepeso = nullptr;
  HWND btnSimularPesoInstavel = nullptr;
  HWND btnSimularPesoNegativo = nullptr;

private:
  static LRESULT CALLBACK ProcessarMensagem(HWND AHandle, UINT AMensagem, WPARAM AW, LPARAM AL);
  LRESULT Tratar(UINT AMensagem, WPARAM AW, LPARAM AL);
  void RegistrarClasse(HINSTANCE AInstancia);
  void CriarJanela(HINSTANCE AInstancia);
  void CriarControles(HINSTANCE AInstancia);
  HWND CriarControle(HINSTANCE AInstancia, const wchar_t* AClasse, int AId, std::string_view ATexto,
                     DWORD AEstilo, int ALeft, int ATop, int AWidth, int AHeight);
  void OrdenarControles();
  void CriarDicas(HINSTANCE AInstancia);
  void ProtegerListaDasPortas();
  // The tooltip's text for AControle, asked each time it shows.
  std::string TextoDaDica(HWND AControle) const;
  LRESULT Notificacao(const NMHDR& ACabecalho, LPARAM AL);
  void CaberTexto(HWND AControle, int ALargura);
  void Comando(int AId, int ANotificacao);
  LRESULT CorDoTexto(HDC ADc, HWND AControle);
  void DesenharFundo(HDC ADc);
  void FormClose();
  void FimDaSessao();

  // The list's choice, read when the list says it changed: the core keeps
  // it, so a close never reads a list that may already be gone.
  void PortaEscolhida();

  // What the core asks of this window.
  void EstadoMudou() override;
  void MostrarErroPadrao(const std::string& AMensagem) override;
  void MostrarErroDoMonitor(const std::string& AMensagem) override;

  HWND FHandle = nullptr;
  bool FSessaoEncerrada = false;
  HFONT FFonte = nullptr;
  std::vector<HFONT> FFontesEstreitas;
  HWND FDicas = nullptr;
  std::wstring FTextoDaDica; // what the tooltip shows, kept while it does
  TEventosWin32 FEventos{FHandle};
  std::unique_ptr<Balanca::TComportamento> FComportamento;
};

// A control's text as the system holds it.
std::wstring TextoLargoDe(HWND AControle);

// The message loop, with the keyboard moving between the controls as in a
// dialog; the exit code of the program.
int ExecutarLacoDeMensagens(HWND AJanela);
