// The JSON log's lines: one object a line whatever the text holds, and the
// same event and moment as the text log's line.

#include "EstadoJson.h"
#include "EventosDeTrafego.h"
#include "Registro.h"

#include <gtest/gtest.h>

#include <string>

using namespace Balanca;

namespace {

// Each case goes in as the event's meaning and is compared with the whole line, so a missing
// escape and a changed field order both fail. UTF-8 letters such as those of "simulação" pass
// through unescaped.
TEST(RegistroJson, CamposEscapadosNumaLinhaSo) {
  struct Caso {
    // The last case gives its length of 8 because a plain literal would end at the zero byte and
    // test only "nulo".
    std::string significado, esperado;
  } casos[] = {
      {"peso 7,318 kg", "\"peso 7,318 kg\""},
      {"aspas \" e barra \\", "\"aspas \\\" e barra \\\\\""},
      {"quebra\r\nde linha\t", "\"quebra\\u000d\\u000ade linha\\u0009\""},
      {"simulação", "\"simulação\""},
      {std::string("nulo\0fim", 8), "\"nulo\\u0000fim\""},
  };
  for (const Caso& caso : casos) {
    const std::string linha =
        LinhaJson({"mensagem", "", caso.significado, "", ""}, "2026-12-15 12:19:33.727", "janela");
    // The third argument, "janela", comes out as origem. The first case mentions 7,318 kg and
    // still expects gramas to be null: a weight in the text is not read back from it.
    EXPECT_EQ(linha, "{\"momento\":\"2026-12-15 12:19:33.727\",\"tipo\":\"mensagem\",\"bytes\":\"\","
                     "\"significado\":" +
                         caso.esperado + ",\"causa\":\"\",\"origem\":\"janela\",\"gramas\":null}\n");
    // The first line break must also be the last byte, so a raw break inside a text cannot split
    // the object.
    EXPECT_EQ(linha.find('\n'), linha.size() - 1) << caso.significado;
  }
}

TEST(RegistroJson, SeguidorJsonRecebeOMesmoEventoEOMesmoMomentoDaLinha) {
  // The log is one shared instance, and both followers hold references to local strings. They are
  // removed before the checks, so nothing recorded later can write to strings that are gone.
  TRegistroDeTrafego& registro = TRegistroDeTrafego::Instancia();
  std::string texto, json;
  const int umSeguidor = registro.Seguir([&](const std::string& ALinha) { texto += ALinha; });
  // The true asks for the JSON form; the follower above gets the text form of the same events.
  const int outro = registro.Seguir([&](const std::string& ALinha) { json += ALinha; }, true);
  {
    // The inner block limits this origin to the first event. The command recorded after it must
    // not carry "cenario".
    const TOrigemNoRegistro origem("cenario");
    RegistrarNoTrafego(LinhaDeEnviado("07318", "pedido de peso"));
  }
  RegistrarNoTrafego(LinhaDeComando("estado"));
  registro.DeixarDeSeguir(umSeguidor);
  registro.DeixarDeSeguir(outro);

  // The moment takes 23 characters, as in "2026-12-15 12:19:33.727". Taking it from the text line
  // and expecting it in the JSON shows that both came from one timestamp.
  const std::string momento = texto.substr(0, 23);
  const std::string linha = " enviado 02 30 37 33 31 38 03 | peso 7,318 kg | causa: pedido de peso\n";
  // Only as many characters as the expected line has are compared, since the second event follows
  // in the same string.
  EXPECT_EQ(texto.substr(23, linha.size()), linha);
  EXPECT_EQ(json.substr(0, json.find('\n') + 1),
            "{\"momento\":\"" + momento +
                "\",\"tipo\":\"enviado\",\"bytes\":\"02 30 37 33 31 38 03\",\"significado\":\"peso "
                "7,318 kg\",\"causa\":\"pedido de peso\",\"origem\":\"cenario\",\"gramas\":7318}\n");
  // The origin in force ends with its scope; then the tool itself is the origin.
  EXPECT_NE(json.find("\"tipo\":\"comando\",\"bytes\":\"\",\"significado\":\"estado\",\"causa\":\"\","
                      "\"origem\":\"balanca\",\"gramas\":null}\n"),
            std::string::npos)
      << json;
}

} // namespace

// "estado --json": each field of "estado" with the type a program expects.
TEST(EstadoJson, CadaCampoComOSeuTipo) {
  // The sample has filled and empty fields, a nested list of faults, a scenario with quotes in its
  // path, and a name the converter has no type for.
  const std::string estado = "leitura=7,318\npayload=07318\nporta=COM1\nmonitoracao=ligada\n"
                             "pedidos_respondidos=12\nporta_aberta=sim\nultimo_erro=\n"
                             "falhas=silencio=2 atraso=0 corte=1 ruido=0\nestabilizar=\n"
                             "cenario=/tmp/c \"x\".txt passo 2 de 4 (terminado)\npreco=1.234,56\n"
                             "total=\ngramas=7318\ncampo_novo=um valor\n";
  // The payload stays text, which keeps its leading zero, while 1.234,56 loses both separators and
  // becomes 123456 cents. Empty values become null, "sim" becomes true, and "passo 2 de 4" also
  // yields two numbers of its own. The unknown campo_novo passes through as a string.
  EXPECT_EQ(Balanca::Controle::EstadoEmJson(estado),
            "{\"leitura\":\"7,318\",\"payload\":\"07318\",\"porta\":\"COM1\","
            "\"monitoracao\":\"ligada\",\"pedidos_respondidos\":12,\"porta_aberta\":true,"
            "\"ultimo_erro\":null,\"falhas\":{\"silencio\":2,\"atraso\":0,\"corte\":1,\"ruido\":0},"
            "\"estabilizar\":null,\"cenario\":\"/tmp/c \\\"x\\\".txt passo 2 de 4 (terminado)\","
            "\"cenario_passo\":2,\"cenario_passos\":4,\"preco\":123456,\"total\":null,"
            "\"gramas\":7318,\"campo_novo\":\"um valor\"}\n");
  // "nenhuma" gives an empty object, not null, so a program can look faults up without a special
  // case. With no price in the input, no total is added either.
  EXPECT_EQ(Balanca::Controle::EstadoEmJson("falhas=nenhuma\ngramas=\nporta_aberta=nao\n"),
            "{\"falhas\":{},\"gramas\":null,\"porta_aberta\":false}\n");
  // No total line (a status code): null; a total beyond the frame keeps its
  // number, the note being the text's.
  EXPECT_EQ(Balanca::Controle::EstadoEmJson("leitura=IIIII\npreco=12,34\n"),
            "{\"leitura\":\"IIIII\",\"preco\":1234,\"total\":null}\n");
  // A price without a thousands dot converts the same way: 1000,00 gives 100000 cents.
  EXPECT_EQ(Balanca::Controle::EstadoEmJson("preco=1000,00\ntotal=20000,00 (fora da faixa: o "
                                            "quadro leva até 19999,99)\n"),
            "{\"preco\":100000,\"total\":2000000}\n");
}
