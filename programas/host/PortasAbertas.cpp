/*
 * Finds the line state that belongs to a descriptor by comparing it with the watched ports, and
 * starts a new watch when none matches. An entry stays in FPortas until a sweep finds its watch
 * empty; sweeps run when the map reaches FRevisarCom or when a new watch cannot be made. The
 * Linhas reference handed out points into the map, so it must be used before the next Acompanhar,
 * which may erase that entry.
 */
#include "PortasAbertas.h"

#include "Avisos.h"

#include <algorithm>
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
  // The slot is looked up by the number used at registration, even if that number has since been
  // closed or reused here. Offset 0 is enough because each epoll instance watches a single file.
  kcmp_epoll_slot vaga{static_cast<__u32>(AVigia), static_cast<__u32>(ANumero), 0};
  const pid_t eu = getpid();
  const long resultado = syscall(SYS_kcmp, eu, eu, KCMP_EPOLL_TFD, ADescritor, &vaga);
  if (resultado < 0 && errno == ENOSYS)
    AvisarUmaVez(EAviso::SemKcmp,
                 "o kernel não tem kcmp: duas aberturas do mesmo pseudoterminal partilham DTR "
                 "e RTS, e uma espera (TIOCMIWAIT) não termina quando a porta fecha");
  return resultado;
}

dev_t AparelhoDe(int ADescritor) {
  struct stat estado {};
  return fstat(ADescritor, &estado) == 0 ? estado.st_rdev : 0;
}

} // namespace

TPortasAbertas::~TPortasAbertas() {
  for (const auto& [id, porta] : FPortas)
    close(porta.Vigia);
}

bool TPortasAbertas::Aberta(const TPorta& APorta) const {
  // Any descriptor will do as the other side: only the watched one's
  // presence matters.
  return CompararComVigiado(APorta.Vigia, APorta.Vigia, APorta.Numero) >= 0 || errno == ENOSYS;
}

bool TPortasAbertas::Aberta(std::uint64_t AId) {
  const auto porta = FPortas.find(AId);
  return porta != FPortas.end() && Aberta(porta->second);
}

bool TPortasAbertas::Igual(const TPorta& APorta, int ADescritor, dev_t AAparelho) const {
  // Spares a kcmp call for other devices, and is the whole test where the kernel has no kcmp.
  if (APorta.Aparelho != AAparelho)
    return false;
  const long comparacao = CompararComVigiado(ADescritor, APorta.Vigia, APorta.Numero);
  return comparacao == 0 || (comparacao < 0 && errno == ENOSYS);
}

void TPortasAbertas::EsquecerFechadas() {
  std::erase_if(FPortas, [this](const auto& AEntrada) {
    if (Aberta(AEntrada.second))
      return false;
    close(AEntrada.second.Vigia);
    return true;
  });
  // With 20 ports left the next sweep comes at 40; with 5, at 16.
  FRevisarCom = std::max<std::size_t>(16, 2 * FPortas.size());
}

std::optional<TPortaAcompanhada> TPortasAbertas::Registrar(int ADescritor, dev_t AAparelho) {
  const int vigia = epoll_create1(EPOLL_CLOEXEC);
  if (vigia < 0)
    return std::nullopt;
  epoll_event evento{};
  if (epoll_ctl(vigia, EPOLL_CTL_ADD, ADescritor, &evento) != 0) {
    // close may overwrite the errno that the caller reports.
    const int erro = errno;
    close(vigia);
    errno = erro;
    return std::nullopt;
  }
  // Ids are not reused, so a wait still filed under a forgotten port cannot match a newer one.
  const std::uint64_t id = FProximoId++;
  TPorta& porta = FPortas[id] = {vigia, ADescritor, AAparelho, {TIOCM_DTR | TIOCM_RTS}};
  return TPortaAcompanhada{id, porta.Linhas};
}

std::optional<TPortaAcompanhada> TPortasAbertas::Acompanhar(int ADescritor) {
  if (FPortas.size() >= FRevisarCom)
    EsquecerFechadas();
  const dev_t aparelho = AparelhoDe(ADescritor);
  for (auto& [id, porta] : FPortas)
    if (Igual(porta, ADescritor, aparelho))
      return TPortaAcompanhada{id, porta.Linhas};
  if (auto nova = Registrar(ADescritor, aparelho))
    return nova;
  // The watches of closed ports may be what used our descriptors up.
  EsquecerFechadas();
  return Registrar(ADescritor, aparelho);
}

} // namespace Balanca::Host
