#pragma once
// A log output that writes each line at once on a C stream: for Windows,
// whose build has no threads for a writer of its own.

#include "Registro.h"

#include <cstdio>

namespace Balanca {

class TSaidaDireta : public TSaidaDoRegistro {
public:
  // AFechar: closed with the output.
  TSaidaDireta(std::FILE* AArquivo, bool AFechar) : FArquivo(AArquivo), FFechar(AFechar) {}
  ~TSaidaDireta() override;
  TSaidaDireta(const TSaidaDireta&) = delete;
  TSaidaDireta& operator=(const TSaidaDireta&) = delete;

  void Escrever(const std::string& ALinha) override;
  unsigned long long Descartadas() const override { return FDescartadas; }

private:
  std::FILE* FArquivo;
  bool FFechar;
  unsigned long long FDescartadas = 0;
};

} // namespace Balanca
