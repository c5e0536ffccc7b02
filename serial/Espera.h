#pragma once
// Waiting on a POSIX device with a deadline: the one poll and the one
// write-all that the scale's port, the host's probe and the tests share, on
// the one clock (Relogio.h), so that a deadline, a time-out and a vanished
// peer mean the same everywhere. Every call returns 0 or the system's error
// number.

#include "Relogio.h"

#include <string_view>

namespace Balanca {

// 0 once AEventos is ready on ADescritor; ETIMEDOUT when APrazo comes first;
// EIO when the other end has gone (a pty whose peer closed, an adapter pulled
// out), even with bytes still waiting, so that a vanished peer never looks
// like a quiet one; EBADF for a descriptor that is not open.
int EsperarPor(int ADescritor, short AEventos, TRelogio::time_point APrazo);

// Writes all of ADados to the non-blocking ADescritor, waiting for room up
// to APrazo. Returns the error number: 0, ETIMEDOUT with part of it written,
// EIO, or the reason.
int EscreverTudoOuErrno(int ADescritor, std::string_view ADados, TRelogio::time_point APrazo);

} // namespace Balanca
