#pragma once
// A log output on a descriptor of its own thread: the core hands a line over
// and goes on, and only the writer waits for a paused terminal (Ctrl+S), a
// pipe nobody reads or a slow disk. POSIX only.

#include "Registro.h"

#include <memory>
#include <string>

namespace Balanca {

class TSaidaAssincrona : public TSaidaDoRegistro {
public:
  // ADescritor is written with plain blocking writes on the writer's
  // thread; it is never made non-blocking, since standard error is shared
  // with the shell. AFechar: closed when the writer ends.
  TSaidaAssincrona(int ADescritor, bool AFechar);
  // Lets the writer finish what is queued, for a short while at most: a
  // writer stuck on a paused terminal must not keep the tool from ending.
  ~TSaidaAssincrona() override;
  TSaidaAssincrona(const TSaidaAssincrona&) = delete;
  TSaidaAssincrona& operator=(const TSaidaAssincrona&) = delete;

  void Escrever(const std::string& ALinha) override;
  unsigned long long Descartadas() const override;

  // What the queue may hold before lines are dropped.
  static constexpr std::size_t LimiteDaFila = 256 * 1024;

  struct TFila;

private:
  std::shared_ptr<TFila> FFila;
};

// Standard error, kept open at the end.
std::unique_ptr<TSaidaDoRegistro> SaidaNoErroPadrao();
// APath opened for appending (created 0644), as a file a user names is
// opened (ArquivoDoUsuario.h): another user's link in a sticky folder is
// refused, and a FIFO no one reads fails at once. Throws std::system_error
// when it cannot be opened.
std::unique_ptr<TSaidaDoRegistro> SaidaNoArquivo(const std::string& APath);

} // namespace Balanca
