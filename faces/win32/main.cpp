// balanca-virtual.exe: the options, then the window and its message loop,
// or the scale with no window (--sem-janela). The options are the Linux
// program's.

#include "CanalWin.h"
#include "Comandos.h"
#include "Ini.h"
#include "Opcoes.h"
#include "Registro.h"
#include "SaidaDireta.h"
#include "SemJanelaWin.h"
#include "ServidorDeControleWin.h"
#include "TextoWin.h"
#include "uPrincipal.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

using namespace Balanca;

namespace {

constexpr int SaidaNormal = 0;
constexpr int SaidaJaEmExecucao = 1;
constexpr int SaidaUso = 2;
constexpr const wchar_t* TituloDasMensagens = L"Balança virtual";

// Read before the options are: a refusal of the options is shown where the
// scale with no window's user looks, its console, and nowhere else.
bool PedeSemJanela(const std::vector<std::string>& AArgumentos) {
  for (const std::string& argumento : AArgumentos)
    if (argumento == "--sem-janela")
      return true;
  return false;
}

// A program of the window's subsystem has no console: the scale with no
// window takes the one it was started from (cmd, PowerShell), or a new one
// when there is none, so that its user sees the log and Ctrl+C reaches it.
// A stream already redirected (a file, a pipe, Wine's terminal) stays.
void UsarConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && !AllocConsole())
    return;
  if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN)
    (void)std::freopen("CONOUT$", "w", stdout);
  if (GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN)
    (void)std::freopen("CONOUT$", "w", stderr);
}

std::unique_ptr<TSaidaDireta> AbrirRegistro(const std::string& AArquivo) {
  std::FILE* arquivo = _wfopen(ParaLargo(AArquivo).c_str(), L"ab");
  if (!arquivo)
    throw std::runtime_error("não foi possível abrir o registro " + AArquivo);
  return std::make_unique<TSaidaDireta>(arquivo, true);
}

// The traffic log, as the Linux program writes it: standard error (for a
// program started from a console, or under Wine), the file of --log and
// the JSON lines of --log-json.
void PrepararRegistro(const TOpcoes& AOpcoes) {
  TRegistroDeTrafego& registro = TRegistroDeTrafego::Instancia();
  registro.AcrescentarSaida(std::make_unique<TSaidaDireta>(stderr, false));
  if (!AOpcoes.ArquivoLog.empty())
    registro.AcrescentarSaida(AbrirRegistro(AOpcoes.ArquivoLog));
  if (!AOpcoes.ArquivoLogJson.empty())
    registro.AcrescentarSaidaJson(AbrirRegistro(AOpcoes.ArquivoLogJson));
}

// The channel is what tells scripts that a tool runs for this file: a
// second tool on the same file is refused (ECanalOcupado goes on up). A
// channel that cannot be set up at all leaves a tool a user can still work
// with.
std::unique_ptr<TCanalWin> AbrirCanalDeControle(const std::string& AArquivoIni) {
  try {
    return std::make_unique<TCanalWin>(AArquivoIni);
  } catch (const ECanalOcupado&) {
    throw;
  } catch (const ECanalWin& erro) {
    RegistrarNoTrafego(std::string("sem canal de controle: ") + erro.what());
  }
  return nullptr;
}

// Where the program tells its user something before, or instead of, its
// window: the stream, as on Linux, and for the window's user, who has no
// console to read it in, a message box with the same words.
class TAvisos {
public:
  explicit TAvisos(bool ASemJanela) : FSemJanela(ASemJanela) {}

  void Informar(const std::string& ATexto) const { Mostrar(stdout, ATexto, MB_ICONINFORMATION); }
  void Recusar(const std::string& ATexto) const { Mostrar(stderr, ATexto, MB_ICONERROR); }

private:
  void Mostrar(std::FILE* ASaida, const std::string& ATexto, UINT AIcone) const {
    std::fputs(ATexto.c_str(), ASaida);
    std::fflush(ASaida);
    if (FSemJanela)
      return;
    std::string texto = ATexto;
    while (!texto.empty() && texto.back() == '\n')
      texto.pop_back();
    MessageBoxW(nullptr, ParaLargo(texto).c_str(), TituloDasMensagens, MB_OK | AIcone);
  }

  bool FSemJanela;
};

// --cenario's file, read and checked before anything starts, as on Linux:
// a refused file ends the program with the reason and no window. Throws.
struct TCenarioDaPartida {
  std::string Arquivo; // absolute, in UTF-8
  std::vector<TPassoDoCenario> Passos;
};

