/*
 * Turns a device name into a port description by parsing text alone, opening nothing. The prefix
 * chooses the form; the rest becomes either a path or an address and port, which are split,
 * checked separately and then stored together. EhPortaPropria looks only at the prefix, so a name
 * it accepts can still yield nullopt from LerFormaDaPorta.
 */
#include "FormaDaPorta.h"

#include <charconv>

namespace Balanca {

namespace {

constexpr std::string_view PrefixoPty = "pty:";
constexpr std::string_view PrefixoTcp = "tcp://";
constexpr std::string_view PrefixoRfc2217 = "rfc2217://";

bool ComecaCom(std::string_view ATexto, std::string_view APrefixo) {
  // substr clamps its length, so a text shorter than the prefix compares unequal instead of
  // throwing.
  return ATexto.substr(0, APrefixo.size()) == APrefixo;
}

bool EhIpv4(std::string_view AEndereco) {
  int partes = 0;
  while (partes < 4) {
    unsigned valor = 256;
    const auto [fim, erro] =
        std::from_chars(AEndereco.data(), AEndereco.data() + AEndereco.size(), valor);
    const std::size_t usados = static_cast<std::size_t>(fim - AEndereco.data());
    // from_chars takes no sign or space for an unsigned value. The digit count is limited too:
    // "001" passes as 1, while "0001" is refused.
    if (erro != std::errc() || valor > 255 || usados == 0 || usados > 3)
      return false;
    AEndereco.remove_prefix(usados);
    ++partes;
    if (partes < 4) {
      if (AEndereco.empty() || AEndereco.front() != '.')
        return false;
      AEndereco.remove_prefix(1);
    }
  }
  // Text left after the fourth part refuses the address: "1.2.3.4.5" gets here with ".5"
  // remaining.
  return AEndereco.empty();
}

// Hex digits, colons and at most one "::", and an IPv4 tail; the system
// has the last word when it binds.
bool PareceIpv6(std::string_view AEndereco) {
  if (AEndereco.empty() || AEndereco.find(':') == std::string_view::npos)
    return false;
  for (const char c : AEndereco)
    if (!(c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
          (c >= 'A' && c <= 'F')))
      return false;
  return true;
}

std::optional<std::uint16_t> LerPorta(std::string_view ATexto) {
  unsigned valor = 0;
  const auto [fim, erro] = std::from_chars(ATexto.data(), ATexto.data() + ATexto.size(), valor);
  // The parse must reach the end of the text, so "80a" fails although 80 was read from it.
  if (ATexto.empty() || erro != std::errc() || fim != ATexto.data() + ATexto.size() || valor < 1 ||
      valor > 65535)
    return std::nullopt;
  return static_cast<std::uint16_t>(valor);
}

std::optional<TFormaDaPorta> LerEnderecoDeRede(TTipoDePortaPropria ATipo, std::string_view AResto) {
  TFormaDaPorta forma;
  forma.Tipo = ATipo;
  std::string_view endereco;
  std::string_view porta;
  if (!AResto.empty() && AResto.front() == '[') {
    const std::size_t fecha = AResto.find(']');
    // With nothing after the bracket, substr gives an empty text rather than throwing, so "[::1]"
    // is refused for lack of a port.
    if (fecha == std::string_view::npos || AResto.substr(fecha + 1, 1) != ":")
      return std::nullopt;
    // For "[::1]:4000" the bracket closes at index 4: the address is the 3 characters from index
    // 1, the port starts at index 6.
    endereco = AResto.substr(1, fecha - 1);
    porta = AResto.substr(fecha + 2);
    if (!PareceIpv6(endereco))
      return std::nullopt;
  } else {
    // Without brackets the last colon splits, so "::1:4000" leaves "::1" as the address and EhIpv4
    // refuses it.
    const std::size_t doisPontos = AResto.rfind(':');
    if (doisPontos == std::string_view::npos)
      return std::nullopt;
    endereco = AResto.substr(0, doisPontos);
    porta = AResto.substr(doisPontos + 1);
    if (!endereco.empty() && !EhIpv4(endereco))
      return std::nullopt;
  }
  const std::optional<std::uint16_t> numero = LerPorta(porta);
  if (!numero)
    return std::nullopt;
  // Only the form without brackets, such as ":4000", gets here with an empty address.
  forma.Endereco = endereco.empty() ? "127.0.0.1" : std::string(endereco);
  forma.Porta = *numero;
  return forma;
}

} // namespace

bool EhPortaPropria(std::string_view ADispositivo) {
  return ComecaCom(ADispositivo, PrefixoPty) || ComecaCom(ADispositivo, PrefixoTcp) ||
         ComecaCom(ADispositivo, PrefixoRfc2217);
}

std::optional<TFormaDaPorta> LerFormaDaPorta(std::string_view ADispositivo) {
  if (ComecaCom(ADispositivo, PrefixoPty)) {
    const std::string_view caminho = ADispositivo.substr(PrefixoPty.size());
    if (caminho.empty())
      return std::nullopt;
    TFormaDaPorta forma;
    forma.Caminho = std::string(caminho);
    return forma;
  }
  if (ComecaCom(ADispositivo, PrefixoTcp))
    return LerEnderecoDeRede(TTipoDePortaPropria::Tcp, ADispositivo.substr(PrefixoTcp.size()));
  if (ComecaCom(ADispositivo, PrefixoRfc2217))
    return LerEnderecoDeRede(TTipoDePortaPropria::Rfc2217,
                             ADispositivo.substr(PrefixoRfc2217.size()));
  return std::nullopt;
}

} // namespace Balanca
