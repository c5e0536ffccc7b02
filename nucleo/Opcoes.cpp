#include "Opcoes.h"

#include "LinhaDeAjuda.h"
#include "LugarDoIni.h"
#include "Modelo.h"

#include <string_view>

namespace Balanca {

namespace {

// One row per option: a new option is one more row. Exactly one of Texto
// and Marca is set.
struct TOpcao {
  std::string_view Nome;
  // Pointers to members rather than to variables, so that the table can be constant and serve
  // whichever TOpcoes is being filled.
  std::string TOpcoes::*Texto;
  bool TOpcoes::*Marca;
  std::string_view Valor; // the value's name in the help, for Texto
  std::string_view Descricao;
};

constexpr TOpcao Tabela[] = {
    {"--ini", &TOpcoes::ArquivoIni, nullptr, "ARQUIVO",
     "arquivo de configuração em vez do que fica ao lado do programa"},
    {"--monitorar", nullptr, &TOpcoes::Monitorar, "",
     "começa com a monitoração ligada, como se a caixa fosse marcada"},
    {"--resposta-imediata", nullptr, &TOpcoes::RespostaImediata, "",
     "responde a cada ENQ assim que chega, em vez de a cada 500 ms"},
    {"--formato-brasileiro", nullptr, &TOpcoes::FormatoBrasileiro, "",
     "pesos com vírgula decimal, como numa balança brasileira, em qualquer locale"},
    {"--nome", &TOpcoes::Nome, nullptr, "NOME",
     "mostra \" - NOME\" depois do título da janela (várias balanças)"},
    {"--log", &TOpcoes::ArquivoLog, nullptr, "ARQUIVO",
     "acrescenta o registro de tráfego também a ARQUIVO"},
    {"--log-json", &TOpcoes::ArquivoLogJson, nullptr, "ARQUIVO",
     "acrescenta o registro de tráfego a ARQUIVO em JSON, um objeto por linha"},
    {"--sem-janela", nullptr, &TOpcoes::SemJanela, "",
     "sem janela nem tela: monitoração ligada, comandada por balanca-controle"},
    {"--protocolo", &TOpcoes::Protocolo, nullptr, "NOME",
     "protocolo da balança: padrao, p05, magellan, digitron, quilos, prix-a ou p03"},
    {"--linha", &TOpcoes::Linha, nullptr, "9600,8,N,1",
     "velocidade, bits, paridade e parada da linha serial"},
    {"--canal", &TOpcoes::PastaDoCanal, nullptr, "PASTA",
     "pasta do canal de controle (0700, do usuário), em vez da do usuário; também "
     "BALANCA_CANAL"},
    {"--cenario", &TOpcoes::ArquivoDoCenario, nullptr, "ARQUIVO",
     "toca o cenário ARQUIVO desde que a monitoração esteja ligada e a porta aberta"},
    {"--terminar-com-cenario", nullptr, &TOpcoes::TerminarComCenario, "",
     "com --sem-janela e --cenario: encerra (saída 0) depois do último passo e das respostas "
     "devidas"},
    {"--help", nullptr, &TOpcoes::Ajuda, "", "mostra este texto (também -h)"},
    {"--version", nullptr, &TOpcoes::Versao, "", "mostra a versão"},
};

const TOpcao* AcharOpcao(std::string_view ANome) {
  for (const TOpcao& opcao : Tabela)
    if (opcao.Nome == ANome)
      return &opcao;
  return nullptr;
}

// "-h" is what a user tries first; every program of the suite takes it.
std::string NomeSemApelido(std::string ANome) {
  return ANome == "-h" ? "--help" : ANome;
}

// An option whose name and value reach the descriptions' column has its
// description on a line of its own.
constexpr std::size_t ColunaDaDescricao = 22;

std::string LinhaDaOpcao(const TOpcao& AOpcao) {
  std::string nome(AOpcao.Nome);
  if (!AOpcao.Valor.empty())
    nome.append(" ").append(AOpcao.Valor);
  return LinhaDeAjuda(nome, AOpcao.Descricao, ColunaDaDescricao);
}

// The model's values are checked here, so that a typing error ends the
// program at once with the usage text, as an unknown option does.
void ValidarModelo(const TOpcoes& AOpcoes) {
  try {
    // Empty means the option was not given, so there is nothing to check. The parsed value is
    // dropped: TOpcoes carries the text on.
    if (!AOpcoes.Protocolo.empty())
      LerProtocolo(AOpcoes.Protocolo);
    if (!AOpcoes.Linha.empty())
      LerLinha(AOpcoes.Linha);
  } catch (const EAjusteDoModelo& erro) {
    // Callers of LerOpcoes then meet a bad model value as the same exception as an unknown option,
    // with its message kept.
    throw EOpcaoInvalida(erro.what());
  }
}

// A window is closed by its user, and a tool with nothing to play would
// never end: the option only makes sense for a one-shot run.
void ValidarTerminarComCenario(const TOpcoes& AOpcoes) {
  if (!AOpcoes.TerminarComCenario)
    return;
  if (!AOpcoes.SemJanela)
    throw EOpcaoInvalida("--terminar-com-cenario só com --sem-janela (uma janela fecha quando o "
                         "usuário a fecha)");
  if (AOpcoes.ArquivoDoCenario.empty())
    throw EOpcaoInvalida("--terminar-com-cenario precisa de --cenario ARQUIVO (sem cenário não "
                         "haveria quando terminar)");
}

} // namespace

TOpcoes LerOpcoes(const std::vector<std::string>& AArgumentos) {
  TOpcoes opcoes;
  for (std::size_t i = 0; i < AArgumentos.size(); ++i) {
    const std::string& argumento = AArgumentos[i];
    const auto igual = argumento.find('=');
    const std::string nome = NomeSemApelido(argumento.substr(0, igual));
    const TOpcao* opcao = AcharOpcao(nome);
    if (!opcao)
      throw EOpcaoInvalida(argumento.starts_with("-") ? "opção desconhecida: " + argumento
                                                      : "argumento inesperado: " + argumento);
    if (opcao->Marca) {
      if (igual != std::string::npos)
        throw EOpcaoInvalida(nome + " não leva valor");
      opcoes.*(opcao->Marca) = true;
      continue;
    }
    std::string valor;
    if (igual != std::string::npos)
      valor = argumento.substr(igual + 1);
    else if (i + 1 < AArgumentos.size())
      valor = AArgumentos[++i];
    if (valor.empty())
      throw EOpcaoInvalida("falta o valor de " + nome);
    opcoes.*(opcao->Texto) = valor;
  }
  ValidarModelo(opcoes);
  ValidarTerminarComCenario(opcoes);
  return opcoes;
}

std::string TextoDeAjuda() {
  std::string texto =
      "uso: balanca-virtual [OPÇÕES]\n"
      "Balança virtual numa porta serial: responde ao pedido de peso (ENQ) do host.\n";
  for (const TOpcao& opcao : Tabela)
    texto += LinhaDaOpcao(opcao);
  texto += "Sem --ini, o arquivo de configuração é\n  ";
  texto += ArquivoIniEmUso();
  texto += '\n';
  texto += "O registro de tráfego vai para a saída de erro.\n"
           "Com a balança aberta, balanca-controle a comanda de scripts.\n"
           "Saída: 0 a balança foi fechada (a janela, ou SIGTERM, SIGINT, SIGHUP);\n"
           "1 já há uma balança em execução com o mesmo arquivo de configuração;\n"
           "2 opção desconhecida ou inválida, registro que não abre, cenário de\n"
           "--cenario recusado, ou nenhuma tela sem --sem-janela.\n"
           "Com --terminar-com-cenario, 0 também quando o cenário termina.\n";
  return texto;
}

} // namespace Balanca
