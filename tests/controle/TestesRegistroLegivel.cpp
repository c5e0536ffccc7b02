// The traffic log is read by terminals and by JSON parsers: whatever bytes
// a user or a file hands the tool, every line of both logs, and of both
// kinds of `trafego`, is valid UTF-8 with no control character, every JSON
// line parses, and a line too long for the log's queue arrives cut, saying
// so, instead of not at all. Checked with the real programs and Python's
// own json module.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::TParBloqueante;
using Balanca::Testes::TProcesso;
using Balanca::Testes::TResultado;

namespace {

// Prints one line per problem and exits 1; exits 0 when every file holds
// only whole lines of valid UTF-8 with no control character but the line
// end, and every line of the files after "--json" parses as one object.
constexpr const char* Conferir = R"(
import json, sys
problemas = []
json_daqui = False
for caminho in sys.argv[1:]:
    if caminho == '--json':
        json_daqui = True
        continue
    dados = open(caminho, 'rb').read()
    try:
        texto = dados.decode('utf-8')
    except UnicodeDecodeError as erro:
        problemas.append(f'{caminho}: not UTF-8: {erro}')
        continue
    if not texto.endswith('\n'):
        problemas.append(f'{caminho}: does not end with a line end')
    for numero, linha in enumerate(texto.split('\n')[:-1], 1):
        controles = [hex(ord(c)) for c in linha if ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f]
        if controles:
            problemas.append(f'{caminho}:{numero}: control characters {controles}: {linha!r}')
        if json_daqui:
            try:
                if not isinstance(json.loads(linha), dict):
                    problemas.append(f'{caminho}:{numero}: not an object')
            except ValueError as erro:
                problemas.append(f'{caminho}:{numero}: {erro}: {linha!r}')
print('\n'.join(problemas))
sys.exit(1 if problemas else 0)
)";

TResultado ConferirArquivos(const std::vector<std::string>& AArquivos) {
  std::vector<std::string> comando = {"/usr/bin/python3", "-c", Conferir};
  comando.insert(comando.end(), AArquivos.begin(), AArquivos.end());
  return Balanca::Testes::Executar(comando);
}

class RegistroLegivel : public ::testing::Test {
protected:
  void SetUp() override {
    FIni = (FPasta.Caminho() / "balanca-virtual.INI").string();
    FJson = (FPasta.Caminho() / "trafego.jsonl").string();
  }

  void Iniciar(const std::string& AConfig) {
    GravarBytes(FIni, AConfig);
    FBalanca = std::make_unique<TBalancaEmExecucao>(
        FPasta, BALANCA_VIRTUAL_EXECUTAVEL, FIni,
        std::vector<std::string>{"--sem-janela", "--ini", FIni, "--log-json", FJson});
  }

  // `trafego` (or `trafego --json`) from now until the tool ends.
  std::unique_ptr<TProcesso> Seguir(bool AJson) {
    std::vector<std::string> comando = {BALANCA_CONTROLE_EXECUTAVEL, "--ini", FIni, "trafego"};
    if (AJson)
      comando.push_back("--json");
    auto seguidor = std::make_unique<TProcesso>(comando, std::vector<std::string>{}, true);
    EXPECT_TRUE(FBalanca->EsperarNoRegistro(AJson ? "comando de controle: trafego --json\n"
                                                  : "comando de controle: trafego\n"))
        << FBalanca->Registro();
    return seguidor;
  }

  // Ends the tool as a user does, and with it every follower.
  void Encerrar() {
    FBalanca->Processo().Sinalizar(SIGTERM);
    ASSERT_TRUE(FBalanca->Processo().EsperarFim(60s).has_value());
  }

  std::string Arquivo(const std::string& ANome, const std::string& ABytes) {
    const std::string caminho = (FPasta.Caminho() / ANome).string();
    GravarBytes(caminho, ABytes);
    return caminho;
  }

  TPastaDeTeste FPasta{"registro-legivel"};
  TParBloqueante FHost;
  std::string FIni, FJson;
  std::unique_ptr<TBalancaEmExecucao> FBalanca;
};

