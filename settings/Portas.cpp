#include "Portas.h"

#include "DispositivoPadrao.h"
#include "EditorIni.h"
#include "Ini.h"

#include <charconv>

namespace Balanca {

namespace {

// A relative entry reads from the settings file's folder, as the file itself
// never depends on the working directory. Bytes are joined as they are. On
// Windows an entry names a device ("COM7", "\\.\CNCA0"), never a file beside
// the settings, and stays as written.
std::string NoLugarDoIni([[maybe_unused]] const std::string& AArquivoIni,
                         const std::string& ACaminho) {
#ifdef _WIN32
  return ACaminho;
#else
  if (ACaminho.front() == '/')
    return ACaminho;
  const std::size_t barra = AArquivoIni.rfind('/');
  if (barra == std::string::npos)
    return ACaminho; // a settings file named without a folder: the working one
  return AArquivoIni.substr(0, barra + 1) + ACaminho;
#endif
}

// A port the tool makes itself: a network one is an address, as written;
// "pty:PATH" puts its link at PATH, read as any other entry's path.
std::string NoLugarDoIniOuDaRede(const std::string& AArquivoIni, const std::string& AEntrada) {
  static constexpr std::string_view pty = "pty:";
  if (AEntrada.rfind("tcp://", 0) == 0 || AEntrada.rfind("rfc2217://", 0) == 0)
    return AEntrada;
  if (AEntrada.rfind(pty, 0) == 0 && AEntrada.size() > pty.size())
    return std::string(pty) + NoLugarDoIni(AArquivoIni, AEntrada.substr(pty.size()));
  return NoLugarDoIni(AArquivoIni, AEntrada);
}

} // namespace

int IndiceDaPorta(std::string_view AValor) {
  for (std::size_t i = 0; i < NomesDasPortas.size(); ++i)
    if (MesmoNome(AValor, NomesDasPortas[i]))
      return static_cast<int>(i);
  return 0;
}

bool EhPortaDaLista(std::string_view AValor) {
  return MesmoNome(AValor, NomesDasPortas[static_cast<std::size_t>(IndiceDaPorta(AValor))]);
}

std::string CaminhoDaPorta(const std::string& AArquivoIni, std::string_view ANomePorta) {
  std::string escolhido = LerIni(AArquivoIni, SecaoPortas, ANomePorta);
  if (!escolhido.empty())
    return NoLugarDoIniOuDaRede(AArquivoIni, escolhido);

  // "COMn", n from 1 written without leading zeros, leads to the system's
  // n-th serial port.
  if (ANomePorta.size() < 4 || !MesmoNome(ANomePorta.substr(0, 3), "COM"))
    return {};
  std::string_view numero = ANomePorta.substr(3);
  if (numero.front() < '1' || numero.front() > '9')
    return {};
  unsigned n = 0;
  auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
  if (erro != std::errc() || fim != numero.data() + numero.size())
    return {};
  return DispositivoPadraoDaPorta(n);
}

} // namespace Balanca
