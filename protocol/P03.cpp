#include "P03.h"

#include "Protocolos.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace Balanca {

namespace {

constexpr std::array<std::pair<TModeloP03, std::string_view>, 5> Nomes{{
    {TModeloP03::Toledo, "toledo"},
    {TModeloP03::Toledo2090, "2090"},
    {TModeloP03::Toledo2090N, "2090n"},
    {TModeloP03::Toledo9091, "9091"},
    {TModeloP03::Indicador, "indicador"},
}};

constexpr long long SeisDigitos = 999999;
constexpr std::size_t LarguraDoCampo = 6;

// SWB as ACBr's readers compare it: bits 5 and 6 set, bit 4 kg ("p").
constexpr unsigned char SwbEstavel = 0x70;
constexpr unsigned char SwbNegativo = 0x02;
constexpr unsigned char SwbAcima = 0x04;
constexpr unsigned char SwbEmMovimento = 0x08;
// ACBr's 2090 and 2090N know overload only as "s"; by the bits that is a
// negative net weight.
constexpr unsigned char SwbSobrecargaDoAcbr = 0x73;
// SWC with only bit 5 set, as Toledo's format tables give it: ACBr's 9091
// takes the weight from the byte after SWC only when SWC is a space.
constexpr unsigned char SwcSemMarcas = 0x20;

// What the frame has to tell, whatever the model writes it as.
struct TLeituraP03 {
  long long Magnitude = 0; // units of the last digit, down to the increment
  bool Peso = false;       // a number fits the field
  bool Instavel = false;
  bool Negativo = false;
  bool Acima = false;
};

std::string Digitos(long long AValor, std::size_t ALargura) {
  std::string texto = std::to_string(AValor);
  if (texto.size() < ALargura)
    texto.insert(0, ALargura - texto.size(), '0');
  return texto;
}

int Incremento(const TAjustesDoProtocolo& AAjustes) {
  return AAjustes.IncrementoP03 == 2 || AAjustes.IncrementoP03 == 5 ? AAjustes.IncrementoP03 : 1;
}

bool DuasCasas(const TAjustesDoProtocolo& AAjustes) {
  return AAjustes.CasasDecimaisP03 == 2;
}

TLeituraP03 Avaliar(const TPesagem& APesagem, const TAjustesDoProtocolo& AAjustes) {
  using TEstado = TPesagem::TEstado;
  long long valor = DuasCasas(AAjustes) ? APesagem.Gramas / 10 : APesagem.Gramas;
  valor -= valor % Incremento(AAjustes);
  const bool numero = APesagem.Estado == TEstado::Peso;
  TLeituraP03 leitura;
  leitura.Magnitude = std::llabs(valor);
  leitura.Instavel = APesagem.Estado == TEstado::Instavel;
  leitura.Negativo = APesagem.Estado == TEstado::Negativo || (numero && valor < 0);
  leitura.Acima = APesagem.Estado == TEstado::Sobrepeso || (numero && valor > SeisDigitos);
  leitura.Peso = numero && leitura.Magnitude <= SeisDigitos;
  return leitura;
}

// Bit 7 set when the low seven bits hold an odd number of ones.
unsigned char ComParidadePar(unsigned char AByte) {
  unsigned char uns = 0;
  for (unsigned char resto = AByte & 0x7F; resto; resto &= static_cast<unsigned char>(resto - 1))
    ++uns;
  return (uns % 2) ? static_cast<unsigned char>(AByte | 0x80) : AByte;
}

// SWA: decimal code in bits 0-2 (101 three places, 100 two), bits 5 and 6
// set, even parity in bit 7. The description puts the increment in bits
// 3-4 (01 for 1, 10 for 2, 11 for 5); ACBr's Toledo class divides by 100
// whenever bit 3 is set, so every model but the description's own keeps
// bit 3 for two decimals and says an increment above 1 with bit 4 alone.
unsigned char Swa(TModeloP03 AModelo, const TAjustesDoProtocolo& AAjustes) {
  const int incremento = Incremento(AAjustes);
  const int casas = DuasCasas(AAjustes) ? 0x04 : 0x05;
  int bits34 = 0;
  if (AModelo == TModeloP03::Indicador)
    bits34 = (incremento == 1 ? 1 : incremento == 2 ? 2 : 3) << 3;
  else
    bits34 = (DuasCasas(AAjustes) ? 0x08 : 0) | (incremento != 1 ? 0x10 : 0);
  return ComParidadePar(static_cast<unsigned char>(0x60 | bits34 | casas));
}

unsigned char Swb(TModeloP03 AModelo, const TLeituraP03& ALeitura) {
  const bool letraDoAcbr = AModelo == TModeloP03::Toledo2090 || AModelo == TModeloP03::Toledo2090N;
  if (ALeitura.Acima && letraDoAcbr)
    return SwbSobrecargaDoAcbr;
  unsigned char swb = SwbEstavel;
  if (ALeitura.Negativo)
    swb |= SwbNegativo;
  if (ALeitura.Acima)
    swb |= SwbAcima;
  if (ALeitura.Instavel)
    swb |= SwbEmMovimento;
  return swb;
}

// Kilograms with a point in six characters, as many decimals as fit: the
// only weight field ACBr's 2090 reads to the gram (it takes a field of
// digits for hundredths).
std::string QuilosComPonto(long long AMagnitude, bool ADuasCasas) {
  const long long divisor = ADuasCasas ? 100 : 1000;
  std::string texto = std::to_string(AMagnitude / divisor) + "." +
                      Digitos(AMagnitude % divisor, ADuasCasas ? 2 : 3);
  if (texto.size() < LarguraDoCampo)
    texto.insert(0, LarguraDoCampo - texto.size(), '0');
  return texto.substr(0, LarguraDoCampo);
}

// ACBr's Toledo class reads no status bit; only these letters in the
// weight field give it a status code.
std::string LetrasDoEstado(const TLeituraP03& ALeitura) {
  const char letra = ALeitura.Instavel ? 'I' : ALeitura.Negativo ? 'N' : 'S';
  return std::string(LarguraDoCampo, letra);
}

std::string CampoDePeso(TModeloP03 AModelo, const TLeituraP03& ALeitura,
                        const TAjustesDoProtocolo& AAjustes) {
  const bool estado = ALeitura.Instavel || ALeitura.Negativo || ALeitura.Acima;
  if (AModelo == TModeloP03::Toledo && estado)
    return LetrasDoEstado(ALeitura);
  // A magnitude without its sign is read as a weight by 9091.
  if (!ALeitura.Peso || (AModelo == TModeloP03::Toledo9091 && ALeitura.Negativo))
    return Digitos(0, LarguraDoCampo);
  if (AModelo == TModeloP03::Toledo2090)
    return QuilosComPonto(ALeitura.Magnitude, DuasCasas(AAjustes));
  return Digitos(ALeitura.Magnitude, LarguraDoCampo);
}

std::string UmQuadro(TModeloP03 AModelo, const TLeituraP03& ALeitura,
                     const TAjustesDoProtocolo& AAjustes) {
  std::string quadro;
  quadro += STX;
  quadro += static_cast<char>(Swa(AModelo, AAjustes));
  quadro += static_cast<char>(Swb(AModelo, ALeitura));
  quadro += static_cast<char>(SwcSemMarcas);
  quadro += CampoDePeso(AModelo, ALeitura, AAjustes);
  quadro += Digitos(0, LarguraDoCampo); // no tare
  quadro += CR;
  if (AAjustes.ChecksumP03)
    quadro += static_cast<char>(SomaP03(quadro));
  return quadro;
}

} // namespace

