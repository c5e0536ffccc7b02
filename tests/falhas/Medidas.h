#pragma once
// What the process itself costs, read from the system: to see that nothing
// spins, leaks or piles up while the tool is put through a fault.

#include <cstddef>

// CPU time used by this process so far (user and system), in seconds.
double TempoDeCpu();

// Resident memory of this process (VmRSS), in KiB; -1 when unreadable.
long MemoriaResidenteKiB();

// Open file descriptors of this process.
int DescritoresAbertos();

// How much memory a run may gain without counting as growth. AddressSanitizer
// keeps freed blocks in quarantine (up to 256 MiB) to catch late uses, so
// there the resident size grows with every allocation; its leak checker
// covers what this bound would catch.
long FolgaDeMemoriaKiB(long ANormal);
