#pragma once
// The port names the user sees and stores, and the device each one leads to.

#include <array>
#include <string>
#include <string_view>

namespace Balanca {

inline constexpr std::string_view SecaoPortas = "PORTAS";

inline constexpr std::array<std::string_view, 10> NomesDasPortas = {
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9", "COM10"};

// The position of AValor among NomesDasPortas, compared without regard to
// case; 0 when it is not there (and always when it is empty).
int IndiceDaPorta(std::string_view AValor);

// Whether AValor names one of NomesDasPortas, without regard to case.
bool EhPortaDaLista(std::string_view AValor);

// The device behind a port name: the "PORTAS" entry of the settings file when
// it has a non-empty one (key compared without regard to case; on POSIX a
// relative path is taken from the settings file's folder, "portas/a" beside
// "/opt/b/balanca.INI" being "/opt/b/portas/a"; on Windows an entry names a
// device, "COM7" or "\\.\CNCA0", and is used as written), else
// /dev/ttyS<n-1> for "COMn" (\\.\COMn on Windows). Read afresh at every
// call. A name that is no "COMn" and has no entry leads nowhere: the empty
// text. Ports the tool makes itself (serial/FormaDaPorta.h): "tcp://" and
// "rfc2217://" entries are used as written; "pty:PATH" has its PATH read
// as any entry's, "pty:portas/a" beside "/opt/b/balanca.INI" being
// "pty:/opt/b/portas/a".
std::string CaminhoDaPorta(const std::string& AArquivoIni, std::string_view ANomePorta);

} // namespace Balanca
