#include "Partida.h"

#include "Comandos.h"
#include "Erros.h"
#include "Ini.h"
#include "LugarDoIni.h"
#include "Registro.h"
#include "SaidaAssincrona.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace Balanca {

namespace {

// A relative --ini means the working directory at start, as the user typed it.
std::string ArquivoIniEscolhido(const TOpcoes& AOpcoes) {
  if (AOpcoes.ArquivoIni.empty())
    return ArquivoIniEmUso(true);
  return std::filesystem::absolute(std::filesystem::path(AOpcoes.ArquivoIni)).string();
}

// The channel is what tells scripts that a tool runs for this file: a
// second tool on the same file is refused. A channel that cannot be set up
// at all leaves a tool a user can still work with.
std::unique_ptr<Controle::TEscutaDoControle> AbrirCanalDeControle(const std::string& AIni) {
  try {
    return std::make_unique<Controle::TEscutaDoControle>(Controle::LocalDoControle(AIni));
  } catch (const Controle::EBalancaEmExecucao&) {
    throw;
  } catch (const Controle::ELocalDoControle& erro) {
    RegistrarNoTrafego(std::string("sem canal de controle: ") + erro.what());
  }
  return nullptr;
}

// Read before anything starts, so that a refused file ends the program with
// the reason and nothing else done: no window, no channel, no port.
bool LerCenarioDaPartida(const TOpcoes& AOpcoes, TPartida& APartida) {
  if (AOpcoes.ArquivoDoCenario.empty())
    return true;
  try {
    // As balanca-controle resolves a scenario: against the working
    // directory of whoever named it.
    APartida.ArquivoDoCenario =
        std::filesystem::absolute(std::filesystem::path(AOpcoes.ArquivoDoCenario)).string();
    APartida.Cenario =
        Controle::TComandosDeControle::LerArquivoDeCenario(APartida.ArquivoDoCenario);
  } catch (const std::exception& erro) {
    std::cerr << "balanca-virtual: --cenario: " << erro.what() << "\n";
    return false;
  }
  return true;
}

} // namespace

std::optional<int> Preparar(const TOpcoes& AOpcoes, TPartida& APartida) {
  if (!LerCenarioDaPartida(AOpcoes, APartida))
    return SaidaUso;
  // A follower of the log or a terminal that went away must not end the scale.
  std::signal(SIGPIPE, SIG_IGN);
  TRegistroDeTrafego& registro = TRegistroDeTrafego::Instancia();
  registro.AcrescentarSaida(SaidaNoErroPadrao());
  if (!AOpcoes.ArquivoLog.empty()) {
    try {
      registro.AcrescentarSaida(SaidaNoArquivo(AOpcoes.ArquivoLog));
    } catch (const std::system_error& erro) {
      std::cerr << "balanca-virtual: não foi possível abrir o registro " << erro.what() << "\n";
      return SaidaUso;
    }
  }
  if (!AOpcoes.ArquivoLogJson.empty()) {
    try {
      registro.AcrescentarSaidaJson(SaidaNoArquivo(AOpcoes.ArquivoLogJson));
    } catch (const std::system_error& erro) {
      std::cerr << "balanca-virtual: não foi possível abrir o registro " << erro.what() << "\n";
      return SaidaUso;
    }
  }
  APartida.ArquivoIni = ArquivoIniEscolhido(AOpcoes);
  Controle::UsarPastaDoCanal(AOpcoes.PastaDoCanal);
  try {
    APartida.Escuta = AbrirCanalDeControle(APartida.ArquivoIni);
  } catch (const Controle::EBalancaEmExecucao& erro) {
    std::cerr << "balanca-virtual: " << erro.what() << "\n";
    return SaidaJaEmExecucao;
  }
  RegistrarNoTrafego("início: configuração " + APartida.ArquivoIni);
  // Where scripts reach it: a user whose default folder is not what the
  // client finds (another home, --canal on one side only) sees it here.
  if (APartida.Escuta)
    RegistrarNoTrafego("canal de controle em " + Controle::LocalDoControle(APartida.ArquivoIni).Pasta);
  return std::nullopt;
}

} // namespace Balanca
