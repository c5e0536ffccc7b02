// balanca-virtual.exe: the options, the window, the message loop. The
// options are those of the Linux program that this window can honour.

#include "CanalWin.h"
#include "Comandos.h"
#include "Ini.h"
#include "Opcoes.h"
#include "Registro.h"
#include "SaidaDireta.h"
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

// The scale with no window is the Linux program's alone.
void RecusarOQueNaoHaAqui(const TOpcoes& AOpcoes) {
  if (AOpcoes.SemJanela)
    throw EOpcaoInvalida("--sem-janela não existe na versão para Windows");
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

void Escrever(std::FILE* ASaida, const std::string& ATexto) {
  std::fputs(ATexto.c_str(), ASaida);
  std::fflush(ASaida);
}

// --cenario's file, read and checked before anything starts, as on Linux:
// a refused file ends the program with the reason and no window. Throws.
struct TCenarioDaPartida {
  std::string Arquivo; // absolute, in UTF-8
  std::vector<TPassoDoCenario> Passos;
};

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
  TCenarioDaPartida cenario;
  try {
    cenario = LerCenarioDaPartida(opcoes);
  } catch (const std::exception& erro) {
    Escrever(stderr, std::string("balanca-virtual: --cenario: ") + erro.what() + "\n");
    return SaidaUso;
  }
  try {
    PrepararRegistro(opcoes);
    const std::string arquivoIni = opcoes.ArquivoIni.empty() ? ArquivoIni() : opcoes.ArquivoIni;
    std::unique_ptr<TCanalWin> canal = AbrirCanalDeControle(arquivoIni);
    RegistrarNoTrafego("início: configuração " +
                       ParaUtf8(std::filesystem::absolute(ParaLargo(arquivoIni)).wstring()));
    TfrmPrincipal frmPrincipal(AInstancia, arquivoIni);
    frmPrincipal.Comportamento().UsarOpcoesDoModelo(opcoes.Protocolo, opcoes.Linha);
    if (opcoes.RespostaImediata)
      frmPrincipal.Comportamento().UsarRespostaImediata();
    if (opcoes.FormatoBrasileiro)
      frmPrincipal.Comportamento().UsarFormatoBrasileiro();
    if (!opcoes.Nome.empty())
      SetWindowTextW(frmPrincipal.Handle(), ParaLargo(TituloDaJanela(opcoes.Nome)).c_str());
    Controle::TComandosDeControle comandos(frmPrincipal.Comportamento());
    std::optional<Controle::TServidorDeControleWin> servidor;
    if (canal)
      servidor.emplace(frmPrincipal.Comportamento(), comandos, frmPrincipal.Eventos(),
                       std::move(canal));
    if (!cenario.Arquivo.empty())
      comandos.TocarQuandoPronta(cenario.Arquivo, std::move(cenario.Passos));
    frmPrincipal.Mostrar(AComo);
    if (opcoes.Monitorar)
      frmPrincipal.MarcarMonitoracao();
    return ExecutarLacoDeMensagens(frmPrincipal.Handle());
  } catch (const ECanalOcupado& erro) {
    // As on Linux: the message on standard error and the status, no box.
    Escrever(stderr, std::string("balanca-virtual: ") + erro.what() + "\n");
    return SaidaJaEmExecucao;
  } catch (const std::exception& erro) {
    // Standard error too: without a display (Wine with none) no box shows.
    Escrever(stderr, std::string("balanca-virtual: ") + erro.what() + "\n");
    MessageBoxW(nullptr, ParaLargo(erro.what()).c_str(), L"Balança virtual", MB_OK | MB_ICONERROR);
    return 1;
  }
}
