#include "Vocabulario.h"

#include <algorithm>
#include <array>

namespace Balanca::Controle {

namespace {

constexpr std::array<std::string_view, 2> LigaDesliga = {"liga", "desliga"};

constexpr TVerbete Tabela[] = {
    {"peso", TComando::Peso, "7,318", {}, "define o peso em kg (vírgula ou ponto decimal)"},
    {"gerar", TComando::Gerar, "", {}, "gera um peso, como o botão \"Gerar peso\""},
    {"enviar", TComando::Enviar, "", {}, "envia o peso atual, como \"Enviar peso\""},
    {"sobrepeso", TComando::Sobrepeso, "", {}, "simula sobrepeso, como o botão \"Sobrepeso\""},
    {"instavel", TComando::Instavel, "", {}, "simula peso instável"},
    {"negativo", TComando::Negativo, "", {}, "simula peso negativo"},
    {"monitorar", TComando::Monitorar, "liga|desliga", LigaDesliga,
     "liga ou desliga a monitoração da porta"},
    {"porta", TComando::Porta, "COM2", {}, "escolhe a porta de comunicação"},
    {"estado", TComando::Estado, "", {}, "mostra o estado, uma linha nome=valor cada"},
    {"trafego", TComando::Trafego, "", {}, "acompanha o registro de tráfego até Ctrl+C"},
    {"protocolo", TComando::Protocolo, "NOME", {}, "escolhe o protocolo (padrao, p05, prix-a...)"},
    {"preco", TComando::Preco, "12,34", {}, "define o preço por kg em R$ (prix-a)"},
};

} // namespace

std::span<const TVerbete> Vocabulario() {
  return Tabela;
}

const TVerbete* AcharVerbete(std::string_view ANome) {
  for (const TVerbete& verbete : Tabela)
    if (verbete.Nome == ANome)
      return &verbete;
  return nullptr;
}

std::string ListaDeComandos() {
  std::string texto;
  for (const TVerbete& verbete : Tabela) {
    std::string linha = "  ";
    linha += verbete.Nome;
    if (verbete.TemArgumento()) {
      linha += ' ';
      linha += verbete.Argumento;
    }
    linha.resize(std::max<std::size_t>(linha.size() + 1, 24), ' ');
    texto += linha + std::string(verbete.Descricao) + "\n";
  }
  return texto;
}

std::string ProblemaNoArgumento(const TVerbete& AVerbete, bool ATemArgumento,
                                std::string_view AArgumento) {
  const std::string nome(AVerbete.Nome);
  if (ATemArgumento != AVerbete.TemArgumento())
    return "o comando " + nome + " espera " + (AVerbete.TemArgumento() ? "1" : "0") +
           " argumento(s)";
  if (AVerbete.Valores.empty() ||
      std::ranges::find(AVerbete.Valores, AArgumento) != AVerbete.Valores.end())
    return {};
  std::string escolhas;
  for (const std::string_view valor : AVerbete.Valores)
    escolhas += (escolhas.empty() ? "use " : " ou ") + nome + " " + std::string(valor);
  return escolhas;
}

} // namespace Balanca::Controle
