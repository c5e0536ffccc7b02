// The tool as a test pipeline drives it: started headless with --monitorar,
// commanded only through balanca-controle, heard through a pseudo-terminal.

#include "BalancaEmExecucao.h"
#include "ParVirtual.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

using namespace TestesControle;
using namespace std::chrono_literals;
using Balanca::Testes::EsperarAte;
using Balanca::Testes::TParBloqueante;

namespace {

// Tests that drive one running tool with the fixture's default setup: commands go through
// FBalanca, and the bytes are seen from the host's side through FHost.
class ControleDaBalanca : public TBalancaNoPar {
protected:
  // The host's request and the whole frame it reads back.
  std::string Pedir() {
    // 0x05 is ENQ, the byte by which a host asks for the weight.
    EXPECT_TRUE(FHost.Escrever("\x05"));
    // Seven bytes are one frame: 0x02, five payload characters, 0x03. Nothing past the seventh is
    // taken, so a frame the tool sent unasked must be read before calling this, or it is returned
    // here as if it were the reply.
    return FHost.LerAte(size_t{7});
  }
};

// Comma and dot are both taken as the decimal mark, and missing decimals are filled in. The
// payload is the weight in grams, padded to five digits: 0,5 reads back as 0,500 and goes out as
// 00500.
TEST_F(ControleDaBalanca, PesoEscolhidoVaiNaRespostaAoPedido) {
  struct Caso {
    std::string peso, leitura, payload;
  } casos[] = {
      {"7,318", "7,318", "07318"}, {"7.318", "7,318", "07318"},   {"0,5", "0,500", "00500"},
      {"12", "12,000", "12000"},   {"99,999", "99,999", "99999"}, {"0", "0,000", "00000"},
  };
  for (const auto& caso : casos) {
    const Balanca::Testes::TResultado fim = FBalanca->Controlar({"peso", caso.peso});
    EXPECT_EQ(fim.Status, 0) << caso.peso << ": " << fim.Erros;
    // The whole output is compared, so a successful peso prints this one line and nothing more.
    EXPECT_EQ(fim.Saida, "leitura=" + caso.leitura + "\n");
    EXPECT_EQ(Pedir(), Quadro(caso.payload)) << caso.peso;
  }
}

// The bytes are spelled out here instead of built with Quadro, so a mistake in that helper cannot
// hide a wrong frame: 30 37 33 31 38 are the digits 07318 between 02 and 03.
TEST_F(ControleDaBalanca, OPedidoDoTesteDaPipelineRecebeOsBytesExatos) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "7,318"}).Status, 0);
  EXPECT_EQ(Pedir(), std::string("\x02\x30\x37\x33\x31\x38\x03"));
  EXPECT_TRUE(FBalanca->EsperarNoRegistro(
      "enviado 02 30 37 33 31 38 03 | peso 7,318 kg | causa: pedido de peso"))
      << FBalanca->Registro();
}

// A simulation does two things: it sends its status frame at once, with no request from the host,
// and it leaves the scale in that state for later requests.
TEST_F(ControleDaBalanca, SimulacoesSaemNaHoraEValemParaOProximoPedido) {
  struct Caso {
    std::string comando, payload;
  } casos[] = {{"sobrepeso", "SSSSS"}, {"instavel", "IIIII"}, {"negativo", "NNNNN"}};
  for (const auto& caso : casos) {
    const Balanca::Testes::TResultado fim = FBalanca->Controlar({caso.comando});
    EXPECT_EQ(fim.Status, 0) << caso.comando << ": " << fim.Erros;
    // This read takes the unasked frame off the line before Pedir asks. Without it Pedir would
    // return this frame, and the replies would be one behind from then on.
    EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro(caso.payload)) << "sent at once: " << caso.comando;
    EXPECT_EQ(Pedir(), Quadro(caso.payload)) << "next request: " << caso.comando;
  }
  EXPECT_TRUE(
      FBalanca->EsperarNoRegistro("sobrepeso | causa: simulação (comando de controle sobrepeso)"))
      << FBalanca->Registro();
}

