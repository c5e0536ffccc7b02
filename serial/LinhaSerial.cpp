#include "LinhaSerial.h"

namespace Balanca {

namespace {

bool VelocidadeDoTermios(int ABaud, speed_t& AVelocidade) {
  static constexpr struct {
    int baud;
    speed_t velocidade;
  } tabela[] = {
      {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
      {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
  };
  for (const auto& linha : tabela)
    if (linha.baud == ABaud) {
      AVelocidade = linha.velocidade;
      return true;
    }
  return false;
}

bool TamanhoDoCaractere(int ABits, tcflag_t& ATamanho) {
  static constexpr tcflag_t tamanhos[] = {CS5, CS6, CS7, CS8};
  if (ABits < 5 || ABits > 8)
    return false;
  ATamanho = tamanhos[ABits - 5];
  return true;
}

} // namespace

bool MontarLinha(termios& ALinha, int ABaud, int ABits, char AParidade, int AStop, bool ASoftflow,
                 bool AHardflow) {
  speed_t velocidade{};
  tcflag_t tamanho{};
  if (!VelocidadeDoTermios(ABaud, velocidade) || !TamanhoDoCaractere(ABits, tamanho))
    return false;
  if (AStop != 0 && AStop != 2)
    return false;
  cfmakeraw(&ALinha);
  if (cfsetispeed(&ALinha, velocidade) != 0 || cfsetospeed(&ALinha, velocidade) != 0)
    return false;
  ALinha.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  ALinha.c_cflag |= tamanho | CREAD | CLOCAL;
  ALinha.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
  switch (AParidade) {
  case 'N':
  case 'n':
    break;
  case 'E':
  case 'e':
    ALinha.c_cflag |= PARENB;
    ALinha.c_iflag |= INPCK;
    break;
  case 'O':
  case 'o':
    ALinha.c_cflag |= PARENB | PARODD;
    ALinha.c_iflag |= INPCK;
    break;
  default:
    return false;
  }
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
