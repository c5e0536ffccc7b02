#pragma once
// Access for this user alone, for what the tool opens to other programs (the
// control channel's named pipe): a security descriptor whose DACL has one
// entry, the user of this process's token, and nobody else.

#include <stdexcept>
#include <vector>

#include <windows.h>

namespace Balanca {

// The token or the descriptor could not be made; the message says why.
class EAcessoWin : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The SID of the user this process runs as, from its token.
std::vector<BYTE> SidDoUsuario();

class TAcessoDoUsuario {
public:
  TAcessoDoUsuario();
  TAcessoDoUsuario(const TAcessoDoUsuario&) = delete;
  TAcessoDoUsuario& operator=(const TAcessoDoUsuario&) = delete;

  // For CreateNamedPipeW and its kind; valid while this object lives.
  SECURITY_ATTRIBUTES* Atributos() { return &FAtributos; }

private:
  std::vector<BYTE> FSid;
  std::vector<BYTE> FAcl;
  SECURITY_DESCRIPTOR FDescritor{};
  SECURITY_ATTRIBUTES FAtributos{};
};

} // namespace Balanca
