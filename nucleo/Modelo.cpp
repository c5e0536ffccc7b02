/*
 * Turns the text of the scale's settings into a checked TModelo. LerModeloDoIni fetches one key at
 * a time and passes its text to a small parser, which either yields a usable value or raises
 * EAjusteDoModelo. Settings that depend on each other are compared only once all of them have been
 * read. The model is built in a local variable, so a refused value leaves the caller with an
 * exception and no half-filled model.
 */
#include "Modelo.h"

#include "Ini.h"
#include "TextoDeBytes.h"
#include "VelocidadeSuportada.h"

#include <array>
#include <charconv>

namespace Balanca {

namespace {

// The whole text must be the number: "96x" stops from_chars before fim and is refused, as are a
// leading space and a plus sign. A minus sign passes, so callers check the range themselves.
// AValor may already be written when this returns false, as "96x" leaves 96 there.
bool LerInteiro(std::string_view ATexto, int& AValor) {
  const char* fim = ATexto.data() + ATexto.size();
  const auto [ptr, erro] = std::from_chars(ATexto.data(), fim, AValor);
  return !ATexto.empty() && erro == std::errc() && ptr == fim;
}

[[noreturn]] void RecusarLinha(std::string_view ATexto) {
  throw EAjusteDoModelo("linha inválida: \"" + TextoVisivel(ATexto) +
                        "\" (use velocidade,bits,paridade,parada, por exemplo 9600,8,N,1; "
                        "bits de 5 a 8, paridade N, E ou O, parada 1 ou 2)");
}

bool LerMarca(std::string_view AChave, std::string_view AValor) {
  if (AValor == "1")
    return true;
  // An empty value, which is what a key left out gives here, counts as off.
  if (AValor.empty() || AValor == "0")
    return false;
  throw EAjusteDoModelo(std::string(AChave) + " inválido: \"" + TextoVisivel(AValor) +
                        "\" (use 0 ou 1)");
}

TModeloP03 LerModeloP03(std::string_view ANome) {
  if (const auto modelo = ModeloP03PorNome(ANome))
    return *modelo;
  throw EAjusteDoModelo(std::string(ChaveModeloP03) + " inválido: \"" + std::string(ANome) +
                        "\" (use um de: " + NomesDosModelosP03() + ")");
}

// Settings the chosen reader would misread without a word: refused, as a
// wrong weight on the host is the fault this tool must never hide.
void RecusarAjustesQueOModeloNaoLe(const TAjustesDoProtocolo& AAjustes) {
  const std::string modelo =
      std::string(ChaveModeloP03) + "=" + std::string(NomeDoModeloP03(AAjustes.ModeloP03));
  // A written CasasDecimaisP03 can only be 2 or 3, which is why the message can name "=2"
  // outright.
  if (AAjustes.ModeloP03 == TModeloP03::Toledo2090N && AAjustes.CasasDecimaisP03 != 3)
    throw EAjusteDoModelo(std::string(ChaveCasasDecimaisP03) + "=2 não serve a " + modelo +
                          ", que lê sempre três casas (use 3)");
  if (AAjustes.ModeloP03 == TModeloP03::Toledo2090 && AAjustes.ChecksumP03)
    throw EAjusteDoModelo(std::string(ChaveChecksumP03) + "=1 não serve a " + modelo +
                          ", que perde a linha quando o checksum vale 0D (use 0)");
}

} // namespace

TProtocolo LerProtocolo(std::string_view ANome) {
  if (const auto protocolo = ProtocoloPorNome(ANome))
    return *protocolo;
  throw EAjusteDoModelo("protocolo desconhecido: \"" + TextoVisivel(ANome) +
                        "\" (use um de: " + NomesDosProtocolos() + ")");
}

TLinhaSerial LerLinha(std::string_view ATexto) {
  std::array<std::string_view, 4> partes;
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    const std::size_t virgula = ATexto.find(',', inicio);
    // A comma must follow each of the first three parts and none may follow the fourth, so both
    // "9600,8,N" and "9600,8,N,1,0" are refused. "9600,8,N,1" splits at positions 4, 6 and 8.
    if ((virgula == std::string_view::npos) != (i + 1 == partes.size()))
      RecusarLinha(ATexto);
    // For the last part virgula is npos; the huge count that results is clamped by substr to the
    // end of the text.
    partes[i] = ATexto.substr(inicio, virgula - inicio);
    inicio = virgula + 1;
  }
  TLinhaSerial linha;
  // The order matters: each number is parsed before its range is tested, and the parity's length
  // is checked before its first character is read.
  if (!LerInteiro(partes[0], linha.Baud) ||
      !VelocidadeSuportada(linha.Baud) ||
      !LerInteiro(partes[1], linha.Bits) || linha.Bits < 5 || linha.Bits > 8 ||
      partes[2].size() != 1 || std::string_view("NEO").find(partes[2][0]) == std::string_view::npos ||
      !LerInteiro(partes[3], linha.Parada) || (linha.Parada != 1 && linha.Parada != 2))
    RecusarLinha(ATexto);
  linha.Paridade = partes[2][0];
  return linha;
}

