#include "PortasAbertas.h"

#include <cerrno>

#include <linux/kcmp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Balanca::Host {

namespace {

// <0 with errno when it cannot compare (ENOENT: the watched file is gone);
// 0 when ADescritor is the watched file.
long CompararComVigiado(int ADescritor, int AVigia, int ANumero) {
  kcmp_epoll_slot vaga{static_cast<__u32>(AVigia), static_cast<__u32>(ANumero), 0};
  const pid_t eu = getpid();
  return syscall(SYS_kcmp, eu, eu, KCMP_EPOLL_TFD, ADescritor, &vaga);
}

dev_t AparelhoDe(int ADescritor) {
  struct stat estado {};
  return fstat(ADescritor, &estado) == 0 ? estado.st_rdev : 0;
}

} // namespace

TPortasAbertas::~TPortasAbertas() {
  for (const TPorta& porta : FPortas)
    close(porta.Vigia);
}

bool TPortasAbertas::Aberta(const TPorta& APorta) const {
  // Any descriptor will do as the other side: only the watched one's
  // presence matters.
  return CompararComVigiado(APorta.Vigia, APorta.Vigia, APorta.Numero) >= 0 || errno == ENOSYS;
}

bool TPortasAbertas::Igual(const TPorta& APorta, int ADescritor, dev_t AAparelho) const {
  const long comparacao = CompararComVigiado(ADescritor, APorta.Vigia, APorta.Numero);
  if (comparacao < 0 && errno == ENOSYS)
    return APorta.Aparelho == AAparelho;
  return comparacao == 0;
}

void TPortasAbertas::EsquecerFechadas() {
  for (auto porta = FPortas.begin(); porta != FPortas.end();) {
    if (Aberta(*porta)) {
      ++porta;
    } else {
      close(porta->Vigia);
      porta = FPortas.erase(porta);
    }
  }
}

std::uint64_t TPortasAbertas::Identificar(int ADescritor) {
  EsquecerFechadas();
  const dev_t aparelho = AparelhoDe(ADescritor);
  for (const TPorta& porta : FPortas)
    if (Igual(porta, ADescritor, aparelho))
      return porta.Id;
  TPorta nova{
      FProximoId++, epoll_create1(EPOLL_CLOEXEC), ADescritor, aparelho, {TIOCM_DTR | TIOCM_RTS}};
  epoll_event evento{};
  if (nova.Vigia >= 0)
    epoll_ctl(nova.Vigia, EPOLL_CTL_ADD, ADescritor, &evento);
  FPortas.push_back(nova);
  return nova.Id;
}

TLinhas* TPortasAbertas::Linhas(std::uint64_t AId) {
  for (TPorta& porta : FPortas)
    if (porta.Id == AId)
      return Aberta(porta) ? &porta.Linhas : nullptr;
  return nullptr;
}

bool TPortasAbertas::Aberta(std::uint64_t AId) {
  return Linhas(AId) != nullptr;
}

} // namespace Balanca::Host
