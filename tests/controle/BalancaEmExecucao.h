#pragma once
// The real balanca-virtual, headless, in a folder of its own, reached only
// as a script reaches it: balanca-controle, the log file and the serial line.

#include "Bytes.h"
#include "ParVirtual.h"
#include "PastaDeTeste.h"
#include "Processo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TestesControle {

namespace fs = std::filesystem;
using Balanca::Testes::GravarBytes;
using Balanca::Testes::LerBytes;
using Balanca::Testes::Quadro;

// A fresh folder (mode 0755, so that another user can reach what is in it)
// with a private runtime folder (0700) inside; removed at the end.
class TPastaDeTeste {
public:
  explicit TPastaDeTeste(const std::string& ANome = "controle");
  TPastaDeTeste(const TPastaDeTeste&) = delete;
  TPastaDeTeste& operator=(const TPastaDeTeste&) = delete;
  const fs::path& Caminho() const { return FCaminho; }
  // What XDG_RUNTIME_DIR says for every process of the test.
  fs::path Runtime() const { return FCaminho / "runtime"; }

private:
  Balanca::Testes::TPastaTemporaria FPasta;
  fs::path FCaminho;
};

class TBalancaEmExecucao {
public:
  // Starts AExecutavel with AOpcoes (and --log to a file in APasta) and
  // waits until its control channel answers.
  TBalancaEmExecucao(const TPastaDeTeste& APasta, const std::string& AExecutavel,
                     const std::string& AArquivoIni, std::vector<std::string> AOpcoes);
  // Closes it as a user would (SIGTERM), so that its channel leaves nothing
  // in the user's folder; killed when it does not end in time.
  ~TBalancaEmExecucao();
  TBalancaEmExecucao(const TBalancaEmExecucao&) = delete;
  TBalancaEmExecucao& operator=(const TBalancaEmExecucao&) = delete;

  // balanca-controle --ini <its settings file> AComando...
  Balanca::Testes::TResultado Controlar(const std::vector<std::string>& AComando) const;
  // One name=value field of "estado"; empty when missing.
  std::string Estado(const std::string& ANome) const;

  // What this run has added to the log, which keeps earlier runs' lines.
  std::string Registro() const { return LerBytes(FRegistro).substr(FInicioDoRegistro); }
  bool EsperarNoRegistro(const std::string& ATrecho) const;

  Balanca::Testes::TProcesso& Processo() { return *FProcesso; }
  const fs::path& ArquivoDoRegistro() const { return FRegistro; }

private:
  std::string FArquivoIni;
  fs::path FRegistro;
  std::size_t FInicioDoRegistro = 0;
  std::unique_ptr<Balanca::Testes::TProcesso> FProcesso;
};

// The tool started with --monitorar (and AOpcoesExtras) on a pair whose
// host's end the test holds: COM1 leads to the pair, COM2 to a device that
// is no serial line (/dev/null), COM3 to nothing. Each
// test begins with the port open.
class TBalancaNoPar : public ::testing::Test {
protected:
  explicit TBalancaNoPar(std::vector<std::string> AOpcoesExtras = {},
                         const std::string& APasta = "controle");
  void SetUp() override;

  TPastaDeTeste FPasta;
  Balanca::Testes::TParBloqueante FHost;
  std::string FIni;
  std::unique_ptr<TBalancaEmExecucao> FBalanca;

private:
  std::vector<std::string> FOpcoesExtras;
};

// balanca-controle with the given arguments, as this user.
Balanca::Testes::TResultado Controlar(const std::vector<std::string>& AArgumentos);

// Every process of the test finds the channel through the same runtime
// folder; set for this process, so that its children inherit it.
void UsarRuntime(const fs::path& ARuntime);

} // namespace TestesControle
