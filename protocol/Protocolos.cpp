#include "Protocolos.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

namespace Balanca {

namespace {

constexpr std::array<std::pair<TProtocolo, std::string_view>, 7> Nomes{{
    {TProtocolo::Padrao, "padrao"},
    {TProtocolo::P05, "p05"},
    {TProtocolo::Magellan, "magellan"},
    {TProtocolo::Digitron, "digitron"},
    {TProtocolo::Quilos, "quilos"},
    {TProtocolo::PrixA, "prix-a"},
    {TProtocolo::P03, "p03"},
}};

// The largest value six digits carry: the weight, total and price fields of
// the priced and status-word frames.
constexpr long long SeisDigitos = 999999;

// AValor's digits, zero-padded to at least ALargura, a sign in front.
std::string Preenchido(long long AValor, std::size_t ALargura) {
  const unsigned long long absoluto =
      AValor < 0 ? 0ULL - static_cast<unsigned long long>(AValor) : static_cast<unsigned long long>(AValor);
  std::string digitos = std::to_string(absoluto);
  if (digitos.size() < ALargura)
    digitos.insert(0, ALargura - digitos.size(), '0');
  return AValor < 0 ? "-" + digitos : digitos;
}

bool TextoDeDigitos(std::string_view ATexto) {
  return !ATexto.empty() &&
         ATexto.find_first_not_of("0123456789") == std::string_view::npos;
}

// The reading as the core shows it from 1000 kg on ("1.234,500"), without
// its thousands separators; any other text as it is.
std::string SemMilhares(std::string_view ALeitura, const TFormatoNumero& AFormato) {
  const std::string& milhar = AFormato.SeparadorMilhar;
  // The core always shows three decimals: a text without the decimal
  // separator is none of its weights ("1,000" under a decimal point is no
  // thousand kilograms).
  if (ALeitura.find(AFormato.SeparadorDecimal) == std::string_view::npos)
    return std::string(ALeitura);
  const std::size_t fim = ALeitura.find(AFormato.SeparadorDecimal);
  std::string_view inteiro = ALeitura.substr(0, fim);
  if (milhar.empty() || inteiro.find(milhar) == std::string_view::npos)
    return std::string(ALeitura);
  std::string digitos;
  for (std::size_t grupo = 0; !inteiro.empty(); ++grupo) {
    const std::size_t corte = inteiro.find(milhar);
    const std::string_view parte = inteiro.substr(0, corte);
    if (!TextoDeDigitos(parte) || (grupo == 0 ? parte.size() > 3 : parte.size() != 3) ||
        (corte != std::string_view::npos && corte + milhar.size() == inteiro.size()))
      return std::string(ALeitura);
    digitos += parte;
    inteiro = corte == std::string_view::npos ? std::string_view() : inteiro.substr(corte + milhar.size());
  }
  return digitos + std::string(ALeitura.substr(fim));
}

// Hundredths of a kilogram, truncated as grams are.
std::string PayloadDigitron(long long AGramas) {
  return Preenchido(AGramas / 10, 5);
}

// Kilograms with a decimal comma in five characters, as a five-place display
// shows them: three decimals below 10 kg, fewer above. The comma always
// stays, with one decimal at least (a longer field from 1000 kg): without
// it the hosts that read this form take the digits for grams.
std::string PayloadQuilos(long long AGramas) {
  const long long absoluto = std::llabs(AGramas);
  const std::string inteiro = std::to_string(absoluto / 1000);
  const std::size_t casas = inteiro.size() < 4 ? 4 - inteiro.size() : 1;
  const std::string texto = inteiro + "," + Preenchido(absoluto % 1000, 3).substr(0, casas);
  return AGramas < 0 ? "-" + texto : texto;
}

std::string PayloadDaLeitura(TProtocolo AProtocolo, std::string_view ALeitura,
                             const TFormatoNumero& AFormato) {
  const TPesagem pesagem = InterpretarLeitura(ALeitura, AFormato);
  if (pesagem.Estado == TPesagem::TEstado::Peso) {
    if (AProtocolo == TProtocolo::Digitron)
      return PayloadDigitron(pesagem.Gramas);
    if (AProtocolo == TProtocolo::Quilos)
      return PayloadQuilos(pesagem.Gramas);
  }
  return CalcularStrAEnviar(ALeitura, AFormato);
}

// The weight field when the reading carries no weight to charge: letters
// that the hosts' status tables read (unstable, negative, overload), where a
// field of zeros would be read as an empty platter, since they never look at
// S1.
char LetraPrixA(const TPesagem& APesagem, long long ATotal) {
  switch (APesagem.Estado) {
  case TPesagem::TEstado::Instavel:
    return 'I';
  case TPesagem::TEstado::Negativo:
    return 'N';
  case TPesagem::TEstado::Sobrepeso:
    return 'S';
  case TPesagem::TEstado::Peso:
    if (APesagem.Gramas < 0)
      return 'N';
    return APesagem.Gramas > SeisDigitos || ATotal > TotalMaximoPrixA ? 'S' : '\0';
  case TPesagem::TEstado::Texto:
    break;
  }
  return '\0';
}

// S1: bit 0 motion, bit 3 out of range. S2: all clear, which says the weight
// has three decimals and no tare; bit 0 carries a seventh total digit. A
// total beyond that goes as out of range rather than as a wrong amount.
std::string QuadroPrixA(const TPesagem& APesagem, long long APrecoPorKg) {
  const long long preco = std::min(std::max(APrecoPorKg, 0LL), SeisDigitos);
  const long long pesado = APesagem.Estado == TPesagem::TEstado::Peso ? APesagem.Gramas : 0;
  const char letra = LetraPrixA(APesagem, TotalEmCentavos(std::llabs(pesado), preco));
  const long long peso = letra ? 0 : std::llabs(pesado);
  const long long total = TotalEmCentavos(peso, preco);
  unsigned char s1 = 0;
  if (letra == 'I')
    s1 |= 0x01;
  if (letra == 'N' || letra == 'S')
    s1 |= 0x08;
  const unsigned char s2 = total > SeisDigitos ? 0x01 : 0x00;

  std::string quadro;
  quadro += STX;
  quadro += static_cast<char>(s1);
  quadro += letra ? std::string(6, letra) : Preenchido(peso, 6);
  quadro += static_cast<char>(s2);
  quadro += Preenchido(total % (SeisDigitos + 1), 6);
  quadro += Preenchido(preco, 6);
  quadro += CR;
  quadro += static_cast<char>(SomaPrixA(quadro));
  return quadro;
}

} // namespace

std::string_view NomeDoProtocolo(TProtocolo AProtocolo) {
  for (const auto& [protocolo, nome] : Nomes)
    if (protocolo == AProtocolo)
      return nome;
  return "padrao";
}

std::optional<TProtocolo> ProtocoloPorNome(std::string_view ANome) {
  for (const auto& [protocolo, nome] : Nomes)
    if (nome == ANome)
      return protocolo;
  return std::nullopt;
}

std::string NomesDosProtocolos() {
  std::string lista;
  for (const auto& [protocolo, nome] : Nomes) {
    if (!lista.empty())
      lista += ", ";
    lista += nome;
  }
  return lista;
}

TPesagem InterpretarLeitura(std::string_view ALeitura, const TFormatoNumero& AFormato) {
  const std::string leitura = SemMilhares(ALeitura, AFormato);
  if (ALeitura == CodigoPesoInstavel)
    return {TPesagem::TEstado::Instavel, 0};
  if (ALeitura == CodigoPesoNegativo)
    return {TPesagem::TEstado::Negativo, 0};
  if (ALeitura == CodigoSobrepeso)
    return {TPesagem::TEstado::Sobrepeso, 0};
  double quilos = 0.0;
  if (!LerNumero(leitura, AFormato, quilos))
    return {TPesagem::TEstado::Texto, 0};
  std::string gramas;
  try {
    gramas = FormataPeso(quilos, 0);
  } catch (const std::exception&) {
    return {TPesagem::TEstado::Texto, 0};
  }
  const bool negativo = gramas.starts_with('-');
  const std::string_view digitos = std::string_view(gramas).substr(negativo ? 1 : 0);
  long long valor = 0;
  if (std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor).ec != std::errc())
    return {TPesagem::TEstado::Texto, 0};
  return {TPesagem::TEstado::Peso, negativo ? -valor : valor};
}

