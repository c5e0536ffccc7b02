/*
 * Turns scenario text into a checked list of steps, then hands them out as they come due.
 * LerCenario cuts the text into lines, LerPasso reads each one and ConferirOrdem compares it with
 * the last step of its kind; a refusal at any point throws, so no partial list gets out.
 * TReproducaoDoCenario splits the list into a timed and a request queue, each with an index that
 * only moves forward. It does not sort: it relies on the order already checked here.
 */
#include "Cenario.h"

#include "TextoDeBytes.h"

#include <charconv>

namespace Balanca {

namespace {

// A scenario is written by hand: this many steps is already hours of play.
constexpr std::size_t PassosMaximos = 100000;

// Trimming '\r' too makes lines ending in "\r\n" read like those ending in "\n".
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

// "pN": the Nth request since the start, from 1; AGatilho is "p" and a
// digit at least.
void LerPedido(std::string_view AGatilho, int ANumero, TPassoDoCenario& APasso) {
  const std::string_view numero = AGatilho.substr(1);
  const auto [fim, erro] =
      std::from_chars(numero.data(), numero.data() + numero.size(), APasso.Pedido);
  const bool digitos = fim == numero.data() + numero.size() && erro != std::errc::invalid_argument;
  // On overflow from_chars still consumes the digits but leaves Pedido at 0, so zero is refused
  // here only when the conversion succeeded; a huge number falls through to the limit message
  // below.
  if (!digitos || (erro == std::errc() && APasso.Pedido == 0))
    Recusar(ANumero, "pedido inválido (esperado pN, N de 1 em diante)");
  if (erro == std::errc::result_out_of_range || APasso.Pedido > PedidoMaximoDoPasso)
    Recusar(ANumero,
            "pedido acima do limite (no máximo p" + std::to_string(PedidoMaximoDoPasso) + ")");
}

void LerTempo(std::string_view AGatilho, int ANumero, TPassoDoCenario& APasso) {
  // An unsigned from_chars takes no sign, so "-5" is refused, and "10ms" stops at the 'm' short of
  // the end.
  const auto [fim, erro] =
      std::from_chars(AGatilho.data(), AGatilho.data() + AGatilho.size(), APasso.Ms);
  const bool digitos =
      fim == AGatilho.data() + AGatilho.size() && erro != std::errc::invalid_argument;
  if (!digitos)
    Recusar(ANumero, "tempo inválido (esperados milissegundos, ou pN para o N-ésimo pedido)");
  if (erro == std::errc::result_out_of_range || APasso.Ms > MsMaximoDoPasso)
    Recusar(ANumero, "tempo acima do limite (no máximo " + std::to_string(MsMaximoDoPasso) +
                         " ms, um dia)");
}

TPassoDoCenario LerPasso(std::string_view ALinha, int ANumero, const TValidarComando& AValidar) {
  // The caller passes a trimmed, non-empty line, so the trigger has at least one character.
  const auto fimDoGatilho = ALinha.find_first_of(" \t");
  const std::string_view gatilho = ALinha.substr(0, fimDoGatilho);
  TPassoDoCenario passo;
  passo.Linha = ANumero;
  // "p" and a digit: a line with no time at all ("peso 1,234") is told of
  // its time, not of a request.
  if (gatilho.size() > 1 && gatilho[0] == 'p' && gatilho[1] >= '0' && gatilho[1] <= '9')
    LerPedido(gatilho, ANumero, passo);
  else
    LerTempo(gatilho, ANumero, passo);
  if (fimDoGatilho != std::string_view::npos)
    passo.Comando = std::string(SemEspacosNasPontas(ALinha.substr(fimDoGatilho)));
  if (passo.Comando.empty())
    Recusar(ANumero, passo.Pedido > 0 ? "falta o comando depois do pedido"
                                      : "falta o comando depois do tempo");
  if (const std::string motivo = AValidar(passo.Comando); !motivo.empty())
    Recusar(ANumero, motivo);
  return passo;
}

// Each kind keeps its own order: a time never before the timed step above
// it, a request never before the request step above it.
void ConferirOrdem(const TPassoDoCenario& APasso, const TPassoDoCenario* AUltimoPorTempo,
                   const TPassoDoCenario* AUltimoPorPedido) {
  // Equal values pass: two steps at 100 ms are both kept, in file order. The kind is tested first
  // because a request step leaves Ms at 0.
  if (APasso.Pedido == 0 && AUltimoPorTempo && APasso.Ms < AUltimoPorTempo->Ms)
    Recusar(APasso.Linha, "tempo " + std::to_string(APasso.Ms) + " antes do passo anterior (" +
                              std::to_string(AUltimoPorTempo->Ms) + ")");
  if (APasso.Pedido > 0 && AUltimoPorPedido && APasso.Pedido < AUltimoPorPedido->Pedido)
    Recusar(APasso.Linha, "pedido p" + std::to_string(APasso.Pedido) +
                              " antes do passo por pedido anterior (p" +
                              std::to_string(AUltimoPorPedido->Pedido) + ")");
}

} // namespace

std::vector<TPassoDoCenario> LerCenario(std::string_view ATexto, const TValidarComando& AValidar) {
  std::vector<TPassoDoCenario> passos;
  // Positions, not pointers: push_back may reallocate the vector.
  std::optional<std::size_t> ultimoPorTempo;
  std::optional<std::size_t> ultimoPorPedido;
  int numero = 0;
  while (!ATexto.empty()) {
    const auto quebra = ATexto.find('\n');
    const std::string_view linha = SemEspacosNasPontas(ATexto.substr(0, quebra));
    // A last line without '\n' must empty the text explicitly: npos + 1 wraps to 0 and would read
    // the same line forever.
    ATexto = quebra == std::string_view::npos ? std::string_view() : ATexto.substr(quebra + 1);
    // Counted before notes and blank lines are skipped, so messages match the file's own
    // numbering.
    ++numero;
    if (linha.empty() || linha.front() == '#')
      continue;
    TPassoDoCenario passo = LerPasso(linha, numero, AValidar);
    ConferirOrdem(passo, ultimoPorTempo ? &passos[*ultimoPorTempo] : nullptr,
                  ultimoPorPedido ? &passos[*ultimoPorPedido] : nullptr);
    if (passos.size() >= PassosMaximos)
      Recusar(numero, "passos demais (no máximo " + std::to_string(PassosMaximos) + ")");
    (passo.Pedido > 0 ? ultimoPorPedido : ultimoPorTempo) = passos.size();
    // The position noted above is the size before this push, which is where the step lands.
    passos.push_back(std::move(passo));
  }
  if (passos.empty())
    throw ECenarioInvalido("nenhum passo no cenário");
  return passos;
}

TReproducaoDoCenario::TReproducaoDoCenario(std::string ANome, std::vector<TPassoDoCenario> APassos)
    : FNome(std::move(ANome)) {
  for (TPassoDoCenario& passo : APassos)
    (passo.Pedido > 0 ? FPorPedido : FPorTempo).push_back(std::move(passo));
}

std::vector<TPassoDoCenario> TReproducaoDoCenario::Vencidos(unsigned long long AMsDesdeOInicio,
                                                            std::size_t AMaximo) {
  std::vector<TPassoDoCenario> vencidos;
  // With steps at 0, 100 and 100 ms, a call for 100 ms with a maximum of 2 returns the first two
  // and the next call the third.
  while (vencidos.size() < AMaximo && FProximoPorTempo < FPorTempo.size() &&
         FPorTempo[FProximoPorTempo].Ms <= AMsDesdeOInicio)
    vencidos.push_back(FPorTempo[FProximoPorTempo++]);
  return vencidos;
}

std::vector<TPassoDoCenario> TReproducaoDoCenario::VencidosNoPedido(unsigned long long APedido) {
  std::vector<TPassoDoCenario> vencidos;
  // If the count jumps from 2 to 5, the steps for requests 3, 4 and 5 come out together.
  while (FProximoPorPedido < FPorPedido.size() && FPorPedido[FProximoPorPedido].Pedido <= APedido)
    vencidos.push_back(FPorPedido[FProximoPorPedido++]);
  return vencidos;
}

std::optional<unsigned long long> TReproducaoDoCenario::ProximoEm() const {
  if (FProximoPorTempo >= FPorTempo.size())
    return std::nullopt;
  // This can already be in the past when AMaximo held steps back.
  return FPorTempo[FProximoPorTempo].Ms;
}

std::string TReproducaoDoCenario::Descrever() const {
  // Steps are copied out, never erased, so the total stays fixed: 2 of 3 timed and 1 of 2 request
  // steps run gives "passo 3 de 5".
  return FNome + " passo " + std::to_string(FProximoPorTempo + FProximoPorPedido) + " de " +
         std::to_string(FPorTempo.size() + FPorPedido.size());
}

} // namespace Balanca
