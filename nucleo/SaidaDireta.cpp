#include "SaidaDireta.h"

namespace Balanca {

TSaidaDireta::~TSaidaDireta() {
  if (FFechar)
    std::fclose(FArquivo);
}

void TSaidaDireta::Escrever(const std::string& ALinha) {
  // Whole lines, so that a reader following the file sees each event.
  if (std::fwrite(ALinha.data(), 1, ALinha.size(), FArquivo) != ALinha.size() ||
      std::fflush(FArquivo) != 0)
    ++FDescartadas;
}

} // namespace Balanca
