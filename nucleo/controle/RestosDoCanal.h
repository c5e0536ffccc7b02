#pragma once
// What a tool killed with SIGKILL leaves in the channel's folder: the lock
// and socket files of its settings file, which nothing else would remove.

#include <string>

namespace Balanca::Controle {

// Removes every "<hash>.lock" of APasta that no live tool holds, with the
// "<hash>.sock" beside it; AProprio, the caller's own lock, is left alone.
// Each pair is removed while its lock is held, so a tool starting on it
// at that moment sees its file gone and takes a new one. Returns how many
// pairs went.
int VarrerRestosDoCanal(const std::string& APasta, const std::string& AProprio);

// Whether ADescritor is still the file at ACaminho: a lock taken on a file
// that its tool (or a sweep) removed meanwhile locks nothing.
bool AindaEstaLa(int ADescritor, const std::string& ACaminho);

} // namespace Balanca::Controle
