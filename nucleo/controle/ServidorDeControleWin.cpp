/*
 * Serves control commands over a Windows pipe, driven by event objects and timers. Escutar watches
 * the channel, Aceitar takes a client and Acolher gives it an id, a watch and a deadline;
 * Continuar then moves its transfer on and runs the command once it is whole. Callbacks look the
 * id up again, because the connection may be gone by then. Fechar takes a connection out of the
 * map, parks it until the loop returns and listens again if a place came free.
 */
#include "ServidorDeControleWin.h"

#include "Atendimento.h"
#include "Registro.h"

#include <stdexcept>

namespace Balanca::Controle {

TServidorDeControleWin::TServidorDeControleWin(TComportamento& AComportamento,
                                               TComandosDeControle& AComandos, TEventos& AEventos,
                                               std::unique_ptr<TCanalWin> ACanal,
                                               int ATempoLimiteMs)
    : FComportamento(AComportamento), FEventos(AEventos), FComandos(AComandos),
      FCanal(std::move(ACanal)), FTempoLimiteMs(ATempoLimiteMs) {
  FRetomar = FEventos.CriarTemporizador("FRetomarControle", PausaAposFalhaMs, true,
                                        [this] { Escutar(); });
  FRecolher = FEventos.CriarTemporizador("FRecolherControle", 0, true, [this] { FFechadas.clear(); });
  FVerificarSeguidores = FEventos.CriarTemporizador(
      "FSeguidoresControle", VerificacaoDosSeguidoresMs, false, [this] { VerificarSeguidores(); });
  Escutar();
}

// Fechar calls Escutar, which may create the channel's watch anew, so FEscuta is dropped after the
// loop. FCanal goes last because that watch is on its event.
TServidorDeControleWin::~TServidorDeControleWin() {
  while (!FConexoes.empty())
    Fechar(FConexoes.begin()->first);
  FEscuta.reset();
  FFechadas.clear();
  FCanal.reset();
}

// Listens for the next client while there is room for one.
void TServidorDeControleWin::Escutar() {
  // Does nothing while a watch exists, so it can be called after each close. The bound is 32 + 8 =
  // 40 connections.
  if (!FEscuta && FConexoes.size() < ConexoesMaximas + RecusasMaximas)
    FEscuta = FEventos.VigiarEvento(FCanal->Evento(), [this] { Aceitar(); });
}

void TServidorDeControleWin::Aceitar() {
  std::unique_ptr<TConexaoWin> conexao;
  try {
    conexao = FCanal->Aceitar();
  } catch (const ECanalWin& erro) {
    // The channel stays: it rests a moment and tries again. Said once per
    // spell.
    if (!FFalhando)
      RegistrarNoTrafego(std::string("canal de controle: falha ao aceitar conexão: ") +
                         erro.what() + " (tentando de novo)");
    FFalhando = true;
    FEscuta.reset();
    FRetomar->Iniciar();
    return;
  }
  // No client was ready after all; the watch stays in place for the next signal.
  if (!conexao)
    return;
  if (FFalhando)
    RegistrarNoTrafego("canal de controle: conexões aceitas de novo");
  FFalhando = false;
  Acolher(std::move(conexao));
  if (FConexoes.size() >= ConexoesMaximas + RecusasMaximas)
    FEscuta.reset();
}

std::size_t TServidorDeControleWin::Recusadas() const {
  std::size_t recusadas = 0;
  for (const auto& [id, conexao] : FConexoes)
    recusadas += conexao->Recusada ? 1 : 0;
  return recusadas;
}

void TServidorDeControleWin::Acolher(std::unique_ptr<TConexaoWin> ACanal) {
  // Ids count upward and are not handed out again after a close, so a late callback cannot reach a
  // newer connection.
  const int id = FProxima++;
  auto nova = std::make_unique<TConexao>();
  nova->Canal = std::move(ACanal);
  // The new connection is not in the map yet, hence >=. With 35 open and 4 of them refusals, 31
  // are served and this one is the 32nd; with 36 open and 4 refusals it is told the channel is
  // busy.
  if (FConexoes.size() - Recusadas() >= ConexoesMaximas) {
    nova->Recusada = true;
    nova->Canal->Responder("erro", TextoDeCanalOcupado(ConexoesMaximas));
  }
  // On failure the connection is still held by nova alone, so returning destroys it and the map is
  // untouched.
  try {
    nova->Vigia = FEventos.VigiarEvento(nova->Canal->Evento(), [this, id] { Continuar(id); });
  } catch (const std::runtime_error& erro) {
    // The face's watches are all taken: this client is let go at once.
    RegistrarNoTrafego(std::string("canal de controle: conexão recusada: ") + erro.what());
    return;
  }
  nova->Prazo = FEventos.CriarTemporizador("FPrazoControle", FTempoLimiteMs, true,
                                           [this, id] { Fechar(id); });
  nova->Prazo->Iniciar();
  // Stored once its deadline exists, since Fechar uses Prazo without testing it.
  FConexoes.emplace(id, std::move(nova));
}

TServidorDeControleWin::TConexao* TServidorDeControleWin::Achar(int AId) {
  const auto achada = FConexoes.find(AId);
  return achada == FConexoes.end() ? nullptr : achada->second.get();
}

void TServidorDeControleWin::Continuar(int AId) {
  TConexao* conexao = Achar(AId);
  if (!conexao)
    return;
  // False means this connection is finished, whether it was answered or broke off.
  if (!conexao->Canal->Continuar())
    return Fechar(AId);
  const std::optional<std::string> pedido = conexao->Canal->TomarPedido();
  // No command to run yet: the line is incomplete, or this event belongs to sending the answer.
  if (!pedido)
    return;
  const TAtendimento atendimento = Atender(FComportamento, FComandos, *pedido);
  // A command may let the window's messages run, and this connection's time
  // run out meanwhile.
  conexao = Achar(AId);
  if (!conexao)
    return;
  if (atendimento.Seguir)
    return Seguir(AId, atendimento.Json);
  // The connection stays open while the answer goes out; a later Continuar or the deadline closes
  // it.
  conexao->Canal->Responder(atendimento.Status, atendimento.Texto);
}

void TServidorDeControleWin::Seguir(int AId, bool AJson) {
  // Dereferenced untested, because Continuar has just found this id.
  TConexao& conexao = *Achar(AId);
  conexao.Prazo->Parar();
  conexao.Canal->Enviar("ok\n");
  // The callback looks the id up for each line. A client with more than 1 MiB still unsent is
  // closed instead of being given another line.
  conexao.Seguidor = TRegistroDeTrafego::Instancia().Seguir(
      [this, AId](const std::string& ALinha) {
        TConexao* seguidor = Achar(AId);
        if (!seguidor)
          return;
        if (seguidor->Canal->AEnviar() > AtrasoMaximoTrafego)
          return Fechar(AId);
        seguidor->Canal->Enviar(ALinha);
      },
      AJson);
  FVerificarSeguidores->Iniciar();
}

// Ids are gathered first, since Fechar erases from the map being walked. The timer stops when no
// follower is left: three found and three gone is 3 == 3, and none at all is 0 == 0.
void TServidorDeControleWin::VerificarSeguidores() {
  std::vector<int> idos;
  std::size_t seguidores = 0;
  for (const auto& [id, conexao] : FConexoes) {
    if (conexao->Seguidor == 0)
      continue;
    ++seguidores;
    if (conexao->Canal->ClienteSaiu())
      idos.push_back(id);
  }
  for (const int id : idos)
    Fechar(id);
  if (seguidores == idos.size())
    FVerificarSeguidores->Parar();
}

// Safe to call twice for one id, as the second finds no entry. The watch is dropped here, while
// the connection's event still exists; the connection itself is released when FRecolher empties
// FFechadas.
void TServidorDeControleWin::Fechar(int AId) {
  const auto achada = FConexoes.find(AId);
  if (achada == FConexoes.end())
    return;
  std::unique_ptr<TConexao> conexao = std::move(achada->second);
  FConexoes.erase(achada);
  if (conexao->Seguidor != 0)
    TRegistroDeTrafego::Instancia().DeixarDeSeguir(conexao->Seguidor);
  conexao->Vigia.reset();
  conexao->Prazo->Parar();
  FFechadas.push_back(std::move(conexao));
  FRecolher->Iniciar();
  Escutar(); // there is room again
}

} // namespace Balanca::Controle
