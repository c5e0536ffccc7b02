/*
 * Turns the words of a command line into a filled TArgumentos, or throws EArgumentoInvalido with a
 * message for the user. LerArgumentos looks for help or version first, then walks the words once
 * from left to right, taking each as the device, the JSON switch or an option with its value. A
 * table ties the numeric options to their fields and minimums, and values are checked before they
 * are stored. The usage text repeats the names and defaults by hand, so a change to either must be
 * made there too.
 */
#include "Argumentos.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace Balanca::Consulta {

namespace {

// Only plain decimal digits: from_chars alone would let "-5" through for a
// signed target and stops quietly at "5x".
int LerInteiro(std::string_view AOpcao, std::string_view ATexto, int AMinimo) {
  int valor = 0;
  const char* fim = ATexto.data() + ATexto.size();
  const bool soDigitos = !ATexto.empty() && ATexto.front() >= '0' && ATexto.front() <= '9';
  const auto [resto, erro] = std::from_chars(ATexto.data(), fim, valor);
  // All four tests are needed: "5x" leaves resto short of fim, "99999999999" sets erro as out of
  // range, and "0" fails only on the minimum, so --intervalo takes it and --vezes does not.
  if (!soDigitos || erro != std::errc() || resto != fim || valor < AMinimo)
    throw EArgumentoInvalido("valor inválido para " + std::string(AOpcao) + ": \"" +
                             std::string(ATexto) + "\" (esperado um número inteiro de " +
                             std::to_string(AMinimo) + " em diante)");
  return valor;
}

// A payload as the scale sends it: printable ASCII between STX and ETX.
std::string LerCargaEsperada(std::string_view ATexto) {
  // The two bounds refuse UTF-8 bytes whether char is signed or not: they are either negative or
  // above 0x7F. The space is refused as well.
  const bool imprimivel = std::ranges::all_of(ATexto, [](char c) { return c > ' ' && c < 0x7F; });
  if (ATexto.empty() || !imprimivel)
    throw EArgumentoInvalido("valor inválido para --espera: \"" + std::string(ATexto) +
                             "\" (esperada uma carga como 07318 ou SSSSS)");
  return std::string(ATexto);
}

// The pointer to member lets one assignment in LerArgumentos store any numeric option, so a new
// one needs only a row in the table.
struct TOpcaoNumerica {
  std::string_view Nome;
  std::string_view NomeAntigo; // the English name the probe was first given
  int TArgumentos::*Campo;
  int Minimo;
};

constexpr TOpcaoNumerica OpcoesNumericas[] = {
    {"--vezes", "--count", &TArgumentos::Quantidade, 1},
    {"--intervalo", "--interval", &TArgumentos::IntervaloMs, 0},
    {"--tempo-limite", "--timeout", &TArgumentos::PrazoMs, 1},
};

// Gives a pointer into the constant table, or null for a name that is not there. --espera is not
// numeric and gives null too, so the caller tests for it by name.
const TOpcaoNumerica* AcharOpcao(std::string_view ANome) {
  for (const auto& opcao : OpcoesNumericas)
    if (opcao.Nome == ANome || opcao.NomeAntigo == ANome)
      return &opcao;
  return nullptr;
}

} // namespace

TArgumentos LerArgumentos(const std::vector<std::string>& AArgumentos) {
  TArgumentos resultado;
  std::optional<std::string> dispositivo;
  // A user who asks for help or the version gets it, whatever else the line
  // holds.
  const auto pedeAjuda = [](std::string_view AArgumento) {
    return AArgumento == "--help" || AArgumento == "-h";
  };
  const auto pedeVersao = [](std::string_view AArgumento) { return AArgumento == "--version"; };
  resultado.Ajuda = std::ranges::any_of(AArgumentos, pedeAjuda);
  resultado.Versao = !resultado.Ajuda && std::ranges::any_of(AArgumentos, pedeVersao);
  // Returns before anything is checked, so Dispositivo may be empty here: callers must look at
  // Ajuda and Versao before using the rest.
  if (resultado.Ajuda || resultado.Versao)
    return resultado;
  for (std::size_t i = 0; i < AArgumentos.size(); ++i) {
    const std::string_view argumento = AArgumentos[i];
    if (!argumento.starts_with("-")) {
      // An optional rather than an empty string marks the device as seen, so even an empty first
      // one makes a second an error.
      if (dispositivo)
        throw EArgumentoInvalido("dispositivo a mais: \"" + std::string(argumento) + "\"");
      dispositivo = std::string(argumento);
      continue;
    }
    if (argumento == "--json") {
      resultado.Json = true;
      continue;
    }
    // Without "=" the position is npos and substr gives the whole word. "--json=1" did not match
    // above and ends as an unknown option.
    const auto igual = argumento.find('=');
    const std::string_view nome = argumento.substr(0, igual);
    const TOpcaoNumerica* opcao = AcharOpcao(nome);
    if (!opcao && nome != "--espera")
      throw EArgumentoInvalido("opção desconhecida: " + std::string(argumento));
    std::string_view valor;
    // "--vezes=3" carries its value; "--vezes 3" takes the next word, and ++i keeps that word from
    // being read as the device. The next word is taken whatever it looks like: in "--vezes
    // --json", "--json" is refused as a number.
    if (igual != std::string_view::npos)
      valor = argumento.substr(igual + 1);
    else if (i + 1 < AArgumentos.size())
      valor = AArgumentos[++i];
    else
      throw EArgumentoInvalido("falta o valor de " + std::string(nome));
    // An option given twice keeps its last value.
    if (opcao)
      resultado.*(opcao->Campo) = LerInteiro(nome, valor, opcao->Minimo);
    else
      resultado.Esperado = LerCargaEsperada(valor);
  }
  if (!dispositivo || dispositivo->empty())
    throw EArgumentoInvalido("falta o dispositivo");
  resultado.Dispositivo = *dispositivo;
  return resultado;
}

std::string TextoDeUso() {
  return "uso: balanca-consulta DISPOSITIVO [--vezes N] [--intervalo MS]\n"
         "                             [--tempo-limite MS] [--espera CARGA] [--json]\n"
         "     balanca-consulta --help | --version\n"
         "Pede o peso à balança ligada em DISPOSITIVO (ENQ, 9600 8N1) e mostra\n"
         "cada resposta: os bytes em hexadecimal, o que significam e o tempo.\n"
         "DISPOSITIVO também pode ser a porta de rede de uma balança:\n"
         "tcp://ENDEREÇO:PORTA ou rfc2217://ENDEREÇO:PORTA.\n"
         "  --vezes N          quantos pedidos enviar (padrão 1; ou --count)\n"
         "  --intervalo MS     espera entre um pedido e o seguinte (padrão 1000;\n"
         "                     ou --interval)\n"
         "  --tempo-limite MS  prazo de cada resposta (padrão 2000; ou --timeout)\n"
         "  --espera CARGA     a carga que toda resposta deve trazer (07318, SSSSS...)\n"
         "  --json             um objeto JSON por pedido (bytes, payload, significado,\n"
         "                     ms, respondido, confere) em vez das linhas\n"
         "  --help             mostra este texto\n"
         "  --version          mostra a versão\n"
         "Saída: 0 quando todos os pedidos foram respondidos, 1 quando algum não\n"
         "foi (ou trouxe outra carga que a de --espera), 2 para argumentos\n"
         "inválidos ou dispositivo que não abre.\n";
}

} // namespace Balanca::Consulta
