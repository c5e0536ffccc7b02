/*
 * Keeps the control commands in one constant table and answers questions about it: finding a
 * command by name, building the help text, splitting an argument into words and judging whether
 * those words fit. The word limits in a table entry drive both the splitting and the judging, so
 * changing an entry changes both. Nothing here modifies the table, so the functions share no
 * changing state.
 */
#include "Vocabulario.h"

#include "LinhaDeAjuda.h"

#include <algorithm>
#include <array>

namespace Balanca::Controle {

namespace {

// The table's entries hold spans over these arrays, not copies, so the arrays need static storage
// and must be declared before it.
constexpr std::array<std::string_view, 2> LigaDesliga = {"liga", "desliga"};
constexpr std::array<std::string_view, 1> SoJson = {"--json"};
constexpr std::array<std::string_view, 5> TiposDeFalha = {"silencio", "atraso", "corte", "ruido",
                                                          "nenhuma"};

// Entries are filled by position: a -1, -1 pair keeps the default word limits and is written out
// only to reach the DeEstado flag after it.
constexpr TVerbete Tabela[] = {
    {"peso", TComando::Peso, "7,318", {}, "define o peso em kg (vírgula ou ponto decimal)", -1, -1,
     true},
    {"gerar", TComando::Gerar, "", {}, "gera um peso, como o botão \"Gerar peso\"", -1, -1, true},
    {"enviar", TComando::Enviar, "", {}, "envia o peso atual, como \"Enviar peso\""},
    {"sobrepeso", TComando::Sobrepeso, "", {}, "simula sobrepeso, como o botão \"Sobrepeso\"", -1,
     -1, true},
    {"instavel", TComando::Instavel, "", {}, "simula peso instável", -1, -1, true},
    {"negativo", TComando::Negativo, "", {}, "simula peso negativo", -1, -1, true},
    {"estabilizar", TComando::Estabilizar, "PESO MS", {},
     "leitura instável (IIIII) por MS ms, depois PESO", 2, 2, true},
    {"falha", TComando::Falha, "silencio N|atraso MS|corte N|ruido N|nenhuma", TiposDeFalha,
     "falhas nas respostas aos pedidos; nenhuma limpa todas",
     1, 2, true},
    {"cenario", TComando::Cenario, "ARQUIVO|parar", {},
     "toca o cenário de ARQUIVO (linhas \"MS COMANDO\" ou \"pN COMANDO\"), ou o para"},
    {"aguardar", TComando::Aguardar, "[cenario|pedidos N] [SEGUNDOS]", {},
     "espera a balança ficar pronta (monitoração ligada, porta aberta), o último passo do "
     "cenário, ou N pedidos respondidos; 10 s por padrão; saída 1 e o motivo no fim do tempo, "
     "ou logo quando esperar não adianta (a balança terminou, porta que não é serial)",
     0, 3, false, true},
    {"monitorar", TComando::Monitorar, "liga|desliga", LigaDesliga,
     "liga ou desliga a monitoração da porta"},
    {"porta", TComando::Porta, "COM2", {}, "escolhe a porta de comunicação"},
    {"estado", TComando::Estado, "[--json]", SoJson,
     "mostra o estado, uma linha nome=valor cada (--json: um objeto JSON, números como "
     "números, o peso em gramas, preço e total em centavos)",
     0, 1},
    {"trafego", TComando::Trafego, "[--json]", SoJson,
     "acompanha o registro de tráfego até Ctrl+C (--json: em JSON)", 0, 1},
    {"protocolo", TComando::Protocolo, "NOME", {}, "escolhe o protocolo (padrao, p05, prix-a...)"},
    {"preco", TComando::Preco, "12,34", {}, "define o preço por kg em R$ (prix-a)"},
};

} // namespace

std::span<const TVerbete> Vocabulario() {
  return Tabela;
}

// The match is exact, case included. The pointer refers to the static table, so it stays valid and
// must not be freed; an unknown name gives nullptr.
const TVerbete* AcharVerbete(std::string_view ANome) {
  for (const TVerbete& verbete : Tabela)
    if (verbete.Nome == ANome)
      return &verbete;
  return nullptr;
}

std::string ListaDeComandos() {
  std::string texto;
  for (const TVerbete& verbete : Tabela) {
    std::string nome(verbete.Nome);
    if (verbete.TemArgumento())
      nome.append(" ").append(verbete.Argumento);
    texto += LinhaDeAjuda(nome, verbete.Descricao, 24);
  }
  return texto;
}

std::string ProblemaNoArgumento(const TVerbete& AVerbete, std::size_t APalavras,
                                std::string_view APrimeira) {
  const std::string nome(AVerbete.Nome);
  // The getters turn -1 into 0 or 1, so the casts to an unsigned type never see a negative number.
  const auto minimo = static_cast<std::size_t>(AVerbete.MinimoDePalavras());
  const auto maximo = static_cast<std::size_t>(AVerbete.MaximoDePalavras());
  if (APalavras < minimo || APalavras > maximo)
    return "o comando " + nome + " espera " +
           (minimo == maximo ? std::to_string(minimo)
                             : std::to_string(minimo) + " a " + std::to_string(maximo)) +
           " argumento(s)";
  // Only the first word is compared with the choices: for "atraso 200" that is "atraso". With no
  // words, allowed when the minimum is 0, there is nothing to compare.
  if (APalavras == 0 || AVerbete.Valores.empty() ||
      std::ranges::find(AVerbete.Valores, APrimeira) != AVerbete.Valores.end())
    return {};
  // For "monitorar x" this builds "use monitorar liga ou monitorar desliga".
  std::string escolhas;
  for (const std::string_view valor : AVerbete.Valores)
    escolhas += (escolhas.empty() ? "use " : " ou ") + nome + " " + std::string(valor);
  return escolhas;
}

std::vector<std::string> PalavrasDoArgumento(const TVerbete& AVerbete, std::string_view AArgumento) {
  if (AArgumento.empty())
    return {};
  // A command that takes no argument also lands here: "gerar 5" yields one word, which
  // ProblemaNoArgumento then refuses against a maximum of 0.
  if (AVerbete.MaximoDePalavras() <= 1)
    return {std::string(AArgumento)};
  std::vector<std::string> palavras;
  std::size_t inicio = 0;
  for (;;) {
    const auto espaco = AArgumento.find(' ', inicio);
    // On the last word espaco is npos, and substr cuts the oversized count at the end of the text.
    // Two spaces in a row yield an empty word, which counts towards the limits.
    palavras.emplace_back(AArgumento.substr(inicio, espaco - inicio));
    if (espaco == std::string_view::npos)
      return palavras;
    // After a trailing space inicio equals the length, which substr still accepts, giving a final
    // empty word.
    inicio = espaco + 1;
  }
}

} // namespace Balanca::Controle
