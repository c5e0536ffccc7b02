/*
 * Answers each modem-line request from the output bits kept for the port, without touching a
 * device: the set requests change those bits, TIOCMGET combines them with fixed inputs, and a wait
 * is only flagged for the caller to hold. Failures come back as errno values.
 */
#include "LinhasDoModem.h"

#include <cerrno>

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace Balanca::Host {

namespace {

constexpr int SaidasDoHost = TIOCM_DTR | TIOCM_RTS;
// What the scale's side of the cable holds up for as long as it is on.
constexpr int EntradasDaBalanca = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;

TResposta Falha(int AErro) {
  return {false, AErro};
}

TResposta MudarSaidas(unsigned long ARequisicao, std::uint64_t AArgumento, TLinhas& ALinhas,
                      const TAlvo& AAlvo) {
  int pedidas = 0;
  if (!AAlvo.Ler(AArgumento, &pedidas, sizeof pedidas))
    return Falha(EFAULT);
  // Input bits are dropped, so a host cannot alter what the scale holds up. With DTR and RTS up
  // (0x006), TIOCMBIC of RTS (0x004) leaves 0x002, and TIOCMGET then gives 0x162.
  pedidas &= SaidasDoHost;
  if (ARequisicao == TIOCMBIS)
    ALinhas.Saidas |= pedidas;
  else if (ARequisicao == TIOCMBIC)
    ALinhas.Saidas &= ~pedidas;
  else
    ALinhas.Saidas = pedidas;
  return {};
}

TResposta Escrever(std::uint64_t AArgumento, const auto& AValor, const TAlvo& AAlvo) {
  return AAlvo.Escrever(AArgumento, &AValor, sizeof AValor) ? TResposta{} : Falha(EFAULT);
}

} // namespace

TResposta ResponderLinhas(unsigned long ARequisicao, std::uint64_t AArgumento, TLinhas& ALinhas,
                          const TAlvo& AAlvo) {
  switch (ARequisicao) {
  case TIOCMGET:
    return Escrever(AArgumento, ALinhas.Saidas | EntradasDaBalanca, AAlvo);
  case TIOCMBIS:
  case TIOCMBIC:
  case TIOCMSET:
    return MudarSaidas(ARequisicao, AArgumento, ALinhas, AAlvo);
  case TIOCGICOUNT:
    return Escrever(AArgumento, serial_icounter_struct{}, AAlvo);
  case TIOCMIWAIT:
    return {true, 0};
  default:
    return Falha(ENOTTY);
  }
}

} // namespace Balanca::Host
