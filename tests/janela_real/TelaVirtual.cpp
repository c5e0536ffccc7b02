/*
 * Runs a private Xvfb display and drives the windows on it through command-line tools. The
 * constructor returns once Xvfb has reported its display number, which becomes FNome; the other
 * methods pass that name as DISPLAY to xdotool or import and read the result from their output or
 * exit status. EsperarJanela gives the window id that Tamanho, Clicar and Fotografar take.
 */
#include "TelaVirtual.h"

#include <cstdio>
#include <charconv>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace TestesJanelaReal {

namespace {

using namespace std::chrono_literals;
using Balanca::Testes::Executar;

// Xvfb writes the display number to this descriptor once it accepts
// clients; the pipe's write end is placed there before the exec.
std::string LerNumeroDaTela(int ADescritor) {
  // The number may arrive in pieces, so reading goes on to the newline: "99\n" gives "99". The 30
  // seconds apply to each poll, and an empty result means nothing came.
  std::string lido;
  pollfd alvo{ADescritor, POLLIN, 0};
  while (lido.find('\n') == std::string::npos && poll(&alvo, 1, 30000) > 0) {
    char bloco[16];
    const ssize_t n = read(ADescritor, bloco, sizeof bloco);
    if (n <= 0)
      break;
    lido.append(bloco, static_cast<std::size_t>(n));
  }
  return lido.substr(0, lido.find('\n'));
}

} // namespace

TTelaVirtual::TTelaVirtual() {
  int tubo[2];
  // Close-on-exec is cleared on the write end alone, so Xvfb keeps that descriptor and not the
  // read end.
  if (pipe2(tubo, O_CLOEXEC) != 0 || fcntl(tubo[1], F_SETFD, 0) != 0)
    throw std::runtime_error("pipe for Xvfb");
  // The child inherits the write end under its own number; ours is closed
  // after the fork so that an Xvfb that dies shows up as end of file.
  FXvfb = std::make_unique<TProcesso>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(tubo[1]), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"},
      std::vector<std::string>{});
  close(tubo[1]);
  const std::string numero = LerNumeroDaTela(tubo[0]);
  close(tubo[0]);
  if (numero.empty())
    throw std::runtime_error("Xvfb did not start");
  FNome = ":" + numero;
}

TTelaVirtual::~TTelaVirtual() {
  // SIGTERM lets Xvfb shut down by itself and remove its lock and socket. If 10 seconds are not
  // enough, destroying FXvfb kills it.
  FXvfb->Sinalizar(SIGTERM);
  FXvfb->EsperarFim(10s);
}

TResultado TTelaVirtual::Xdotool(const std::vector<std::string>& AArgumentos) const {
  std::vector<std::string> comando = {"timeout", "30", "xdotool"};
  comando.insert(comando.end(), AArgumentos.begin(), AArgumentos.end());
  return Executar(comando, {"DISPLAY=" + FNome});
}

std::string TTelaVirtual::EsperarJanela(const std::string& ALegenda) const {
  // With --sync xdotool waits until a match appears, so the timeout prefix bounds the wait. The
  // first id is taken if several windows match, and the result is empty if none was printed.
  const TResultado achado = Xdotool({"search", "--sync", "--onlyvisible", "--name", ALegenda});
  return achado.Saida.substr(0, achado.Saida.find('\n'));
}

TTamanho TTelaVirtual::Tamanho(const std::string& AJanela) const {
  const TResultado geometria = Xdotool({"getwindowgeometry", AJanela});
  // xdotool prints "  Geometry: 801x477".
  const std::string& saida = geometria.Saida;
  const auto rotulo = saida.find("Geometry: ");
  if (rotulo == std::string::npos)
    return {};
  const char* fim = saida.data() + saida.size();
  TTamanho tamanho{};
  // The 10 skips "Geometry: ". For "801x477" the first parse stops at the x with 801, and the
  // second starts just after it and reads 477.
  auto lido = std::from_chars(saida.data() + rotulo + 10, fim, tamanho.Largura);
  if (lido.ec != std::errc() || lido.ptr == fim || *lido.ptr != 'x')
    return {};
  lido = std::from_chars(lido.ptr + 1, fim, tamanho.Altura);
  return lido.ec == std::errc() ? tamanho : TTamanho{};
}

bool TTelaVirtual::Clicar(const std::string& AJanela, int AX, int AY) const {
  // The coordinates count from the window's own corner. Success means xdotool exited with 0, not
  // that the window reacted.
  return Xdotool({"mousemove", "--window", AJanela, std::to_string(AX), std::to_string(AY),
                  "click", "1"})
             .Status == 0;
}

bool TTelaVirtual::Fotografar(const std::string& AJanela, const std::string& AArquivo) const {
  return Executar({"import", "-window", AJanela, AArquivo}, {"DISPLAY=" + FNome}).Status == 0;
}

} // namespace TestesJanelaReal
