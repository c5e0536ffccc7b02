#include "Cenario.h"

#include "TextoDeBytes.h"

#include <charconv>

namespace Balanca {

namespace {

// A scenario is written by hand: this many steps is already hours of play.
constexpr std::size_t PassosMaximos = 100000;

std::string_view SemEspacosNasPontas(std::string_view ATexto) {
  const auto inicio = ATexto.find_first_not_of(" \t\r");
  if (inicio == std::string_view::npos)
    return {};
  const auto fim = ATexto.find_last_not_of(" \t\r");
  return ATexto.substr(inicio, fim - inicio + 1);
}

[[noreturn]] void Recusar(int ALinha, const std::string& AMotivo) {
  throw ECenarioInvalido("linha " + std::to_string(ALinha) + ": " + AMotivo);
}

TPassoDoCenario LerPasso(std::string_view ALinha, int ANumero, const TValidarComando& AValidar) {
  const auto fimDoTempo = ALinha.find_first_of(" \t");
  const std::string_view tempo = ALinha.substr(0, fimDoTempo);
  TPassoDoCenario passo;
  passo.Linha = ANumero;
  const auto [fim, erro] = std::from_chars(tempo.data(), tempo.data() + tempo.size(), passo.Ms);
  const bool digitos = fim == tempo.data() + tempo.size() && erro != std::errc::invalid_argument;
  if (!digitos)
    Recusar(ANumero, "tempo inválido (esperados milissegundos)");
  if (erro == std::errc::result_out_of_range || passo.Ms > MsMaximoDoPasso)
    Recusar(ANumero, "tempo acima do limite (no máximo " + std::to_string(MsMaximoDoPasso) +
                         " ms, um dia)");
  if (fimDoTempo != std::string_view::npos)
    passo.Comando = std::string(SemEspacosNasPontas(ALinha.substr(fimDoTempo)));
  if (passo.Comando.empty())
    Recusar(ANumero, "falta o comando depois do tempo");
  if (const std::string motivo = AValidar(passo.Comando); !motivo.empty())
    Recusar(ANumero, motivo);
  return passo;
}

} // namespace

std::vector<TPassoDoCenario> LerCenario(std::string_view ATexto, const TValidarComando& AValidar) {
  std::vector<TPassoDoCenario> passos;
  int numero = 0;
  while (!ATexto.empty()) {
    const auto quebra = ATexto.find('\n');
    const std::string_view linha = SemEspacosNasPontas(ATexto.substr(0, quebra));
    ATexto = quebra == std::string_view::npos ? std::string_view() : ATexto.substr(quebra + 1);
    ++numero;
    if (linha.empty() || linha.front() == '#')
      continue;
    TPassoDoCenario passo = LerPasso(linha, numero, AValidar);
    if (!passos.empty() && passo.Ms < passos.back().Ms)
      Recusar(numero, "tempo " + std::to_string(passo.Ms) + " antes do passo anterior (" +
                          std::to_string(passos.back().Ms) + ")");
    if (passos.size() >= PassosMaximos)
      Recusar(numero, "passos demais (no máximo " + std::to_string(PassosMaximos) + ")");
    passos.push_back(std::move(passo));
  }
  if (passos.empty())
    throw ECenarioInvalido("nenhum passo no cenário");
  return passos;
}

TReproducaoDoCenario::TReproducaoDoCenario(std::string ANome, std::vector<TPassoDoCenario> APassos)
    : FNome(std::move(ANome)), FPassos(std::move(APassos)) {}

std::vector<TPassoDoCenario> TReproducaoDoCenario::Vencidos(unsigned long long AMsDesdeOInicio,
                                                            std::size_t AMaximo) {
  std::vector<TPassoDoCenario> vencidos;
  while (vencidos.size() < AMaximo && FProximo < FPassos.size() &&
         FPassos[FProximo].Ms <= AMsDesdeOInicio)
    vencidos.push_back(FPassos[FProximo++]);
  return vencidos;
}

std::optional<unsigned long long> TReproducaoDoCenario::ProximoEm() const {
  if (Terminado())
    return std::nullopt;
  return FPassos[FProximo].Ms;
}

std::string TReproducaoDoCenario::Descrever() const {
  return FNome + " passo " + std::to_string(FProximo) + " de " + std::to_string(FPassos.size());
}

} // namespace Balanca