std::string_view BytesDePedido(TProtocolo AProtocolo) {
  switch (AProtocolo) {
  case TProtocolo::Magellan:
    return "W";
  case TProtocolo::P05:
  case TProtocolo::PrixA:
    return "\x05W";
  default:
    return "\x05";
  }
}

bool EhBytePedido(TProtocolo AProtocolo, char AByte) {
  return BytesDePedido(AProtocolo).find(AByte) != std::string_view::npos;
}

bool EhPedido(TProtocolo AProtocolo, std::string_view ADados) {
  return ADados.size() == 1 && EhBytePedido(AProtocolo, ADados[0]);
}

long long GramasMaximas(TProtocolo AProtocolo, const TAjustesDoProtocolo& AAjustes) {
  switch (AProtocolo) {
  case TProtocolo::Digitron:
    return 999999; // five digits of hundredths
  case TProtocolo::Quilos:
    return 9999999; // the longer field, "9999,9"
  case TProtocolo::PrixA:
    return SeisDigitos;
  case TProtocolo::P03:
    return AAjustes.CasasDecimaisP03 == 2 ? SeisDigitos * 10 + 9 : SeisDigitos;
  default:
    return 99999; // five digits of grams, all that the hosts of these read
  }
}

std::string CampoDePesoDoQuadro(TProtocolo AProtocolo, std::string_view AQuadro) {
  if (AProtocolo == TProtocolo::PrixA)
    return std::string(AQuadro.substr(std::min<std::size_t>(2, AQuadro.size()), 6));
  if (AProtocolo == TProtocolo::P03)
    return std::string(AQuadro.substr(std::min<std::size_t>(4, AQuadro.size()), 6));
  if (AQuadro.size() < 2)
    return {};
  return std::string(AQuadro.substr(1, AQuadro.size() - 2));
}

