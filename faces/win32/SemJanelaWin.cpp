#include "SemJanelaWin.h"

#include "Comandos.h"
#include "Comportamento.h"
#include "EventosWin32.h"
#include "FimComCenario.h"
#include "Registro.h"
#include "ServidorDeControleWin.h"
#include "TextoWin.h"

#include <optional>
#include <stdexcept>

#include <windows.h>

using namespace Balanca;

namespace {

constexpr const wchar_t* NomeDaClasse = L"TBalancaSemJanela";
// The console's close, a logoff and a shutdown end the process as soon as
// the handler returns; the system itself gives it 5 s or more. A save that
// has not ended by then will not.
constexpr DWORD EsperaPeloFechamentoMs = 4500;

// Nothing to draw, and every error is already in the traffic log, where a
// script looks.
class TFaceSemJanelaWin : public TFace {
public:
  void EstadoMudou() override {}
  void MostrarErroPadrao(const std::string&) override {}
  void MostrarErroDoMonitor(const std::string&) override {}
  bool MostraErros() const override { return false; }
};

// The console's events come on a thread of their own; the close runs on
// the loop's thread, which the handler waits for.
HWND GJanela = nullptr;
HANDLE GFechada = nullptr;

BOOL WINAPI AoEventoDoConsole(DWORD) {
  PostMessageW(GJanela, WM_CLOSE, 0, 0);
  WaitForSingleObject(GFechada, EsperaPeloFechamentoMs);
  return TRUE;
}

// The window that carries the events: its timers' WM_TIMER and the
// watches' messages go to the core; WM_CLOSE is the close.
class TSemJanela {
public:
  TSemJanela(const TOpcoes& AOpcoes, const std::string& AArquivoIni) {
    CriarJanela();
    FComportamento =
        // No one sees the reading here: a script and a host read it, and
        // get the same bytes under every locale, as on Linux.
        std::make_unique<TComportamento>(FFace, FEventos, AArquivoIni, FormatoBrasileiro());
    FComportamento->FormCreate();
    FComportamento->UsarOpcoesDoModelo(AOpcoes.Protocolo, AOpcoes.Linha);
    if (AOpcoes.RespostaImediata)
      FComportamento->UsarRespostaImediata();
  }
  ~TSemJanela() {
    FComportamento.reset();
    if (FJanela)
      DestroyWindow(FJanela);
  }
  TSemJanela(const TSemJanela&) = delete;
  TSemJanela& operator=(const TSemJanela&) = delete;

  HWND Janela() const { return FJanela; }
  TComportamento& Comportamento() { return *FComportamento; }
  TEventos& Eventos() { return FEventos; }

private:
  void CriarJanela() {
    WNDCLASSW classe{};
    classe.lpfnWndProc = &TSemJanela::ProcessarMensagem;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.lpszClassName = NomeDaClasse;
    RegisterClassW(&classe);
    FJanela = CreateWindowExW(0, NomeDaClasse, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              classe.hInstance, nullptr);
    if (!FJanela)
      throw std::runtime_error("a espera por eventos não pôde ser criada: " +
                               TextoDoErroDoSistema(GetLastError()));
    SetWindowLongPtrW(FJanela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  static LRESULT CALLBACK ProcessarMensagem(HWND AJanela, UINT AMensagem, WPARAM AW, LPARAM AL) {
    auto* esta = reinterpret_cast<TSemJanela*>(GetWindowLongPtrW(AJanela, GWLP_USERDATA));
    if (!esta || !esta->FComportamento)
      return DefWindowProcW(AJanela, AMensagem, AW, AL);
    switch (AMensagem) {
    case WM_TIMER:
      esta->FEventos.Disparar(AW);
      return 0;
    case TEventosWin32::MensagemDeEvento:
      esta->FEventos.DispararVigia(AW);
      return 0;
    case WM_CLOSE:
      esta->FComportamento->FormCloseSemDialogo();
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(AJanela, AMensagem, AW, AL);
    }
  }

  HWND FJanela = nullptr;
  TEventosWin32 FEventos{FJanela};
  TFaceSemJanelaWin FFace;
  std::unique_ptr<TComportamento> FComportamento;
};

int ExecutarLaco() {
  MSG mensagem;
  BOOL obtida;
  while ((obtida = GetMessageW(&mensagem, nullptr, 0, 0)) != 0) {
    if (obtida == -1)
      return 1;
    TranslateMessage(&mensagem);
    DispatchMessageW(&mensagem);
  }
  return static_cast<int>(mensagem.wParam);
}

// Lets the console's handler return once the log has its last line.
class TAvisoDeFechamento {
public:
  TAvisoDeFechamento() : FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { GFechada = FEvento; }
  ~TAvisoDeFechamento() {
    if (FEvento)
      SetEvent(FEvento);
  }
  TAvisoDeFechamento(const TAvisoDeFechamento&) = delete;
  TAvisoDeFechamento& operator=(const TAvisoDeFechamento&) = delete;

private:
  HANDLE FEvento;
};

} // namespace

int ExecutarSemJanelaWin(const TOpcoes& AOpcoes, const std::string& AArquivoIni,
                         std::unique_ptr<TCanalWin> ACanal, const std::string& AArquivoDoCenario,
                         std::vector<TPassoDoCenario> ACenario) {
  const TAvisoDeFechamento aviso;
  int saida = 0;
  {
    TSemJanela semJanela(AOpcoes, AArquivoIni);
    Controle::TComandosDeControle comandos(semJanela.Comportamento());
    std::optional<Controle::TServidorDeControleWin> servidor;
    if (ACanal)
      servidor.emplace(semJanela.Comportamento(), comandos, semJanela.Eventos(), std::move(ACanal));
    GJanela = semJanela.Janela();
    std::optional<Controle::TFimComCenario> fimComCenario;
    if (AOpcoes.TerminarComCenario)
      fimComCenario.emplace(semJanela.Comportamento(), comandos, semJanela.Eventos(),
                            [&] { PostMessageW(semJanela.Janela(), WM_CLOSE, 0, 0); });
    if (!AArquivoDoCenario.empty())
      comandos.TocarQuandoPronta(AArquivoDoCenario, std::move(ACenario));
    // A process started in a group of its own (CREATE_NEW_PROCESS_GROUP,
    // as a launcher or a script may start it) has Ctrl+C turned off:
    // turned on again, for Ctrl+C is how its user ends it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(&AoEventoDoConsole, TRUE);
    RegistrarNoTrafego("sem janela: monitoração ligada, comandos por balanca-controle");
    semJanela.Comportamento().Executar(
        [&] { semJanela.Comportamento().ckbMonitorarPortaClick(true); });
    saida = ExecutarLaco();
  }
  RegistrarNoTrafego("fim");
  return saida;
}
