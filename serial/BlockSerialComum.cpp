// What both systems' devices share: the bookkeeping of a failure, and its
// text in the system's own words.

#include "BlockSerial.h"

#ifdef _WIN32
#include "TextoWin.h"

#include <windows.h>
#else
#include <cerrno>
#include <system_error>

#include <termios.h> // the line found at opening, which the device keeps

#include "PortaPropria.h"
#endif

namespace Balanca {

namespace {

// The code of an operation on a device that is not open.
#ifdef _WIN32
constexpr int CodigoPortaFechada = ERROR_INVALID_HANDLE;
#else
constexpr int CodigoPortaFechada = EBADF;
#endif

std::string TextoDoSistema(int ACodigo) {
#ifdef _WIN32
  return TextoDoErroDoSistema(static_cast<unsigned long>(ACodigo));
#else
  return std::generic_category().message(ACodigo);
#endif
}

// The system's words for ACodigo followed by the device in parentheses:
// "No such file or directory (/dev/ttyS4)". Without a device, the words alone.
std::string DescricaoDoErro(int ACodigo, const std::string& ADispositivo) {
  std::string descricao = TextoDoSistema(ACodigo);
  if (!ADispositivo.empty())
    descricao += " (" + ADispositivo + ")";
  return descricao;
}

} // namespace

TBlockSerial::TBlockSerial() = default;

TBlockSerial::~TBlockSerial() {
  CloseSocket();
}

void TBlockSerial::LimparErro() {
  FLastError = 0;
  FLastErrorDesc.clear();
}

bool TBlockSerial::Falhar(int ACodigo) {
  FLastError = ACodigo;
  FLastErrorDesc = DescricaoDoErro(ACodigo, FDevice);
  if (FRaiseExcept)
    throw ESynaSerError(FLastError, FLastErrorDesc);
  return false;
}

void TBlockSerial::SoltarPortaPropria() {
  CloseSocket();
#ifndef _WIN32
  SoltarPortaPropriaFeita(FDevice);
#endif
}

bool TBlockSerial::ExigirAberto() {
  return InstanceActive() || Falhar(CodigoPortaFechada);
}

} // namespace Balanca