// enviar sends the current weight with no ENQ, so the frame is read directly. The weight from
// gerar is not known beforehand, so the expected payload is worked out from what the command
// printed.
TEST_F(ControleDaBalanca, EnviarEGerarPassamPelosMesmosBotoes) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "3,5"}).Status, 0);
  EXPECT_EQ(FBalanca->Controlar({"enviar"}).Status, 0);
  EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro("03500"));
  const Balanca::Testes::TResultado gerado = FBalanca->Controlar({"gerar"});
  ASSERT_EQ(gerado.Status, 0) << gerado.Erros;
  // The cut below relies on this prefix: it drops the eight characters of leitura= and the final
  // newline. From leitura=3,500 and its newline, 14 characters, it keeps five: 3,500.
  ASSERT_TRUE(gerado.Saida.starts_with("leitura=")) << gerado.Saida;
  // The generated weight is what the next request gets.
  const std::string leitura = gerado.Saida.substr(8, gerado.Saida.size() - 9);
  const auto virgula = leitura.find(',');
  ASSERT_NE(virgula, std::string::npos) << leitura;
  // Taking out the comma turns kilograms with three decimals into grams: 3,500 becomes 3500.
  std::string gramas = leitura.substr(0, virgula) + leitura.substr(virgula + 1);
  // Zeros in front bring the grams to five digits, so 3500 gets one and becomes 03500. The min
  // keeps the unsigned subtraction from wrapping when the text is already longer than five
  // characters.
  gramas.insert(0, 5 - std::min<std::size_t>(gramas.size(), 5), '0');
  EXPECT_EQ(Pedir(), Quadro(gramas));
}

// The traffic is set up for known counts: two answered requests with one ignored chunk between
// them.
TEST_F(ControleDaBalanca, EstadoMostraLeituraPortaMonitoracaoEContadores) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "7,318"}).Status, 0);
  ASSERT_EQ(Pedir(), Quadro("07318"));
  // 41 42 holds no ENQ, so it must be logged as ignored and get no reply.
  ASSERT_TRUE(FHost.Escrever("AB"));
  // The log is awaited before the next request goes out. Otherwise the ENQ could be read together
  // with AB, and the counts checked below would no longer be certain.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("recebido 41 42 | ignorado")) << FBalanca->Registro();
  ASSERT_EQ(Pedir(), Quadro("07318"));

  const Balanca::Testes::TResultado estado = FBalanca->Controlar({"estado"});
  EXPECT_EQ(estado.Status, 0) << estado.Erros;
  const std::vector<std::string> linhas = {
      "leitura=7,318",       "payload=07318",
      "porta=COM1",          "dispositivo=" + FHost.CaminhoDoDispositivo(),
      "monitoracao=ligada",  "pedidos_respondidos=2",
      "pedacos_ignorados=1", "ultimo_erro="};
  // The newlines around each field make it match a whole line: porta=COM1 does not match
  // porta=COM10, nor the tail of a longer name. The newline put before the output lets the first
  // line match too.
  for (const std::string& linha : linhas)
    EXPECT_NE(("\n" + estado.Saida).find("\n" + linha + "\n"), std::string::npos)
        << linha << " in:\n"
        << estado.Saida;

  // Monitoring goes off and on again without losing the weight: the request at the end still gets
  // 07318.
  EXPECT_EQ(FBalanca->Controlar({"monitorar", "desliga"}).Status, 0);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "desligada");
  EXPECT_EQ(FBalanca->Controlar({"monitorar", "liga"}).Status, 0);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "ligada");
  EXPECT_EQ(Pedir(), Quadro("07318"));
}