std::string_view NomeDoModeloP03(TModeloP03 AModelo) {
  for (const auto& [modelo, nome] : Nomes)
    if (modelo == AModelo)
      return nome;
  return "toledo";
}

std::optional<TModeloP03> ModeloP03PorNome(std::string_view ANome) {
  for (const auto& [modelo, nome] : Nomes)
    if (nome == ANome)
      return modelo;
  return std::nullopt;
}

std::string NomesDosModelosP03() {
  std::string lista;
  for (const auto& [modelo, nome] : Nomes) {
    if (!lista.empty())
      lista += ", ";
    lista += nome;
  }
  return lista;
}

std::string QuadroP03(const TPesagem& APesagem, const TAjustesDoProtocolo& AAjustes) {
  const TModeloP03 modelo = AAjustes.ModeloP03;
  const std::string quadro = UmQuadro(modelo, Avaliar(APesagem, AAjustes), AAjustes);
  // Written in one go, so that the host's one read after 200 ms holds both.
  const bool dois = modelo == TModeloP03::Toledo2090 || modelo == TModeloP03::Toledo2090N;
  return dois ? quadro + quadro : quadro;
}

unsigned char SomaP03(std::string_view ABytes) {
  unsigned soma = 0;
  for (const char byte : ABytes)
    soma += static_cast<unsigned char>(byte) & 0x7Fu;
  return static_cast<unsigned char>(((~soma & 0x7Fu) + 1) & 0x7Fu);
}

} // namespace Balanca
