/*
 * Checks size, parity, speed and stop bits before touching the termios, so a value refused there
 * leaves it unchanged. It then starts from a raw base and adds each setting as flags. Nothing is
 * applied to a device here.
 */
#include "LinhaSerial.h"

#include "ParametrosDaLinha.h"

namespace Balanca {

namespace {

bool TamanhoDoCaractere(int ABits, tcflag_t& ATamanho) {
  static constexpr tcflag_t tamanhos[] = {CS5, CS6, CS7, CS8};
  if (ABits < 5 || ABits > 8)
    return false;
  // Sizes 5 to 8 become indexes 0 to 3, so 7 picks CS7.
  ATamanho = tamanhos[ABits - 5];
  return true;
}

} // namespace

bool MontarLinha(termios& ALinha, int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
                 bool AHardflow) {
  const std::optional<speed_t> velocidade = CodigoDaVelocidade(ABaud);
  const std::optional<TParidade> paridade = LerParidade(AParidade);
  tcflag_t tamanho{};
  if (!velocidade || !paridade || !TamanhoDoCaractere(ABits, tamanho))
    return false;
  if (AStop != 0 && AStop != 2)
    return false;
  cfmakeraw(&ALinha);
  if (cfsetispeed(&ALinha, *velocidade) != 0 || cfsetospeed(&ALinha, *velocidade) != 0)
    return false;
  // cfmakeraw leaves CSTOPB and CRTSCTS alone, so without this clearing, old values in ALinha
  // would survive.
  ALinha.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  ALinha.c_cflag |= tamanho | CREAD | CLOCAL;
  ALinha.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  if (*paridade != TParidade::Nenhuma) {
    ALinha.c_cflag |= PARENB;
    ALinha.c_iflag |= INPCK;
  }
  if (*paridade == TParidade::Impar)
    ALinha.c_cflag |= PARODD;
  if (AStop == 2)
    ALinha.c_cflag |= CSTOPB;
  if (ASoftflow)
    ALinha.c_iflag |= IXON | IXOFF;
  if (AHardflow)
    ALinha.c_cflag |= CRTSCTS;
  // Reads never wait inside the driver: every wait is a poll with a deadline.
  ALinha.c_cc[VMIN] = 0;
  ALinha.c_cc[VTIME] = 0;
  return true;
}

} // namespace Balanca