// "estado --json" as a program reads it: one object, the same fields, counts
// as numbers and yes/no as booleans.
TEST_F(ControleDaBalanca, EstadoJsonEUmObjetoComOsMesmosCampos) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "7,318"}).Status, 0);
  ASSERT_EQ(Pedir(), Quadro("07318"));
  // The text form supplies the list of names the object must have, so a field added to the text
  // but not to the JSON fails here. Extra keys in the object are accepted.
  const Balanca::Testes::TResultado texto = FBalanca->Controlar({"estado"});
  const Balanca::Testes::TResultado json = FBalanca->Controlar({"estado", "--json"});
  ASSERT_EQ(json.Status, 0) << json.Erros;
  // Python's own parser judges the JSON. The object is argv[1] and the text argv[2]; a parse error
  // or a failed assert ends the script with a non-zero status, and its message appears in Erros.
  const Balanca::Testes::TResultado analise = Balanca::Testes::Executar(
      {"/usr/bin/python3", "-c",
       "import json, sys\n"
       "objeto = json.loads(sys.argv[1])\n"
       "campos = [l.split('=', 1)[0] for l in sys.argv[2].splitlines()]\n"
       "faltam = [c for c in campos if c not in objeto]\n"
       "assert not faltam, faltam\n"
       "assert objeto['pedidos_respondidos'] == 1, objeto\n"
       "assert objeto['porta_aberta'] is True, objeto\n"
       "assert objeto['leitura'] == '7,318' and objeto['payload'] == '07318', objeto\n"
       "assert isinstance(objeto['falhas'], dict) and isinstance(objeto['preco'], int), objeto\n"
       "assert objeto['ultimo_erro'] is None, objeto\n",
       json.Saida, texto.Saida});
  EXPECT_EQ(analise.Status, 0) << analise.Erros << json.Saida;

  // A status code has no total: no total= line, and null in the object.
  ASSERT_EQ(FBalanca->Controlar({"sobrepeso"}).Status, 0);
  // The status code is read in both forms from the same state, as no command between the two
  // changes the weight.
  const std::string semTotal = FBalanca->Controlar({"estado"}).Saida;
  EXPECT_EQ(("\n" + semTotal).find("\ntotal="), std::string::npos) << semTotal;
  EXPECT_NE(FBalanca->Controlar({"estado", "--json"}).Saida.find("\"total\":null"), std::string::npos);
}

// The weight set first is not the starting one, so the checks at the end tell a refusal that left
// it alone from one that reset it.
TEST_F(ControleDaBalanca, PesoRecusadoDizPorQueENaoMudaNada) {
  ASSERT_EQ(FBalanca->Controlar({"peso", "2,5"}).Status, 0);
  // Some cases break two rules and fix which is named: 99,9991 is above the maximum but is refused
  // for its decimals. 000100,000 shows that leading zeros do not hide the size, and
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds, so a wrapped
  // value cannot pass as a small weight.
  struct Caso {
    std::string peso, trecho;
  } casos[] = {
      {"abc", "peso inválido"},
      {"7,3a", "peso inválido"},
      {"1,2,3", "peso inválido"},
      {"7,", "peso inválido"},
      {",5", "peso inválido"},
      {"1e3", "peso inválido"},
      {"1.000,5", "peso inválido"},
      {" 7", "peso inválido"},
      {"-1", "peso negativo recusado"},
      {"-0,001", "peso negativo recusado"},
      {"1,2345", "três casas decimais"},
      {"100", "máximo 99,999 kg"},
      {"99,9991", "três casas decimais"},
      {"000100,000", "máximo 99,999 kg"},
      {"18446744073709551616", "máximo 99,999 kg"},
  };
  for (const auto& caso : casos) {
    const Balanca::Testes::TResultado fim = FBalanca->Controlar({"peso", caso.peso});
    EXPECT_EQ(fim.Status, 1) << caso.peso;
    EXPECT_NE(fim.Erros.find(caso.trecho), std::string::npos) << caso.peso << ": " << fim.Erros;
    EXPECT_EQ(fim.Saida, "") << caso.peso;
  }
  EXPECT_EQ(FBalanca->Estado("leitura"), "2,500");
  EXPECT_EQ(Pedir(), Quadro("02500"));
}