TEST_F(RegistroLegivel, EntradaHostilSaiEscapadaEmTodasAsFormasDoRegistro) {
  // A settings value the tool refuses at start, with a terminal's escape.
  Iniciar("[CONFIG]\nPortaComunicacao=COM1\nLinha=\x1b[31m9600\n[PORTAS]\nCOM1=" +
          FHost.CaminhoDoDispositivo() + "\n");
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("porta aberta: COM1")) << FBalanca->Registro();
  auto texto = Seguir(false);
  auto json = Seguir(true);

  struct Caso {
    std::vector<std::string> comando;
    std::string recusa; // as the refusal quotes the input
  } casos[] = {
      {{"falha", "silencio", "\xff"}, R"("silencio \xFF")"},
      {{"falha", "atraso", "\xc3\x28"}, R"("atraso \xC3(")"},
      {{"protocolo", "\xfe"}, R"("\xFE")"},
      // A scenario's refusal names the line and why, and quotes nothing of
      // the file (it could be another's file).
      {{"cenario", Arquivo("primeira.txt", "\xff\x1b[31m peso 1\n")},
       "linha 1: tempo inválido (esperados milissegundos, ou pN para o N-ésimo pedido)"},
      {{"cenario", Arquivo("segunda.txt", "0 peso 1\n10 \x1b]0;titulo\x07\n")},
       "linha 2: comando desconhecido"},
      {{"peso", "\x1b[31m\x07\x08"}, R"("\x1B[31m\x07\x08")"},
      {{"preco", "\xc2\x9b"
                 "1"},
       R"("\xC2\x9B1")"},
      {{"estabilizar", "1", "\x1b"}, R"("\x1B")"},
  };
  for (const Caso& caso : casos) {
    const TResultado fim = FBalanca->Controlar(caso.comando);
    EXPECT_EQ(fim.Status, 1) << caso.recusa << ": " << fim.Erros;
    EXPECT_NE(fim.Erros.find(caso.recusa), std::string::npos) << fim.Erros;
    EXPECT_NE(FBalanca->Estado("ultimo_erro").find(caso.recusa), std::string::npos) << caso.recusa;
  }
  // And one that the tool takes: the line is logged as it came.
  ASSERT_EQ(FBalanca->Controlar({"peso", "1,5"}).Status, 0);
  ASSERT_TRUE(FHost.Escrever("\x05"));
  EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro("01500"));
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("enviado 02 30 31 35 30 30 03")) << FBalanca->Registro();
  Encerrar();

  const std::string doTexto = Arquivo("seguidor.log", texto->Aguardar(30s).Saida);
  const std::string doJson = Arquivo("seguidor.jsonl", json->Aguardar(30s).Saida);
  const TResultado conferido =
      ConferirArquivos({FBalanca->ArquivoDoRegistro().string(), doTexto, "--json", FJson, doJson});
  EXPECT_EQ(conferido.Status, 0) << conferido.Saida << conferido.Erros;
  // What was refused is in every form, escaped.
  for (const std::string& arquivo : {FBalanca->ArquivoDoRegistro().string(), doTexto})
    EXPECT_NE(LerBytes(arquivo).find(R"("silencio \xFF")"), std::string::npos) << arquivo;
  for (const std::string& arquivo : {FJson, doJson})
    EXPECT_NE(LerBytes(arquivo).find(R"(\"silencio \\xFF\")"), std::string::npos) << arquivo;
  EXPECT_NE(LerBytes(FJson).find(R"(\\x1B[31m9600)"), std::string::npos) << LerBytes(FJson);
}

// No command line is that long, but a settings file can name a device by
// a path of any length, and the port's error quotes it.
TEST_F(RegistroLegivel, LinhaMaiorQueAFilaChegaCortadaEDizQuanto) {
  const std::string dispositivo = "/" + std::string(300 * 1024, 'd');
  Iniciar("[CONFIG]\nPortaComunicacao=COM1\n[PORTAS]\nCOM1=" + dispositivo + "\n");
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("bytes cortados)")) << FBalanca->Registro().size();
  Encerrar();

  struct Caso {
    std::string arquivo, tipo, fim; // the error's line, and how it ends
  } casos[] = {{FBalanca->ArquivoDoRegistro().string(), " erro: ", " bytes cortados)"},
               {FJson, "\"tipo\":\"erro\"", " bytes cortados)\","}};
  for (const Caso& caso : casos) {
    std::istringstream linhas(LerBytes(caso.arquivo));
    int achadas = 0;
    for (std::string linha; std::getline(linhas, linha);) {
      const auto fim = linha.find(caso.fim);
      const auto numero = linha.rfind("... (", fim);
      if (linha.find(caso.tipo) == std::string::npos || fim == std::string::npos ||
          numero == std::string::npos)
        continue;
      ++achadas;
      // What is left out is most of the path, and what is kept is a piece
      // a person can still read: the start of the message, then the path.
      EXPECT_NE(linha.find(std::string(1000, 'd') + "... ("), std::string::npos) << caso.arquivo;
      EXPECT_GT(std::stoul(linha.substr(numero + 5)), dispositivo.size() / 2) << caso.arquivo;
      EXPECT_LT(linha.size(), dispositivo.size() / 2) << caso.arquivo;
    }
    EXPECT_EQ(achadas, 1) << caso.arquivo;
  }
  const TResultado conferido =
      ConferirArquivos({FBalanca->ArquivoDoRegistro().string(), "--json", FJson});
  EXPECT_EQ(conferido.Status, 0) << conferido.Saida << conferido.Erros;
}

} // namespace
