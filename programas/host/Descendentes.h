#pragma once
// The processes the host program left running, as the launcher (their
// subreaper) finds them.

namespace Balanca::Host {

// Sends ASinal to every process below this one: our children (the program's
// orphans are reparented to us) and theirs, in turn. Found through
// /proc/PID/task/TID/children; without /proc nobody is found.
void SinalizarDescendentes(int ASinal);

} // namespace Balanca::Host
