/*
 * Polls a balance until a condition holds, waiting cannot help or the time runs out.
 * LerPedidoDeAguardar turns the words into a request, and Aguardar then asks in a loop and hands
 * each "ok" answer to JulgarEstado, which reads its name=value lines and returns a verdict. That
 * verdict alone decides whether the loop ends with success, tries again or gives up. The judging
 * functions keep nothing between calls; what has to be remembered from one try to the next lives
 * in Aguardar.
 */
#include "Aguardar.h"

#include "Conversa.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <sstream>
#include <thread>

namespace Balanca::Controle {

namespace {

using namespace std::chrono_literals;

// A script waits on this: often enough to go on at once, rarely enough to
// cost nothing.
constexpr auto PausaEntreTentativas = 100ms;

// Gives what follows "ANome=" on the first line that starts so. The "=" is part of the match, so
// "porta" does not pick up "porta_aberta=sim". A missing field and an empty one both come back as
// "".
std::string Campo(const std::string& AEstado, const std::string& ANome) {
  std::istringstream linhas(AEstado);
  for (std::string linha; std::getline(linhas, linha);)
    if (linha.starts_with(ANome + "="))
      return linha.substr(ANome.size() + 1);
  return {};
}

// A whole number of plain decimal digits up to AMaximo.
std::optional<unsigned long long> LerNatural(const std::string& ATexto, unsigned long long AMaximo) {
  unsigned long long valor = 0;
  const char* fim = ATexto.data() + ATexto.size();
  const bool digito = !ATexto.empty() && ATexto.front() >= '0' && ATexto.front() <= '9';
  const auto [resto, erro] = std::from_chars(ATexto.data(), fim, valor);
  // from_chars reports success on "5s" and stops at the "s", so the end is compared as well; a
  // number too large for the type comes back in erro.
  if (!digito || erro != std::errc() || resto != fim || valor > AMaximo)
    return std::nullopt;
  return valor;
}

// The serial layer's errors read "Communication error N: ..."; these N say
// the device can never be a port for this user, however long one waits. A
// device that does not exist yet (a virtual pair on its way) is not one.
bool ErroQueEsperarNaoResolve(const std::string& AErro) {
  constexpr std::string_view Prefixo = "Communication error ";
  if (!AErro.starts_with(Prefixo))
    return false;
  int codigo = 0;
  // The result is not checked because codigo stays 0 when no number can be read, and 0 is in
  // neither list below. "Communication error 13: ..." gives 13.
  std::from_chars(AErro.data() + Prefixo.size(), AErro.data() + AErro.size(), codigo);
#ifdef _WIN32
  return codigo == 5; // ERROR_ACCESS_DENIED
#else
  return codigo == 1 || codigo == 13 || codigo == 20 || codigo == 21 || codigo == 25;
  // EPERM, EACCES, ENOTDIR, EISDIR, ENOTTY: refused, or no serial line
#endif
}

std::string PortaComDispositivo(const std::string& AEstado) {
  return Campo(AEstado, "porta") + " (" + Campo(AEstado, "dispositivo") + ")";
}

TVeredito Cumprido() {
  return {TVeredito::TFim::Cumprido, {}};
}
TVeredito Esperar(std::string AMotivo) {
  return {TVeredito::TFim::Esperar, std::move(AMotivo)};
}
TVeredito Desistir(std::string AMotivo) {
  return {TVeredito::TFim::Desistir, std::move(AMotivo)};
}

// The state is told by how the field ends: " (terminado)" is success, " (parado)" can no longer
// succeed, and any other text counts as still running.
TVeredito JulgarCenario(const std::string& AEstado) {
  const std::string cenario = Campo(AEstado, "cenario");
  if (cenario.empty())
    return Desistir("nenhum cenário foi iniciado (balanca-controle cenario ARQUIVO)");
  if (cenario.ends_with(" (terminado)"))
    return Cumprido();
  if (cenario.ends_with(" (parado)"))
    return Desistir("o cenário foi parado antes do último passo: " + cenario);
  return Esperar("o cenário ainda não chegou ao último passo: " + cenario);
}

TVeredito JulgarPedidos(unsigned long long APedidos, const std::string& AEstado) {
  const std::string respondidos = Campo(AEstado, "pedidos_respondidos");
  // A missing or unreadable count is taken as 0, so a wait for 0 requests is met by the first "ok"
  // answer.
  if (LerNatural(respondidos, ~0ULL).value_or(0) >= APedidos)
    return Cumprido();
  return Esperar(respondidos + " de " + std::to_string(APedidos) + " pedidos respondidos");
}

} // namespace

std::optional<TPedidoDeAguardar> LerPedidoDeAguardar(const std::vector<std::string>& APalavras,
                                                     std::string& AProblema) {
  TPedidoDeAguardar pedido;
  // Also the number of words before the seconds: 0 for the bare form, 1 after "cenario", 2 after
  // "pedidos N". For "pedidos 3 20" there are 2 + 1 words, so word 2, "20", is the seconds.
  std::size_t segundos = 0; // where the seconds may be
  if (!APalavras.empty() && APalavras[0] == "cenario") {
    pedido.Alvo = TPedidoDeAguardar::TAlvo::Cenario;
    segundos = 1;
  } else if (!APalavras.empty() && APalavras[0] == "pedidos") {
    pedido.Alvo = TPedidoDeAguardar::TAlvo::Pedidos;
    const auto n = APalavras.size() > 1 ? LerNatural(APalavras[1], ~0ULL) : std::nullopt;
    if (!n) {
      AProblema = "aguardar pedidos espera o número de pedidos: aguardar pedidos N [SEGUNDOS]";
      return std::nullopt;
    }
    pedido.Pedidos = *n;
    segundos = 2;
  }
  if (APalavras.size() > segundos + 1) {
    AProblema = "argumentos demais: aguardar [SEGUNDOS], aguardar cenario [SEGUNDOS] ou "
                "aguardar pedidos N [SEGUNDOS]";
    return std::nullopt;
  }
  // With fewer words the default seconds stay. A first word that is neither "cenario" nor
  // "pedidos" also lands here and is refused as invalid seconds.
  if (APalavras.size() == segundos + 1) {
    const auto s = LerNatural(APalavras[segundos], SegundosMaximosDeAguardar);
    if (!s) {
      AProblema = "segundos inválidos: " + APalavras[segundos] + " (de 0 a " +
                  std::to_string(SegundosMaximosDeAguardar) + ")";
      return std::nullopt;
    }
    // The cast loses nothing, since LerNatural has already held the value to
    // SegundosMaximosDeAguardar.
    pedido.Segundos = static_cast<int>(*s);
  }
  return pedido;
}

// The order of the checks picks the most useful reason: no port chosen comes before monitoring
// switched off, because both can be true at once and the port is needed first. An empty result
// means ready, so each path that is not ready has to return some text.
std::string PorQueNaoEstaPronta(const std::string& AEstado) {
  const std::string monitoracao = Campo(AEstado, "monitoracao");
  if (monitoracao == "ligada" && Campo(AEstado, "porta_aberta") == "sim")
    return {};
  if (Campo(AEstado, "porta").empty())
    return "nenhuma porta escolhida (balanca-controle porta COM1)";
  if (monitoracao == "desligada")
    return "a monitoração está desligada (balanca-controle monitorar liga)";
  const std::string erro = Campo(AEstado, "ultimo_erro");
  // The last error is quoted only while monitoring is stopped by it; otherwise an older error
  // could be blamed for a port that is merely still opening.
  if (monitoracao == "parada por erro" && !erro.empty())
    return "a porta " + PortaComDispositivo(AEstado) +
           " não abriu: Ocorreu o seguinte erro: " + erro;
  return "a porta " + PortaComDispositivo(AEstado) + " ainda não abriu";
}

TVeredito JulgarEstado(const TPedidoDeAguardar& APedido, const std::string& AEstado) {
  const std::string erro = Campo(AEstado, "ultimo_erro");
  // Comes before the switch so that it also ends the waits for a scenario or for requests, not
  // just the one for readiness.
  if (Campo(AEstado, "monitoracao") == "parada por erro" && ErroQueEsperarNaoResolve(erro))
    return Desistir("a porta " + PortaComDispositivo(AEstado) +
                    " não pode servir de porta serial: " + erro);
  switch (APedido.Alvo) {
  case TPedidoDeAguardar::TAlvo::Cenario:
    return JulgarCenario(AEstado);
  case TPedidoDeAguardar::TAlvo::Pedidos:
    return JulgarPedidos(APedido.Pedidos, AEstado);
  case TPedidoDeAguardar::TAlvo::Pronta:
    break;
  }
  if (std::string motivo = PorQueNaoEstaPronta(AEstado); !motivo.empty())
    return Esperar(std::move(motivo));
  return Cumprido();
}

// Each pass asks once, forms a verdict, and only then looks at the clock. Failures to get an
// answer are turned into verdicts too, so all the endings are handled in one place below.
int Aguardar(const std::string& AArquivoIni, const TPedidoDeAguardar& APedido) {
  const std::string arquivo = ArquivoDaBalanca(AArquivoIni);
  // steady_clock keeps the deadline right when the system's time is changed during the wait.
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(APedido.Segundos);
  bool atendeu = false;  // a tool answered once: its end is final
  std::string ultimoErro; // the last error it told of
  TVeredito veredito;
  for (;;) {
    const std::optional<TRespostaDaBalanca> resposta = PerguntarAoArquivo(AArquivoIni, "aguardar");
    // Silence means two things: before the first "ok" the balance may still be starting, so the
    // wait goes on; after it the balance is taken to have ended. A refusal does not set atendeu.
    if (!resposta && atendeu) {
      veredito = Desistir("a balança de " + arquivo + " terminou" +
                          (ultimoErro.empty() ? "" : "; seu último erro: " + ultimoErro));
    } else if (!resposta) {
      veredito = Esperar("nenhuma balança em execução para " + arquivo);
    } else if (resposta->Status != "ok") {
      veredito = Esperar("a balança recusou aguardar: " + resposta->Texto);
    } else {
      atendeu = true;
      ultimoErro = Campo(resposta->Texto, "ultimo_erro");
      veredito = JulgarEstado(APedido, resposta->Texto);
    }
    // Success is tested before the deadline, so a condition met on the last try still counts. With
    // 0 seconds there is exactly one try: the clock has then reached prazo and the loop ends.
    if (veredito.Fim == TVeredito::TFim::Cumprido)
      return SaidaSucesso;
    const auto agora = std::chrono::steady_clock::now();
    if (veredito.Fim == TVeredito::TFim::Desistir || agora >= prazo)
      break;
    // The last try falls at the end of the time, not a pause before it.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        PausaEntreTentativas, prazo - agora));
  }
  if (veredito.Fim == TVeredito::TFim::Desistir)
    std::cerr << "balanca-controle: aguardar desistiu: " << veredito.Motivo << "\n";
  else
    std::cerr << "balanca-controle: " << (APedido.Alvo == TPedidoDeAguardar::TAlvo::Pronta
                                              ? "a balança não ficou pronta"
                                              : "o que se aguardava não aconteceu")
              << " em " << APedido.Segundos << " s: " << veredito.Motivo << "\n";
  return SaidaErroDaBalanca;
}

} // namespace Balanca::Controle
