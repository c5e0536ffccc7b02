#include "LeitoresAcbrP03.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace Balanca::Testes {

namespace {

constexpr char STX = 0x02, ETX = 0x03, CR = 0x0D, LF = 0x0A;

// Free Pascal's StrToFloat as these readers use it: leading blanks are
// skipped, anything left after the number fails; ACBr takes ',' for '.'.
std::optional<double> NumeroDoPascal(std::string_view ATexto) {
  std::string texto(ATexto.substr(std::min(ATexto.find_first_not_of(' '), ATexto.size())));
  for (char& c : texto)
    if (c == ',')
      c = '.';
  if (texto.empty() || texto.find_first_not_of("+-.0123456789") != std::string::npos)
    return std::nullopt;
  try {
    std::size_t fim = 0;
    const double valor = std::stod(texto, &fim);
    return fim == texto.size() ? std::optional(valor) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// StrToIntDef(..., 0).
long long InteiroOuZero(std::string_view ATexto) {
  const std::string texto(ATexto.substr(std::min(ATexto.find_first_not_of(' '), ATexto.size())));
  if (texto.empty() ||
      texto.find_first_not_of("0123456789", texto[0] == '-' ? 1 : 0) != std::string::npos)
    return 0;
  return std::stoll(texto);
}

std::string_view Pedaco(std::string_view ATexto, std::size_t AInicio, std::size_t ATamanho) {
  return AInicio < ATexto.size() ? ATexto.substr(AInicio, ATamanho) : std::string_view();
}

char Minuscula(char AByte) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(AByte)));
}

// Toledo's shared conversion (ACBrBALToledo.pas:394-404): a number with a
// separator is kilograms as written, digits are divided, and a non-number
// goes to the letter table by its first letter.
double ConversaoDoToledo(std::string_view ACampo, double ADivisor) {
  if (const auto numero = NumeroDoPascal(ACampo))
    return ACampo.find_first_of(".,") != std::string_view::npos ? *numero : *numero / ADivisor;
  switch (ACampo.empty() ? '\0' : ACampo[0]) {
  case 'I':
    return -1;
  case 'N':
    return -2;
  case 'S':
    return -10;
  default:
    return 0; // C and E have codes of their own; no p03 frame of ours has them
  }
}

// TStringList.Text: lines end at CR, LF or CRLF; a last line break adds no
// empty line.
std::vector<std::string_view> Linhas(std::string_view ATexto) {
  std::vector<std::string_view> linhas;
  std::size_t inicio = 0;
  while (inicio < ATexto.size()) {
    const std::size_t fim = std::min(ATexto.find_first_of("\r\n", inicio), ATexto.size());
    linhas.push_back(ATexto.substr(inicio, fim - inicio));
    inicio = fim + 1;
    if (fim + 1 < ATexto.size() && ATexto[fim] == CR && ATexto[fim + 1] == LF)
      ++inicio;
  }
  return linhas;
}

// ACBrBALToledo2090.pas:97-134: only the second line; 16 characters from
// STX divide by 1000, 17 with STX second by 100; the 7 characters from the
// fifth; the letter at the third.
TPesoDoAcbr LerToledo2090(std::string_view AResposta) {
  const std::vector<std::string_view> linhas = Linhas(AResposta);
  if (linhas.size() < 2)
    return AcbrSemResposta; // the list-index error its parser lets through
  const std::string_view linha = linhas[1];
  double divisor = 0;
  if (linha.size() == 16 && linha[0] == STX)
    divisor = 1000;
  else if (linha.size() == 17 && linha[1] == STX)
    divisor = 100;
  else
    return AcbrSemResposta; // measured: an empty second line gives -9
  const std::string_view campo = Pedaco(linha, 4, 7);
  const auto numero = NumeroDoPascal(campo);
  if (!numero)
    return AcbrSemResposta;
  const double peso =
      campo.find_first_of(".,") != std::string_view::npos ? *numero : *numero / divisor;
  switch (Minuscula(linha[2])) {
  case 's':
    return -10;
  case 'r':
    return -peso;
  default: // 'x' leaves the weight as it is
    return peso;
  }
}

