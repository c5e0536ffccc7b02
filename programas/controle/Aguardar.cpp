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

std::string Campo(const std::string& AEstado, const std::string& ANome) {
  std::istringstream linhas(AEstado);
  for (std::string linha; std::getline(linhas, linha);)
    if (linha.starts_with(ANome + "="))
      return linha.substr(ANome.size() + 1);
  return {};
}

} // namespace

int LerSegundosDeAguardar(const std::string& ATexto) {
  if (ATexto.empty())
    return SegundosPadraoDeAguardar;
  int segundos = -1;
  const auto [fim, erro] = std::from_chars(ATexto.data(), ATexto.data() + ATexto.size(), segundos);
  if (erro != std::errc() || fim != ATexto.data() + ATexto.size() || segundos < 0 ||
      segundos > SegundosMaximosDeAguardar)
    return -1;
  return segundos;
}

std::string PorQueNaoEstaPronta(const std::string& AEstado) {
  const std::string monitoracao = Campo(AEstado, "monitoracao");
  const std::string porta = Campo(AEstado, "porta");
  const std::string dispositivo = Campo(AEstado, "dispositivo");
  if (monitoracao == "ligada" && Campo(AEstado, "porta_aberta") == "sim")
    return {};
  if (porta.empty())
    return "nenhuma porta escolhida (balanca-controle porta COM1)";
  if (monitoracao == "desligada")
    return "a monitoração está desligada (balanca-controle monitorar liga)";
  const std::string erro = Campo(AEstado, "ultimo_erro");
  if (monitoracao == "parada por erro" && !erro.empty())
    return "a porta " + porta + " (" + dispositivo + ") não abriu: Ocorreu o seguinte erro: " + erro;
  return "a porta " + porta + " (" + dispositivo + ") ainda não abriu";
}

int Aguardar(const std::string& AArquivoIni, int ASegundos) {
  const std::string arquivo = ArquivoDaBalanca(AArquivoIni);
  const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(ASegundos);
  std::string motivo;
  for (;;) {
    const std::optional<TRespostaDaBalanca> resposta = PerguntarAoArquivo(AArquivoIni, "aguardar");
    if (!resposta)
      motivo = "nenhuma balança em execução para " + arquivo;
    else if (resposta->Status != "ok")
      motivo = "a balança recusou aguardar: " + resposta->Texto;
    else if ((motivo = PorQueNaoEstaPronta(resposta->Texto)).empty())
      return SaidaSucesso;
    const auto agora = std::chrono::steady_clock::now();
    if (agora >= prazo)
      break;
    // The last try falls at the end of the time, not a pause before it.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        PausaEntreTentativas, prazo - agora));
  }
  std::cerr << "balanca-controle: a balança não ficou pronta em " << ASegundos << " s: " << motivo
            << "\n";
  return SaidaErroDaBalanca;
}

} // namespace Balanca::Controle
