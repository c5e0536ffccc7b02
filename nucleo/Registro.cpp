#include "Registro.h"

#include "Relogio.h"
#include "TextoDeBytes.h"

#include <cstdio>

namespace Balanca {

namespace {

std::string NumeroJson(std::string_view ANumero) {
  const std::string_view digitos = ANumero.starts_with('-') ? ANumero.substr(1) : ANumero;
  if (digitos.empty() || digitos.find_first_not_of("0123456789") != std::string_view::npos)
    return "null";
  return std::string(ANumero);
}

// Every text of the event as TextoLegivel leaves it, cut to the limit: the
// one place where what a user, a file or a system message brought in is
// made fit for a terminal and a JSON parser.
TEventoDoRegistro EventoLegivel(const TEventoDoRegistro& AEvento) {
  const auto legivel = [](const std::string& ATexto) {
    return TextoLegivel(ATexto, TRegistroDeTrafego::LimiteDoCampo);
  };
  return {legivel(AEvento.Tipo),  legivel(AEvento.Bytes), legivel(AEvento.Significado),
          legivel(AEvento.Causa), legivel(AEvento.Texto), legivel(AEvento.Gramas)};
}

} // namespace

std::string LinhaJson(const TEventoDoRegistro& AEvento, std::string_view AMomento,
                      std::string_view AOrigem) {
  return "{\"momento\":" + TextoJson(AMomento) + ",\"tipo\":" + TextoJson(AEvento.Tipo) +
         ",\"bytes\":" + TextoJson(AEvento.Bytes) +
         ",\"significado\":" + TextoJson(AEvento.Significado) +
         ",\"causa\":" + TextoJson(AEvento.Causa) + ",\"origem\":" + TextoJson(AOrigem) +
         ",\"gramas\":" + NumeroJson(AEvento.Gramas) + "}\n";
}

// The origin in force is saved, so these objects can nest: "cenario" inside "controle" goes back
// to "controle", then to "janela". They must be destroyed in reverse order of creation, as locals
// are.
TOrigemNoRegistro::TOrigemNoRegistro(std::string_view AOrigem)
    : FAnterior(TRegistroDeTrafego::Instancia().FOrigem) {
  TRegistroDeTrafego::Instancia().FOrigem = AOrigem;
}

TOrigemNoRegistro::~TOrigemNoRegistro() {
  TRegistroDeTrafego::Instancia().FOrigem = FAnterior;
}

TRegistroDeTrafego& TRegistroDeTrafego::Instancia() {
  static TRegistroDeTrafego registro;
  return registro;
}

void TRegistroDeTrafego::AcrescentarSaida(std::unique_ptr<TSaidaDoRegistro> ASaida) {
  FSaidas.push_back(std::move(ASaida));
}

void TRegistroDeTrafego::AcrescentarSaidaJson(std::unique_ptr<TSaidaDoRegistro> ASaida) {
  FSaidasJson.push_back(std::move(ASaida));
}

int TRegistroDeTrafego::Seguir(TSeguidor ASeguidor, bool AJson) {
  // Numbers are not reused, so a late DeixarDeSeguir with an old number cannot remove a newer
  // follower.
  const int numero = FProximoSeguidor++;
  FSeguidores.emplace(numero, TSeguidorRegistrado{std::move(ASeguidor), AJson});
  return numero;
}

void TRegistroDeTrafego::DeixarDeSeguir(int ANumero) {
  FSeguidores.erase(ANumero);
}

void TRegistroDeTrafego::Registrar(std::string_view AEvento) {
  // The message fills both Significado and Texto, so that the JSON and the text form both carry
  // it.
  Registrar(TEventoDoRegistro{"mensagem", "", std::string(AEvento), "", std::string(AEvento)});
}

void TRegistroDeTrafego::Registrar(const TEventoDoRegistro& AEvento) {
  const TEventoDoRegistro evento = EventoLegivel(AEvento);
  // One moment for both forms, so that they can be matched line by line.
  const std::string momento = CarimboDeTempo(' ');
  const std::string linha = momento + ' ' + evento.Texto + '\n';
  for (const auto& saida : FSaidas)
    saida->Escrever(linha);
  std::string json;
  const auto Json = [&]() -> const std::string& {
    if (json.empty())
      json = LinhaJson(evento, momento, FOrigem);
    return json;
  };
  for (const auto& saida : FSaidasJson)
    saida->Escrever(Json());
  // A follower may let itself (or another) go while it is told.
  std::vector<int> numeros;
  for (const auto& [numero, seguidor] : FSeguidores)
    numeros.push_back(numero);
  for (const int numero : numeros)
    if (const auto seguidor = FSeguidores.find(numero); seguidor != FSeguidores.end()) {
      const TSeguidorRegistrado copia = seguidor->second; // it may be erased while it runs
      copia.Seguidor(copia.Json ? Json() : linha);
    }
}

unsigned long long TRegistroDeTrafego::LinhasDescartadas() const {
  unsigned long long total = 0;
  for (const auto& saida : FSaidas)
    total += saida->Descartadas();
  for (const auto& saida : FSaidasJson)
    total += saida->Descartadas();
  return total;
}

} // namespace Balanca