// ACBrBALToledo2090N.pas:122-167, in the build measured: the parser frees
// the reply it is reading (it overwrites LeSerial's stored reply, passed to
// it as a const argument), and below 32 bytes the heap hands the block back
// at once, so the tare comes out empty and the handler returns 0.
TPesoDoAcbr LerToledo2090N(std::string_view AResposta) {
  constexpr std::size_t MenorRespostaQueSobrevive = 32;
  const std::size_t stx = AResposta.find(STX);
  if (AResposta.size() < MenorRespostaQueSobrevive || stx == std::string_view::npos)
    return 0;
  const auto peso = NumeroDoPascal(Pedaco(AResposta, stx + 4, 6));
  const auto tara = NumeroDoPascal(Pedaco(AResposta, stx + 10, 6));
  if (!peso || !tara)
    return 0;
  // The letter at the read's third byte, not counted from STX.
  const char letra = Minuscula(AResposta[2]);
  if (*tara <= 0) {
    if (letra == 'x')
      return -1;
    if (letra == 'r')
      return -2;
    if (letra == 's')
      return -10;
  } else {
    if (letra == 'y')
      return -1;
    if (letra == 's')
      return 0;
  }
  return *peso / 1000;
}

// ACBrBALToledo9091_8530_8540.pas:106-131: an STX anywhere, then bytes by
// position from the start of the read; the count itself, no divisor.
TPesoDoAcbr LerToledo9091(std::string_view AResposta) {
  if (AResposta.find(STX) == std::string_view::npos)
    return 0;
  const bool swcEmBranco = AResposta.size() > 3 && AResposta[3] == ' ';
  return static_cast<double>(InteiroOuZero(Pedaco(AResposta, swcEmBranco ? 4 : 3, 6)));
}

} // namespace

// ACBrBALToledo.pas:366-378 tries Ethernet, A, B, P03, C in turn; Ethernet
// needs a frame of its own that no p03 frame resembles.
TPesoDoAcbr TLeitorAcbrDeP03::LerToledo(std::string_view AResposta) {
  const std::size_t ultimoStx = AResposta.rfind(STX);
  // A: CR 21 bytes after the last STX (:92-95, :165-172).
  if (ultimoStx != std::string_view::npos && ultimoStx + 21 < AResposta.size() &&
      AResposta[ultimoStx + 21] == CR) {
    if (static_cast<unsigned char>(AResposta[8]) & 0x08)
      FDivisorDoToledo = 100;
    return ConversaoDoToledo(Pedaco(AResposta, ultimoStx + 2, 6), FDivisorDoToledo);
  }
  const std::size_t stx = AResposta.find(STX);
  if (stx == std::string_view::npos)
    return 0;
  // B: STX ... ETX; a p03 checksum that happens to be ETX lands here.
  if (const std::size_t etx = AResposta.find(ETX, stx); etx != std::string_view::npos)
    return ConversaoDoToledo(AResposta.substr(stx + 1, etx - stx - 1), FDivisorDoToledo);
  // P03 (:102-129, :277-326): STX first with CR at the 17th byte, or the
  // first STX and the next CR (the end of the read when there is none) 16
  // apart: measured, a frame cut just before its CR still reads.
  const std::size_t cr = AResposta.find(CR, stx);
  const std::size_t fim = cr == std::string_view::npos ? AResposta.size() : cr;
  if ((stx == 0 && AResposta.size() > 16 && AResposta[16] == CR) || fim - stx == 16) {
    if (static_cast<unsigned char>(AResposta[stx + 1]) & 0x08)
      FDivisorDoToledo = 100;
    return ConversaoDoToledo(Pedaco(AResposta, stx + 4, 6), FDivisorDoToledo);
  }
  // C: from STX to CR or the end (:209-217).
  return ConversaoDoToledo(
      AResposta.substr(stx + 1, cr == std::string_view::npos ? cr : cr - stx - 1),
      FDivisorDoToledo);
}

TPesoDoAcbr TLeitorAcbrDeP03::Ler(std::string_view AResposta) {
  if (AResposta.empty())
    return AcbrSemResposta; // LeSerial: no bytes at all (ACBrBALClass.pas:234-238)
  switch (FModelo) {
  case TLeitorAcbrP03::Toledo:
    return LerToledo(AResposta);
  case TLeitorAcbrP03::Toledo2090:
    return LerToledo2090(AResposta);
  case TLeitorAcbrP03::Toledo2090N:
    return LerToledo2090N(AResposta);
  case TLeitorAcbrP03::Toledo9091:
    return LerToledo9091(AResposta);
  }
  return AcbrSemResposta;
}

} // namespace Balanca::Testes