// Gives back the form LerLinha accepts. The string on the left makes Paridade append as a
// character, not as its numeric code.
std::string TextoDaLinha(const TLinhaSerial& ALinha) {
  return std::to_string(ALinha.Baud) + "," + std::to_string(ALinha.Bits) + "," +
         ALinha.Paridade + "," + std::to_string(ALinha.Parada);
}

TModelo LerModeloDoIni(const std::string& AArquivoIni) {
  const auto ler = [&](std::string_view AChave) {
    return LerIni(AArquivoIni, SecaoConfig, AChave);
  };
  TModelo modelo;
  if (const std::string nome = ler(ChaveProtocolo); !nome.empty())
    modelo.Protocolo = LerProtocolo(nome);
  if (const std::string linha = ler(ChaveLinha); !linha.empty())
    modelo.Linha = LerLinha(linha);
  if (const std::string casas = ler(ChaveCasasDecimaisP03); !casas.empty()) {
    if (casas != "2" && casas != "3")
      throw EAjusteDoModelo(std::string(ChaveCasasDecimaisP03) + " inválido: \"" +
                            TextoVisivel(casas) + "\" (use 2 ou 3)");
    // The comparison above left a single digit, so subtracting '0' gives its value: "3" becomes 3.
    modelo.Ajustes.CasasDecimaisP03 = casas[0] - '0';
  }
  if (const std::string incremento = ler(ChaveIncrementoP03); !incremento.empty()) {
    if (incremento != "1" && incremento != "2" && incremento != "5")
      throw EAjusteDoModelo(std::string(ChaveIncrementoP03) + " inválido: \"" +
                            TextoVisivel(incremento) + "\" (use 1, 2 ou 5)");
    modelo.Ajustes.IncrementoP03 = incremento[0] - '0';
  }
  modelo.Ajustes.ChecksumP03 = LerMarca(ChaveChecksumP03, ler(ChaveChecksumP03));
  if (const std::string nome = ler(ChaveModeloP03); !nome.empty())
    modelo.Ajustes.ModeloP03 = LerModeloP03(nome);
  // Must come after the decimals, checksum and reader are all set, since it judges them together;
  // a default left in place is judged too.
  RecusarAjustesQueOModeloNaoLe(modelo.Ajustes);
  modelo.EnvioContinuo = LerMarca(ChaveEnvioContinuo, ler(ChaveEnvioContinuo));
  if (const std::string intervalo = ler(ChaveIntervaloContinuo); !intervalo.empty()) {
    // Checked even when continuous sending is off.
    if (!LerInteiro(intervalo, modelo.IntervaloContinuo) || modelo.IntervaloContinuo < 20 ||
        modelo.IntervaloContinuo > 10000)
      throw EAjusteDoModelo(std::string(ChaveIntervaloContinuo) + " inválido: \"" +
                            TextoVisivel(intervalo) + "\" (use de 20 a 10000 ms)");
  }
  return modelo;
}

} // namespace Balanca