TEST_F(ControleDaBalanca, ErroDaPortaVoltaAoClienteEFicaNoEstadoENoRegistro) {
  // With monitoring on, the next tick would meet the same port and halt
  // with the window's own dialog; here only the commands meet it.
  ASSERT_EQ(FBalanca->Controlar({"monitorar", "desliga"}).Status, 0);
  // Choosing a port succeeds even when its device is missing; the error comes with the first
  // command that has to use the port.
  const Balanca::Testes::TResultado porta = FBalanca->Controlar({"porta", "COM3"});
  ASSERT_EQ(porta.Status, 0) << porta.Erros;
  EXPECT_EQ(FBalanca->Estado("dispositivo"), (FPasta.Caminho() / "nada").string());

  const Balanca::Testes::TResultado enviar = FBalanca->Controlar({"enviar"});
  EXPECT_EQ(enviar.Status, 1);
  const std::string ausente = (FPasta.Caminho() / "nada").string();
  EXPECT_NE(enviar.Erros.find(ausente), std::string::npos) << enviar.Erros;
  // The first line of the client's error output is the message compared with the state and the
  // log.
  std::string mensagem = enviar.Erros.substr(0, enviar.Erros.find('\n'));
  // The default error box adds a full stop; the log keeps the raw message.
  if (mensagem.ends_with("."))
    mensagem.pop_back();
  EXPECT_EQ(FBalanca->Estado("ultimo_erro"), mensagem);
  EXPECT_FALSE(FBalanca->Estado("ultimo_erro_em").empty());
  EXPECT_TRUE(FBalanca->EsperarNoRegistro("erro: " + mensagem)) << FBalanca->Registro();

  // Switching monitoring on tells at once that the port does not open.
  const Balanca::Testes::TResultado monitorar = FBalanca->Controlar({"monitorar", "liga"});
  // A failed start is kept apart from a plain switch-off: the state reads parada por erro, not
  // desligada.
  EXPECT_EQ(monitorar.Status, 1);
  EXPECT_NE(monitorar.Erros.find(ausente), std::string::npos) << monitorar.Erros;
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "parada por erro");

  // The working port goes back first, since switching monitoring on tries the chosen port and
  // would fail on COM3 again.
  EXPECT_EQ(FBalanca->Controlar({"porta", "COM1"}).Status, 0);
  EXPECT_EQ(FBalanca->Controlar({"monitorar", "liga"}).Status, 0);
  EXPECT_EQ(FBalanca->Estado("monitoracao"), "ligada");
  EXPECT_EQ(Pedir(), Quadro("01000"));
  // A command's error came back to its client; the window showed none.
  EXPECT_EQ(FBalanca->Registro().find("erro mostrado na janela"), std::string::npos)
      << FBalanca->Registro();
}

// COM0 and COM11 lie just outside the accepted numbers, and COM1x starts with a valid name, so
// matching a prefix is not enough. A refusal keeps the current port, while lower case is accepted
// and reported as COM3.
TEST_F(ControleDaBalanca, PortaDesconhecidaERecusada) {
  for (const std::string porta : {"COM11", "COM0", "USB0", "COM1x"}) {
    const Balanca::Testes::TResultado fim = FBalanca->Controlar({"porta", porta});
    EXPECT_EQ(fim.Status, 1) << porta;
    EXPECT_NE(fim.Erros.find("porta desconhecida"), std::string::npos) << fim.Erros;
  }
  EXPECT_EQ(FBalanca->Estado("porta"), "COM1");
  EXPECT_EQ(FBalanca->Controlar({"porta", "com3"}).Saida, "porta=COM3\n");
}

TEST_F(ControleDaBalanca, TrafegoSegueORegistroAteSerInterrompido) {
  const fs::path seguido = FPasta.Caminho() / "seguido.txt";
  // The shell is there for the redirection. Its exec puts balanca-controle in the same process, so
  // the SIGINT sent later reaches the follower itself and not a shell waiting for it.
  Balanca::Testes::TProcesso seguidor({"sh", "-c", "exec \"$0\" --ini \"$1\" trafego >\"$2\"",
                                        BALANCA_CONTROLE_EXECUTAVEL, FIni, seguido.string()},
                                       {});
  // The tool must have taken the follower on before there is traffic, or the lines checked below
  // could be logged too early for it.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("comando de controle: trafego"));
  ASSERT_EQ(FBalanca->Controlar({"peso", "1,234"}).Status, 0);
  ASSERT_EQ(Pedir(), Quadro("01234"));
  // The file grows while the follower writes, so it is read again until both the request and its
  // reply are there.
  EXPECT_TRUE(EsperarAte([&] {
    const std::string texto = LerBytes(seguido);
    return texto.find("recebido 05 | pedido de peso") != std::string::npos &&
           texto.find("enviado 02 30 31 32 33 34 03") != std::string::npos;
  })) << LerBytes(seguido);
  seguidor.Sinalizar(SIGINT);
  EXPECT_TRUE(seguidor.EsperarFim(10s).has_value());
  // The tool lets the follower go and keeps answering.
  EXPECT_EQ(Pedir(), Quadro("01234"));
}

