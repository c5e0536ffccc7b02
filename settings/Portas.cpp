#include "Portas.h"

#include "DispositivoPadrao.h"
#include "EditorIni.h"
#include "Ini.h"

#include <charconv>

namespace Balanca {

int IndiceDaPorta(std::string_view AValor) {
  for (std::size_t i = 0; i < NomesDasPortas.size(); ++i)
    if (MesmoNome(AValor, NomesDasPortas[i]))
      return static_cast<int>(i);
  return 0;
}

std::string CaminhoDaPorta(const std::string& AArquivoIni, std::string_view ANomePorta) {
  std::string escolhido = LerIni(AArquivoIni, SecaoPortas, ANomePorta);
  if (!escolhido.empty())
    return escolhido;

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
