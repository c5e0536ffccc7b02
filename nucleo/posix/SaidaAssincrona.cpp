#include "SaidaAssincrona.h"

#include "ArquivoDoUsuario.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

// How much of ADados went before an error: all of it, or less.
std::size_t EscreverAteErro(int ADescritor, const std::string& ADados) {
  std::size_t escritos = 0;
  while (escritos < ADados.size()) {
    const ssize_t n = ::write(ADescritor, ADados.data() + escritos, ADados.size() - escritos);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    escritos += static_cast<std::size_t>(n);
  }
  return escritos;
}

// The lines of ALote that did not go whole within AEscritos bytes.
unsigned long long LinhasPerdidas(const std::vector<std::string>& ALote, std::size_t AEscritos) {
  unsigned long long perdidas = 0;
  std::size_t fim = 0;
  for (const std::string& linha : ALote) {
    fim += linha.size();
    if (fim > AEscritos)
      ++perdidas;
  }
  return perdidas;
}

// Every line waiting goes in one write: the lines of one request come
// together, and one system call costs less than one per line. The lines
// taken still count against the queue's limit until written, so that a
// stuck reader holds no more than that limit in all. A line cut by an
// error counts as dropped, and so do the lines after it in that write.
void Escritor(std::shared_ptr<TSaidaAssincrona::TFila> AFila) {
  std::unique_lock trava(AFila->Trava);
  std::vector<std::string> lote;
  std::string dados;
  for (;;) {
    AFila->Mudou.wait(trava, [&] { return AFila->Fim || !AFila->Linhas.empty(); });
    if (AFila->Linhas.empty())
      break;
    lote.assign(std::make_move_iterator(AFila->Linhas.begin()),
                std::make_move_iterator(AFila->Linhas.end()));
    AFila->Linhas.clear();
    trava.unlock();
    dados.clear();
    for (const std::string& linha : lote)
      dados += linha;
    AFila->Descartadas += LinhasPerdidas(lote, EscreverAteErro(AFila->Descritor, dados));
    trava.lock();
    AFila->Bytes -= dados.size();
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
  try {
    return std::make_unique<TSaidaAssincrona>(AbrirArquivoDoUsuarioParaAcrescentar(APath), true);
  } catch (const std::system_error& erro) {
    // The system's words for it ("No such device or address") do not say
    // what the user can do about it.
    if (erro.code() == std::errc::no_such_device_or_address)
      throw std::system_error(erro.code(), APath + ": um FIFO sem leitor (abra o leitor antes)");
    throw std::system_error(erro.code(), APath);
  }
}

} // namespace Balanca
