#pragma once
// What the file code shares: failing with the system's error number, and a
// descriptor closed at the end of its scope.

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace Balanca {

// Throws std::system_error carrying AErro.
[[noreturn]] inline void LancarErroDoSistema(int AErro) {
  throw std::system_error(AErro, std::system_category());
}

// Throws std::system_error carrying errno, as the failed call left it.
[[noreturn]] inline void LancarErrnoAtual() {
  LancarErroDoSistema(errno);
}

class TDescritor {
public:
  explicit TDescritor(int AFd = -1) : FFd(AFd) {}
  ~TDescritor() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  TDescritor(TDescritor&& AOutro) noexcept : FFd(AOutro.FFd) { AOutro.FFd = -1; }
  int Fd() const { return FFd; }
  // Hands the descriptor over: it is the caller's to close.
  int Soltar() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }
  // Closes now, reporting the failure (a delayed write error, on NFS).
  void Fechar() {
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
      LancarErrnoAtual();
  }

private:
  int FFd;
};

} // namespace Balanca