std::optional<long long> LerEscritaDePreco(std::string_view ADados) {
  if (ADados.size() != 8 || ADados.front() != STX || ADados.back() != ETX ||
      !TextoDeDigitos(ADados.substr(1, 6)))
    return std::nullopt;
  long long preco = 0;
  std::from_chars(ADados.data() + 1, ADados.data() + 7, preco);
  return preco;
}

bool TemPreco(TProtocolo AProtocolo) {
  return AProtocolo == TProtocolo::PrixA;
}

long long TotalEmCentavos(long long AGramas, long long APrecoPorKg) {
  return (AGramas * APrecoPorKg + 500) / 1000;
}

std::string QuadroDaLeitura(TProtocolo AProtocolo, std::string_view ALeitura,
                            const TFormatoNumero& AFormato, long long APrecoPorKg,
                            const TAjustesDoProtocolo& AAjustes) {
  switch (AProtocolo) {
  case TProtocolo::PrixA:
    return QuadroPrixA(InterpretarLeitura(ALeitura, AFormato), APrecoPorKg);
  case TProtocolo::P03:
    return QuadroP03(InterpretarLeitura(ALeitura, AFormato), AAjustes);
  case TProtocolo::P05: {
    std::string quadro(1, STX);
    quadro += PayloadDaLeitura(AProtocolo, ALeitura, AFormato);
    quadro += CR;
    return quadro;
  }
  default:
    return MontarQuadro(PayloadDaLeitura(AProtocolo, ALeitura, AFormato));
  }
}

unsigned char SomaPrixA(std::string_view ABytes) {
  unsigned soma = 0;
  for (const char byte : ABytes)
    soma += static_cast<unsigned char>(byte);
  return static_cast<unsigned char>((0x100 - (soma & 0xFF)) & 0xFF);
}

} // namespace Balanca
