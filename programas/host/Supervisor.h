#pragma once
// The launcher's loop: answers the filter's notifications, passes signals on
// to the program, and reaps every process the program leaves behind.

#include "Lancamento.h"

namespace Balanca::Host {

// Runs until the program and every process it started have ended; returns
// the program's exit status (128 + N when signal N ended it). ASinais is a
// signalfd for SIGCHLD and the signals to pass on; we are the subreaper of
// the program's descendants, so their ends come here too.
int Supervisionar(const TFilho& AFilho, int ASinais);

} // namespace Balanca::Host
