#pragma once
// A folder of a test's own under the system's temporary folder.

#include <string>
#include <string_view>

namespace Balanca::Testes {

// A unique folder whose name begins with APrefixo, removed with all it
// holds (permissions restored first) when the object goes.
class TPastaTemporaria {
public:
  explicit TPastaTemporaria(std::string_view APrefixo = "balanca-teste");
  ~TPastaTemporaria();
  TPastaTemporaria(const TPastaTemporaria&) = delete;
  TPastaTemporaria& operator=(const TPastaTemporaria&) = delete;
  const std::string& Caminho() const { return FCaminho; }

private:
  std::string FCaminho;
};

} // namespace Balanca::Testes
