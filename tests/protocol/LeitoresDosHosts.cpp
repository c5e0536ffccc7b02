/*
 * Replays how several hosts parse the bytes of one read and gives the result as text: kilograms, a
 * status, or the host's own error. The ACBr models share one field conversion and differ in how
 * they find the field. Their reader object keeps its divisor between calls, so successive reads
 * must go through the same object to behave as the host does. The Gerene, Nodebal and Prix III
 * functions keep no state.
 */
#include "LeitoresDosHosts.h"

#include <cstdio>
#include <string>

namespace Balanca::Testes {

namespace {

constexpr char STX = 0x02, ETX = 0x03, CR = 0x0D;
constexpr auto npos = std::string_view::npos;

bool SoDigitos(std::string_view ATexto) {
  return !ATexto.empty() && ATexto.find_first_not_of("0123456789") == npos;
}

// Free Pascal's Trim: every byte up to the space goes, at both ends.
std::string_view Aparado(std::string_view ATexto) {
  // The cast matters where char is signed: bytes from 0x80 up would compare as negative and be
  // trimmed as blanks.
  while (!ATexto.empty() && static_cast<unsigned char>(ATexto.front()) <= ' ')
    ATexto.remove_prefix(1);
  while (!ATexto.empty() && static_cast<unsigned char>(ATexto.back()) <= ' ')
    ATexto.remove_suffix(1);
  return ATexto;
}

// ACBr's shared conversion: a '.' or ',' makes the field kg as written;
// digits are divided; a non-number gives the code of its first letter, or
// 0 when the letter is not in the table.
std::string ConverterAcbr(std::string_view ACampo, double ADivisor) {
  const std::string_view campo = Aparado(ACampo);
  if (campo.find_first_of(".,") != npos) {
    std::string texto(campo);
    for (char& c : texto)
      if (c == ',')
        c = '.';
    try {
      std::size_t lidos = 0;
      const double quilos = std::stod(texto, &lidos);
      // The number must use up the whole field: "7,3x" stops after three of four characters and
      // gives "0".
      return lidos == texto.size() ? TextoDeQuilos(quilos) : "0";
    } catch (const std::exception&) {
      return "0";
    }
  }
  // A minus is accepted before plain digits, so "-00500" with divisor 1000 gives "-0.5". A lone
  // "-" leaves no digits and ends as "0" in the switch.
  const bool negativo = campo.starts_with('-');
  if (SoDigitos(campo.substr(negativo ? 1 : 0)))
    return TextoDeQuilos(std::stod(std::string(campo)) / ADivisor);
  switch (campo.empty() ? '\0' : campo.front()) {
  case 'I':
    return "-1";
  case 'N':
    return "-2";
  case 'S':
    return "-10";
  default:
    return "0";
  }
}

// From the first STX to AFim (not included), or to the end of the read.
std::string_view DoStxAte(std::string_view ALido, std::size_t AFim) {
  const std::size_t inicio = ALido.find(STX);
  if (inicio == npos)
    return {};
  // The count leaves out both the STX and the byte at AFim, so AFim must lie after the STX, as the
  // positions from DepoisDoStx do.
  return ALido.substr(inicio + 1, AFim == npos ? npos : AFim - inicio - 1);
}

std::size_t DepoisDoStx(std::string_view ALido, char AByte) {
  // The search starts past the first STX, so an ETX or CR left over from an earlier frame is not
  // taken as this one's end.
  const std::size_t inicio = ALido.find(STX);
  return inicio == npos ? npos : ALido.find(AByte, inicio + 1);
}

// .NET's white space as decimal.Parse skips it: tab to CR, and the space.
bool EspacoDoNet(char AByte) {
  return AByte == ' ' || (AByte >= 0x09 && AByte <= 0x0D);
}

} // namespace

std::string TextoDeQuilos(double AQuilos) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.3f", AQuilos);
  std::string resultado(texto);
  // The decimal point stops this loop, which keeps the zeros of the integer part: "10.000" becomes
  // "10." and then "10".
  while (resultado.back() == '0')
    resultado.pop_back();
  if (resultado.back() == '.')
    resultado.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and would otherwise come out as "-0".
  return resultado == "-0" ? "0" : resultado;
}

TLeitorAcbr::TLeitorAcbr(TModeloAcbr AModelo)
    : FModelo(AModelo), FDivisor(AModelo == TModeloAcbr::Digitron ? 100 : 1000) {}

char TLeitorAcbr::Pedido() const {
  return FModelo == TModeloAcbr::Magellan ? 'W' : 0x05;
}

bool TLeitorAcbr::RepeteEnquantoInstavel() const {
  return FModelo == TModeloAcbr::Filizola || FModelo == TModeloAcbr::Generica;
}

// Not const, because a Toledo or Magellan frame can set the divisor to 100, and no later frame
// sets it back to 1000. The empty read is refused here, so the methods below may look at the first
// byte.
std::string TLeitorAcbr::Interpretar(std::string_view ALido) {
  if (ALido.empty())
    return "-9";
  switch (FModelo) {
  case TModeloAcbr::Toledo:
    return InterpretarToledo(ALido);
  case TModeloAcbr::Magellan:
    return InterpretarMagellan(ALido);
  case TModeloAcbr::Filizola:
  case TModeloAcbr::Ramuza: {
    // STX to ETX, else to CR, else to the end of the read.
    const std::size_t etx = DepoisDoStx(ALido, ETX);
    return ConverterAcbr(DoStxAte(ALido, etx != npos ? etx : DepoisDoStx(ALido, CR)), FDivisor);
  }
  case TModeloAcbr::Generica:
  case TModeloAcbr::Digitron:
    // Copy(reply, 2, 5): positions, not bytes looked for.
    if (ALido.size() < 2)
      return "-9";
    // A reply shorter than six bytes gives a shorter field, not an error.
    return ConverterAcbr(ALido.substr(1, 5), FDivisor);
  }
  return "-9";
}