// One settings file serves one running tool at a time, but what a killed tool leaves behind must
// not block the next.
TEST_F(ControleDaBalanca, SegundaBalancaNoMesmoArquivoERecusadaEUmaMortaNaoAtrapalha) {
  Balanca::Testes::TProcesso segunda({BALANCA_VIRTUAL_EXECUTAVEL, "--ini", FIni},
                                      {"QT_QPA_PLATFORM=offscreen"});
  const std::optional<int> fim = segunda.EsperarFim(60s);
  ASSERT_TRUE(fim.has_value()) << "a second tool on the same settings file kept running";
  // WIFEXITED tells a refusal with status 1 from a death by signal, for which WEXITSTATUS means
  // nothing.
  EXPECT_TRUE(WIFEXITED(*fim) && WEXITSTATUS(*fim) == 1);

  // Killed without a chance to clean up: its socket file stays behind.
  FBalanca->Processo().Sinalizar(SIGKILL);
  // The process must be gone before the client is tried. The client then finds no one answering
  // and ends with 2, the status for no running scale, not the 1 of a refused command.
  ASSERT_TRUE(FBalanca->Processo().EsperarFim(30s).has_value());
  EXPECT_EQ(FBalanca->Controlar({"estado"}).Status, 2);
  // The old object goes first. In a plain assignment make_unique would start the new tool before
  // the old object was destroyed, and the two use the same folder and settings file.
  FBalanca.reset();
  FBalanca =
      std::make_unique<TBalancaEmExecucao>(FPasta, BALANCA_VIRTUAL_EXECUTAVEL, FIni,
                                           std::vector<std::string>{"--ini", FIni, "--monitorar"});
  // sobrepeso sends its frame at once, so the port has to be open before the command is given.
  ASSERT_TRUE(FBalanca->EsperarNoRegistro("porta aberta: COM1"));
  EXPECT_EQ(FBalanca->Controlar({"sobrepeso"}).Status, 0);
  EXPECT_EQ(FHost.LerAte(size_t{7}), Quadro("SSSSS"));
  EXPECT_EQ(Pedir(), Quadro("SSSSS"));
  // --log appends: both runs are in the file.
  const std::string tudo = LerBytes(FBalanca->ArquivoDoRegistro());
  // The first and last match differ only when the word occurs at least twice. With no match both
  // are npos, which are equal, so that fails too.
  EXPECT_NE(tudo.find("início"), tudo.rfind("início")) << tudo;
}

