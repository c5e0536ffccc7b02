#pragma once
// The seccomp filter that stops the modem-line ioctls, and only them, and
// hands each one to a supervisor through a listener descriptor.

namespace Balanca::Host {

// Installs the filter on the calling thread (after no_new_privs, which an
// unprivileged filter needs) and returns the listener; -1 with errno set when
// the kernel refuses it. Every thread and process started afterwards, and
// every program executed, inherits the filter.
int InstalarFiltroDasLinhas();

} // namespace Balanca::Host
