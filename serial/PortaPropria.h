#pragma once
// The ports the tool makes itself (FormaDaPorta.h): each is made at its
// first opening and lives until it is let go (SoltarPortaPropriaFeita) or
// the tool ends, so that the close and reopen before each reply of the tick
// mode never hangs up a host. Behind each
// lies a pseudo-terminal pair whose master is the tool's end: TBlockSerial
// opens a copy of it and works on it as on any terminal. The host's end is
// the slave, linked at the path of "pty:PATH"; for "tcp://" and
// "rfc2217://" a thread of the port's own holds it and carries its bytes
// to and from the one connected host, answering the Telnet side at once.
//
// A link at PATH is replaced only when it is stale: a symbolic link into
// /dev/pts whose pseudo-terminal is gone (what a tool that ended without
// cleaning up leaves). Anything else there (a file, a live pseudo-terminal
// of another program, a link elsewhere) is left, and the opening fails. The
// link is removed when the port is let go or the tool ends in order, if it
// still leads to ours.

#include <string>
#include <vector>

namespace Balanca {

// A descriptor of the tool's end of ADispositivo (a form EhPortaPropria
// accepts), non-blocking, for the caller to close; the port is made at the
// first call. -1 with the system's error number in AErro when it cannot be
// made (EINVAL for a malformed form, EADDRINUSE, EBUSY for a link that is
// not stale, ...).
int AbrirPortaPropria(const std::string& ADispositivo, int& AErro);

// Lets the port made for ADispositivo go, if one was: its thread ends, its
// host is hung up, its link removed. The next opening makes it anew.
void SoltarPortaPropriaFeita(const std::string& ADispositivo);

// The scale's line on ADispositivo, for a network host's line to be
// compared with. The host's end of a pair of the tool's own is the host's
// to set: the scale never reaches across to it.
void GuardarLinhaDaPortaPropria(const std::string& ADispositivo, int ABaud, int ABits,
                                char AParidade, int AStop);

// Lines for "estado" ("rede_host=...\n" ...) about the network port
// ADispositivo, when it has been made; empty otherwise (always on Windows,
// which makes no such ports yet).
#ifdef _WIN32
inline std::string EstadoDaPortaPropria(const std::string&) {
  return {};
}
#else
std::string EstadoDaPortaPropria(const std::string& ADispositivo);
#endif

// What the ports' threads have to say for the log: the descriptor reads
// while something waits, and TirarAvisosDasPortas takes it all.
int DescritorDosAvisosDasPortas();
std::vector<std::string> TirarAvisosDasPortas();

} // namespace Balanca
