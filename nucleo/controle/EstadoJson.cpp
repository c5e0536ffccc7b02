#include "EstadoJson.h"

#include "TextoDeBytes.h"

#include <charconv>
#include <optional>
#include <sstream>
#include <string_view>

namespace Balanca::Controle {

namespace {

std::optional<long long> Inteiro(std::string_view ATexto) {
  long long valor = 0;
  const char* fim = ATexto.data() + ATexto.size();
  const auto [resto, erro] = std::from_chars(ATexto.data(), fim, valor);
  if (ATexto.empty() || erro != std::errc() || resto != fim)
    return std::nullopt;
  return valor;
}

// A text of estado as a JSON string that parses whatever bytes it holds (a
// path may hold any): TextoLegivel's valid UTF-8.
std::string Texto(std::string_view ATexto) {
  return TextoJson(TextoLegivel(ATexto, ATexto.size() * 4 + 16));
}

std::string NumeroOuNulo(std::optional<long long> AValor) {
  return AValor ? std::to_string(*AValor) : "null";
}

std::string TextoOuNulo(std::string_view ATexto) {
  return ATexto.empty() ? "null" : Texto(ATexto);
}

// "12,34" (always two decimals, as the tool writes a price) in centavos; a
// note after it ("20000,00 (fora da faixa...)") is the text's alone.
std::optional<long long> Centavos(std::string_view ATexto) {
  ATexto = ATexto.substr(0, ATexto.find(' '));
  std::string digitos;
  for (const char c : ATexto)
    if (c >= '0' && c <= '9')
      digitos += c;
    else if (c != ',' && c != '.' && !(c == '-' && digitos.empty()))
      return std::nullopt;
  const auto valor = Inteiro(digitos);
  if (!valor)
    return std::nullopt;
  return ATexto.starts_with('-') ? -*valor : *valor;
}

// "nenhuma", or "silencio=2 atraso=0 corte=0 ruido=0".
std::string Falhas(std::string_view ATexto) {
  std::string objeto = "{";
  std::istringstream palavras{std::string(ATexto)};
  for (std::string par; palavras >> par;) {
    const auto igual = par.find('=');
    if (igual == std::string::npos)
      continue;
    if (objeto.size() > 1)
      objeto += ',';
    const auto valor = Inteiro(std::string_view(par).substr(igual + 1));
    objeto += TextoJson(par.substr(0, igual)) + ":" +
              (valor ? std::to_string(*valor) : Texto(par.substr(igual + 1)));
  }
  return objeto + "}";
}

// "FILE passo 2 de 4", perhaps with " (terminado)" or " (parado)" after it:
// the step run last and how many there are.
std::string PassosDoCenario(std::string_view ATexto) {
  const auto passo = ATexto.rfind(" passo ");
  std::optional<long long> atual, total;
  if (passo != std::string_view::npos) {
    std::istringstream resto{std::string(ATexto.substr(passo + 7))};
    std::string numero, de, quantos;
    resto >> numero >> de >> quantos;
    if (de == "de") {
      atual = Inteiro(numero);
      total = Inteiro(quantos);
    }
  }
  return ",\"cenario_passo\":" + NumeroOuNulo(atual) + ",\"cenario_passos\":" + NumeroOuNulo(total);
}

std::string Valor(const std::string& ANome, const std::string& ATexto) {
  if (ANome == "pedidos_respondidos" || ANome == "pedacos_ignorados" ||
      ANome == "linhas_descartadas" || ANome == "gramas")
    return NumeroOuNulo(Inteiro(ATexto));
  if (ANome == "porta_aberta")
    return ATexto == "sim" ? "true" : "false";
  if (ANome == "preco" || ANome == "total")
    return NumeroOuNulo(Centavos(ATexto));
  if (ANome == "falhas")
    return Falhas(ATexto);
  if (ANome == "ultimo_erro" || ANome == "ultimo_erro_em" || ANome == "estabilizar" ||
      ANome == "cenario")
    return TextoOuNulo(ATexto);
  return Texto(ATexto);
}

} // namespace

std::string EstadoEmJson(const std::string& AEstado) {
  std::string objeto = "{";
  bool comTotal = false;
  std::istringstream linhas(AEstado);
  for (std::string linha; std::getline(linhas, linha);) {
    const auto igual = linha.find('=');
    if (igual == std::string::npos)
      continue;
    const std::string nome = linha.substr(0, igual);
    const std::string texto = linha.substr(igual + 1);
    if (objeto.size() > 1)
      objeto += ',';
    objeto += Texto(nome) + ":" + Valor(nome, texto);
    if (nome == "cenario")
      objeto += PassosDoCenario(texto);
    comTotal = comTotal || nome == "total";
  }
  // The text leaves out a total it does not have; the object says null.
  if (!comTotal && AEstado.find("\npreco=") != std::string::npos)
    objeto += ",\"total\":null";
  return objeto + "}\n";
}

} // namespace Balanca::Controle
