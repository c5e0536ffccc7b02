#pragma once
// A virtual display of the test's own (Xvfb) and a user's hand on it
// (xdotool): find a window by its caption, see its size, click, take a
// picture.

#include "Processo.h"

#include <memory>
#include <string>

namespace TestesJanelaReal {

using Balanca::Testes::TProcesso;
using Balanca::Testes::TResultado;

struct TTamanho {
  int Largura = 0;
  int Altura = 0;
};

class TTelaVirtual {
public:
  // Starts Xvfb on the first free display; throws when it does not start.
  TTelaVirtual();
  ~TTelaVirtual();
  TTelaVirtual(const TTelaVirtual&) = delete;
  TTelaVirtual& operator=(const TTelaVirtual&) = delete;

  // ":N", for the DISPLAY of the programs that use it.
  const std::string& Nome() const { return FNome; }

  // The id of the visible window whose caption matches the regular
  // expression ALegenda, once it is mapped; empty when none came in 30 s.
  std::string EsperarJanela(const std::string& ALegenda) const;
  TTamanho Tamanho(const std::string& AJanela) const;
  // A left click at AX, AY in the window's coordinates.
  bool Clicar(const std::string& AJanela, int AX, int AY) const;
  bool Fotografar(const std::string& AJanela, const std::string& AArquivo) const;

private:
  TResultado Xdotool(const std::vector<std::string>& AArgumentos) const;
  std::unique_ptr<TProcesso> FXvfb;
  std::string FNome;
};

} // namespace TestesJanelaReal
