#include "SaidaAssincrona.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace Balanca {

// Shared by the core's thread and the writer, which keeps it alive even
// when the writer outlives the output (stuck at the end of the program).
struct TSaidaAssincrona::TFila {
  std::mutex Trava;
  std::condition_variable Mudou;
  std::deque<std::string> Linhas;
  std::size_t Bytes = 0;
  bool Fim = false;
  bool Terminou = false;
  std::atomic<unsigned long long> Descartadas{0};
  int Descritor = -1;
  bool Fechar = false;
};

namespace {

// The whole line, or as much as the descriptor takes before an error; a
// line cut by an error counts as dropped.
bool EscreverLinha(int ADescritor, const std::string& ALinha) {
  const char* dados = ALinha.data();
  std::size_t resta = ALinha.size();
  while (resta > 0) {
    const ssize_t n = ::write(ADescritor, dados, resta);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    dados += n;
    resta -= static_cast<std::size_t>(n);
  }
  return true;
}

void Escritor(std::shared_ptr<TSaidaAssincrona::TFila> AFila) {
  std::unique_lock trava(AFila->Trava);
  for (;;) {
    AFila->Mudou.wait(trava, [&] { return AFila->Fim || !AFila->Linhas.empty(); });
    if (AFila->Linhas.empty())
      break;
    const std::string linha = std::move(AFila->Linhas.front());
    AFila->Linhas.pop_front();
    AFila->Bytes -= linha.size();
    trava.unlock();
    if (!EscreverLinha(AFila->Descritor, linha))
      ++AFila->Descartadas;
    trava.lock();
  }
  if (AFila->Fechar)
    ::close(AFila->Descritor);
  AFila->Terminou = true;
  AFila->Mudou.notify_all();
}

} // namespace

TSaidaAssincrona::TSaidaAssincrona(int ADescritor, bool AFechar)
    : FFila(std::make_shared<TFila>()) {
  FFila->Descritor = ADescritor;
  FFila->Fechar = AFechar;
  std::thread(Escritor, FFila).detach();
}

TSaidaAssincrona::~TSaidaAssincrona() {
  // Long enough for a healthy reader to take the last lines, short enough
  // that a stuck one does not hold the tool's exit for long.
  constexpr auto PrazoParaEsvaziar = std::chrono::seconds(2);
  std::unique_lock trava(FFila->Trava);
  FFila->Fim = true;
  FFila->Mudou.notify_all();
  FFila->Mudou.wait_for(trava, PrazoParaEsvaziar, [this] { return FFila->Terminou; });
}

void TSaidaAssincrona::Escrever(const std::string& ALinha) {
  // 256 KiB is some 2,500 lines: minutes of a host that asks twice a second
  // while a terminal is paused. Past that the lines are dropped, not kept,
  // so that a reader that never comes back cannot grow the tool without
  // end.
  {
    std::lock_guard trava(FFila->Trava);
    if (FFila->Bytes + ALinha.size() > LimiteDaFila) {
      ++FFila->Descartadas;
      return;
    }
    FFila->Linhas.push_back(ALinha);
    FFila->Bytes += ALinha.size();
  }
  FFila->Mudou.notify_all();
}

unsigned long long TSaidaAssincrona::Descartadas() const {
  return FFila->Descartadas.load();
}

std::unique_ptr<TSaidaDoRegistro> SaidaNoErroPadrao() {
  return std::make_unique<TSaidaAssincrona>(STDERR_FILENO, false);
}

std::unique_ptr<TSaidaDoRegistro> SaidaNoArquivo(const std::string& APath) {
  const int arquivo = ::open(APath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (arquivo < 0)
    throw std::system_error(errno, std::generic_category(), APath);
  return std::make_unique<TSaidaAssincrona>(arquivo, true);
}

} // namespace Balanca