// Tried in its order: Protocolo A, B, P03, C.
std::string TLeitorAcbr::InterpretarToledo(std::string_view ALido) {
  const std::size_t ultimo = ALido.rfind(STX);
  // The field counts from the last STX, but the divisor bit is taken at position 8 of the whole
  // read. The two fit one frame only when that STX is the first byte.
  if (ultimo != npos && ultimo + 21 < ALido.size() && ALido[ultimo + 21] == CR) {
    if (ALido.size() > 8 && (static_cast<unsigned char>(ALido[8]) & 0x08))
      FDivisor = 100;
    return ConverterAcbr(ALido.substr(ultimo + 2, 6), FDivisor);
  }
  // This comes before P03, so a P03 frame with an ETX byte anywhere after its STX, even as its
  // checksum, is read as Protocolo B.
  if (const std::size_t etx = DepoisDoStx(ALido, ETX); etx != npos)
    return ConverterAcbr(DoStxAte(ALido, etx), FDivisor);
  const std::size_t primeiro = ALido.find(STX);
  const std::size_t cr = DepoisDoStx(ALido, CR);
  // The first test accepts a CR at the 17th byte even if another CR comes earlier; the second
  // allows stray bytes before the STX.
  if ((ALido.front() == STX && ALido.size() > 16 && ALido[16] == CR) ||
      (cr != npos && cr - primeiro == 16)) {
    const std::string_view quadro = ALido.substr(primeiro);
    if (quadro.size() > 1 && (static_cast<unsigned char>(quadro[1]) & 0x08))
      FDivisor = 100;
    // The field is the six bytes from offset 4: "007318" gives "7.318", or "73.18" once the
    // divisor is 100.
    return ConverterAcbr(quadro.substr(std::min<std::size_t>(4, quadro.size()), 6), FDivisor);
  }
  // Without an STX the field is empty and the answer is "0", not the "-9" of an empty read.
  return ConverterAcbr(DoStxAte(ALido, cr), FDivisor);
}

// More than 20 bytes: Protocolo A at absolute positions; else STX to ETX,
// else to CR, else to the end.
std::string TLeitorAcbr::InterpretarMagellan(std::string_view ALido) {
  // No STX is looked for in this branch. The length alone decides, and it also guarantees that
  // bytes 2 to 8 exist.
  if (ALido.size() > 20) {
    if (static_cast<unsigned char>(ALido[8]) & 0x08)
      FDivisor = 100;
    return ConverterAcbr(ALido.substr(2, 6), FDivisor);
  }
  const std::size_t etx = DepoisDoStx(ALido, ETX);
  return ConverterAcbr(DoStxAte(ALido, etx != npos ? etx : DepoisDoStx(ALido, CR)), FDivisor);
}

std::string InterpretarGerene(TModeloGerene AModelo, std::string_view ALido) {
  const std::size_t precisa = AModelo == TModeloGerene::Toledo ? 6 : 5;
  if (ALido.size() < precisa)
    return "ArgumentOutOfRangeException";
  // The window is counted from the end, so extra bytes in front do no harm. For Toledo it skips
  // the last byte: STX 07318 ETX gives "07318". For the others it is the last five bytes.
  std::string_view janela = ALido.substr(ALido.size() - precisa, 5);
  // The letter is checked before blanks are trimmed, so a window of a blank and "IIII" is a
  // FormatException, not an unstable weight.
  switch (janela.front()) {
  case 'I':
    return "Peso instável";
  case 'N':
    return "Peso negativo";
  case 'S':
    return "Sobrecarga";
  default:
    break;
  }
  while (!janela.empty() && EspacoDoNet(janela.front()))
    janela.remove_prefix(1);
  while (!janela.empty() && EspacoDoNet(janela.back()))
    janela.remove_suffix(1);
  // A window of blanks alone is empty by now and fails here too.
  if (!SoDigitos(janela))
    return "FormatException";
  return TextoDeQuilos(std::stod(std::string(janela)) / 1000);
}

std::optional<std::string> InterpretarNodebal(TModeloNodebal AModelo, std::string_view AChegado) {
  // Three bytes is the least that leaves something between STX and ETX. Any other arrival leaves
  // numero empty, which each model below then refuses in its own way.
  const bool inteiro = AChegado.size() >= 3 && AChegado.front() == STX && AChegado.back() == ETX;
  const std::string_view numero = inteiro ? AChegado.substr(1, AChegado.size() - 2) : "";
  if (AModelo == TModeloNodebal::Grama) {
    if (!SoDigitos(numero))
      return "Invalid weight response";
    return TextoDeQuilos(std::stod(std::string(numero)) / 1000);
  }
  const std::size_t virgula = numero.find(',');
  // The comma is required, with digits on both sides, so a second comma also fails. The value is
  // already in kilograms: "7,318" gives "7.318" with no division.
  if (virgula == npos || !SoDigitos(numero.substr(0, virgula)) ||
      !SoDigitos(numero.substr(virgula + 1)))
    return std::nullopt;
  std::string texto(numero);
  texto[virgula] = '.';
  return TextoDeQuilos(std::stod(texto));
}

std::string InterpretarPrixIII(std::string_view AResposta) {
  // The length is tested first, which makes the reads of the first, last and middle bytes valid.
  if (AResposta.size() != 7 || AResposta.front() != STX || AResposta.back() != ETX ||
      !SoDigitos(AResposta.substr(1, 5)))
    return "InvalidReply";
  return TextoDeQuilos(std::stod(std::string(AResposta.substr(1, 5))) / 1000);
}

} // namespace Balanca::Testes
