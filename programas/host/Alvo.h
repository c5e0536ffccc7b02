#pragma once
// The thread whose system call the filter stopped, as the supervisor reaches
// it: its descriptors, its memory, and whether the call still waits for us.
// A thread can die, or be interrupted by a signal, at any moment, and its
// thread id can then be taken by another process: everything here checks
// that the notification is still live after reaching the process, and
// before changing anything in it.

#include <cstddef>
#include <cstdint>

#include <linux/seccomp.h>
#include <sys/types.h>

namespace Balanca::Host {

class TAlvo {
public:
  TAlvo(int AOuvinte, const seccomp_notif& ANotificacao);
  ~TAlvo();
  TAlvo(const TAlvo&) = delete;
  TAlvo& operator=(const TAlvo&) = delete;

  // Whether the call still waits for our answer.
  bool Valido() const;
  // Our own descriptor of the open file behind its ADescritor; -1 when the
  // process is gone or the descriptor is not open.
  int CopiarDescritor(int ADescritor);
  bool Ler(std::uint64_t AEndereco, void* ADestino, std::size_t ATamanho) const;
  bool Escrever(std::uint64_t AEndereco, const void* AOrigem, std::size_t ATamanho) const;

private:
  int FOuvinte;
  std::uint64_t FId;
  pid_t FTid;
  int FPidfd = -1;
};

} // namespace Balanca::Host
