#pragma once
// The tool's command line, read before any face opens. Paths stay bytes,
// as argv gives them.

#include <stdexcept>
#include <string>
#include <vector>

namespace Balanca {

struct TOpcoes {
  std::string ArquivoIni; // --ini; empty: the one beside the executable
  std::string ArquivoLog; // --log; empty: standard error only
  std::string ArquivoLogJson; // --log-json; empty: none
  bool Monitorar = false; // --monitorar
  bool Ajuda = false;     // --help
  bool Versao = false;    // --version

  bool RespostaImediata = false; // --resposta-imediata
  bool FormatoBrasileiro = false; // --formato-brasileiro
  std::string Nome;              // --nome; shown after the window's caption
  bool SemJanela = false;        // --sem-janela
  std::string Protocolo;         // --protocolo; empty: [CONFIG] Protocolo
  std::string Linha;             // --linha; empty: [CONFIG] Linha
  std::string PastaDoCanal;      // --canal; empty: BALANCA_CANAL, or the user's own
  std::string ArquivoDoCenario;  // --cenario; played once monitoring is on and the port open
  bool TerminarComCenario = false; // --terminar-com-cenario; --sem-janela and --cenario only
};

class EOpcaoInvalida : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// Options as "--ini FILE" or "--ini=FILE". Throws EOpcaoInvalida for an
// unknown option, a missing value, a stray word, an unknown protocol, a
// malformed line, or --terminar-com-cenario without both --sem-janela and
// --cenario.
TOpcoes LerOpcoes(const std::vector<std::string>& AArgumentos);

// The usage text, built from the same table the parser reads.
std::string TextoDeAjuda();

} // namespace Balanca
