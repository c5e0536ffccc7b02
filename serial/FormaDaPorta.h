#pragma once
// The ports the tool makes itself, as a "PORTAS" entry names them:
// "pty:PATH" (a pseudo-terminal pair, the host's end linked at PATH),
// "tcp://ADDR:PORT" (a host's TCP connection) and "rfc2217://ADDR:PORT"
// (the same, speaking Telnet with the COM-PORT-OPTION). Pure code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Balanca {

enum class TTipoDePortaPropria { Pty, Tcp, Rfc2217 };

struct TFormaDaPorta {
  TTipoDePortaPropria Tipo = TTipoDePortaPropria::Pty;
  std::string Caminho;  // pty: where the link goes, as written
  std::string Endereco; // tcp, rfc2217: numeric IPv4 or IPv6, never empty
  std::uint16_t Porta = 0;
};

// Whether ADispositivo is one of the three forms (by its prefix, so that a
// malformed one still reaches LerFormaDaPorta and its error).
bool EhPortaPropria(std::string_view ADispositivo);

// The form ADispositivo writes, or nullopt when it is malformed: an empty
// path, a port outside 1-65535, an address that is no numeric IPv4 or
// bracketed IPv6 ("[::1]"). An empty address is the loopback one,
// 127.0.0.1: a wider one only when written out.
std::optional<TFormaDaPorta> LerFormaDaPorta(std::string_view ADispositivo);

} // namespace Balanca