// No tool is started here. Status 2 covers both a missing scale and a wrong command line, while a
// running scale's refusal gives 1.
TEST(ControleSemBalanca, SemBalancaOuArgumentosRuinsSaemComDois) {
  TPastaDeTeste pasta;
  UsarRuntime(pasta.Runtime());
  const std::string ini = (pasta.Caminho() / "balanca-virtual.INI").string();
  // Control bytes in an argument are shown escaped, so the error cannot act on the terminal that
  // prints it. The last case names a settings file with no scale running, yet is refused for the
  // scenario's name: arguments are checked before the scale is looked for.
  struct Caso {
    std::vector<std::string> argumentos;
    std::string trecho;
  } casos[] = {
      {{"--ini", ini, "estado"}, "nenhuma balança em execução para " + ini},
      {{"--ini", ini, "peso", "1"}, "nenhuma balança em execução para " + ini},
      {{}, "falta o comando"},
      {{"voar"}, "comando desconhecido: voar"},
      {{"\x1b[2J"}, "comando desconhecido: \\x1B[2J"},
      {{"peso"}, "o comando peso espera 1"},
      {{"estado", "agora"}, "use estado --json"},
      {{"estado", "--json", "agora"}, "o comando estado espera 0 a 1"},
      {{"monitorar", "talvez"}, "monitorar liga ou monitorar desliga"},
      {{"--bogus", "estado"}, "opção desconhecida: --bogus"},
      {{"--\x07", "estado"}, "opção desconhecida: --\\x07"},
      {{"--ini"}, "falta o arquivo de --ini"},
      {{"--tempo-limite"}, "falta o valor de --tempo-limite"},
      {{"--tempo-limite", "-1", "estado"}, "valor inválido para --tempo-limite: \"-1\""},
      {{"--tempo-limite=5s", "estado"}, "valor inválido para --tempo-limite: \"5s\""},
      {{"--tempo-limite", "1,5", "estado"}, "valor inválido para --tempo-limite: \"1,5\""},
      {{"--ini", ini, "cenario", ""}, "falta o arquivo do cenário (o nome está vazio)"},
  };
  for (const auto& caso : casos) {
    const Balanca::Testes::TResultado fim = Controlar(caso.argumentos);
    EXPECT_EQ(fim.Status, 2) << testing::PrintToString(caso.argumentos);
    EXPECT_NE(fim.Erros.find(caso.trecho), std::string::npos) << fim.Erros;
  }
  // A relative scenario from a working directory that is gone has nothing
  // to be resolved against.
  const Balanca::Testes::TResultado semPasta = Balanca::Testes::Executar(
      {"sh", "-c", "mkdir \"$0/apagada\" && cd \"$0/apagada\" && rmdir \"$0/apagada\" && "
                   "exec \"$1\" --ini \"$2\" cenario cenario.txt",
       pasta.Caminho().string(), BALANCA_CONTROLE_EXECUTAVEL, ini});
  // The shell removed the folder it stood in and then ran exec, so the client inherited a working
  // directory that no longer has a path.
  EXPECT_EQ(semPasta.Status, 2) << semPasta.Erros;
  EXPECT_NE(semPasta.Erros.find("não foi possível achar cenario.txt a partir da pasta de trabalho"),
            std::string::npos)
      << semPasta.Erros;
  const Balanca::Testes::TResultado ajuda = Controlar({"--help"});
  EXPECT_EQ(ajuda.Status, 0);
  EXPECT_NE(ajuda.Saida.find("uso: balanca-controle"), std::string::npos);
}

// Each of these command lines must be settled before Qt connects to a display, with 0 for
// information and 2 for a wrong option.
TEST(OpcoesDaBalanca, AjudaVersaoEOpcaoDesconhecidaSemAbrirJanela) {
  // No display at all: anything that tried to open a window would fail.
  struct Caso {
    std::vector<std::string> argumentos;
    int status;
    std::string trechoNaSaida, trechoNosErros;
  } casos[] = {
      {{"--help"}, 0, "--monitorar", ""},
      {{"--version"}, 0, "balanca-virtual ", ""},
      {{"--bogus"}, 2, "", "opção desconhecida: --bogus"},
      {{"-platform", "offscreen"}, 2, "", "opção desconhecida: -platform"},
      {{"--ini"}, 2, "", "falta o valor de --ini"},
      {{"--monitorar=sim"}, 2, "", "--monitorar não leva valor"},
      {{"solto"}, 2, "", "argumento inesperado: solto"},
  };
  // -platform is an option Qt itself would take; its refusal shows that the tool judges the
  // arguments before Qt can consume them.
  for (const auto& caso : casos) {
    // env drops both display variables and forces xcb, so an offscreen setting inherited from the
    // test run cannot let a window open unnoticed.
    std::vector<std::string> comando = {"/usr/bin/env",
                                        "-u",
                                        "DISPLAY",
                                        "-u",
                                        "WAYLAND_DISPLAY",
                                        "QT_QPA_PLATFORM=xcb",
                                        BALANCA_VIRTUAL_EXECUTAVEL};
    // The case's arguments go after the program's path; placed earlier, --help or --version would
    // be answered by env itself.
    comando.insert(comando.end(), caso.argumentos.begin(), caso.argumentos.end());
    const Balanca::Testes::TResultado fim =
        Balanca::Testes::Executar(comando);
    const auto descricao = testing::PrintToString(caso.argumentos);
    EXPECT_EQ(fim.Status, caso.status) << descricao << fim.Erros;
    EXPECT_NE(fim.Saida.find(caso.trechoNaSaida), std::string::npos) << descricao << fim.Saida;
    EXPECT_NE(fim.Erros.find(caso.trechoNosErros), std::string::npos) << descricao << fim.Erros;
  }
}

} // namespace