int ExecutarJanela(HINSTANCE AInstancia, int AComo, const TOpcoes& AOpcoes,
                   const std::string& AArquivoIni, std::unique_ptr<TCanalWin> ACanal,
                   TCenarioDaPartida& ACenario) {
  TfrmPrincipal frmPrincipal(AInstancia, AArquivoIni);
  frmPrincipal.Comportamento().UsarOpcoesDoModelo(AOpcoes.Protocolo, AOpcoes.Linha);
  if (AOpcoes.RespostaImediata)
    frmPrincipal.Comportamento().UsarRespostaImediata();
  if (AOpcoes.FormatoBrasileiro)
    frmPrincipal.Comportamento().UsarFormatoBrasileiro();
  if (!AOpcoes.Nome.empty())
    SetWindowTextW(frmPrincipal.Handle(), ParaLargo(TituloDaJanela(AOpcoes.Nome)).c_str());
  Controle::TComandosDeControle comandos(frmPrincipal.Comportamento());
  std::optional<Controle::TServidorDeControleWin> servidor;
  if (ACanal)
    servidor.emplace(frmPrincipal.Comportamento(), comandos, frmPrincipal.Eventos(),
                     std::move(ACanal));
  if (!ACenario.Arquivo.empty())
    comandos.TocarQuandoPronta(ACenario.Arquivo, std::move(ACenario.Passos));
  frmPrincipal.Mostrar(AComo);
  if (AOpcoes.Monitorar)
    frmPrincipal.MarcarMonitoracao();
  const int saida = ExecutarLacoDeMensagens(frmPrincipal.Handle());
  if (!frmPrincipal.SessaoEncerrada())
    RegistrarNoTrafego("fim");
  return saida;
}

TCenarioDaPartida LerCenarioDaPartida(const TOpcoes& AOpcoes) {
  TCenarioDaPartida cenario;
  if (AOpcoes.ArquivoDoCenario.empty())
    return cenario;
  cenario.Arquivo =
      ParaUtf8(std::filesystem::absolute(ParaLargo(AOpcoes.ArquivoDoCenario)).wstring());
  cenario.Passos = Controle::TComandosDeControle::LerArquivoDeCenario(cenario.Arquivo);
  return cenario;
}

} // namespace

int WINAPI wWinMain(HINSTANCE AInstancia, HINSTANCE, PWSTR, int AComo) {
  const std::vector<std::string> argumentos = ArgumentosDaLinhaDeComando();
  const bool semJanela = PedeSemJanela(argumentos);
  if (semJanela)
    UsarConsole();
  const TAvisos avisos(semJanela);
  TOpcoes opcoes;
  try {
    opcoes = LerOpcoes(argumentos);
  } catch (const EOpcaoInvalida& erro) {
    avisos.Recusar(std::string("balanca-virtual: ") + erro.what() + "\n" + TextoDeAjuda());
    return SaidaUso;
  }
  if (opcoes.Ajuda) {
    avisos.Informar(TextoDeAjuda());
    return SaidaNormal;
  }
  if (opcoes.Versao) {
    avisos.Informar("balanca-virtual " BALANCA_VERSAO "\n");
    return SaidaNormal;
  }
  TCenarioDaPartida cenario;
  try {
    cenario = LerCenarioDaPartida(opcoes);
  } catch (const std::exception& erro) {
    avisos.Recusar(std::string("balanca-virtual: --cenario: ") + erro.what() + "\n");
    return SaidaUso;
  }
  try {
    PrepararRegistro(opcoes);
    const std::string arquivoIni = opcoes.ArquivoIni.empty() ? ArquivoIni() : opcoes.ArquivoIni;
    std::unique_ptr<TCanalWin> canal = AbrirCanalDeControle(arquivoIni);
    RegistrarNoTrafego("início: configuração " +
                       ParaUtf8(std::filesystem::absolute(ParaLargo(arquivoIni)).wstring()));
    if (semJanela)
      return ExecutarSemJanelaWin(opcoes, arquivoIni, std::move(canal), cenario.Arquivo,
                                  std::move(cenario.Passos));
    return ExecutarJanela(AInstancia, AComo, opcoes, arquivoIni, std::move(canal), cenario);
  } catch (const ECanalOcupado& erro) {
    avisos.Recusar(std::string("balanca-virtual: ") + erro.what() + "\n");
    return SaidaJaEmExecucao;
  } catch (const std::exception& erro) {
    // On standard error as well as in the box: without a display (Wine
    // with none) no box shows.
    avisos.Recusar(std::string("balanca-virtual: ") + erro.what() + "\n");
    return 1;
  }
}
