// balanca-ini: reads, writes or removes one key of an INI file for scripts,
// leaving every other byte of the file as it was.
//
//   balanca-ini ARQUIVO SECAO CHAVE              prints the value
//   balanca-ini ARQUIVO SECAO CHAVE VALOR        writes it
//   balanca-ini --remover ARQUIVO SECAO CHAVE    removes its line
//   balanca-ini --help                           shows how to use it
//   balanca-ini --version                        shows the version

#include "ArgumentosDoPrograma.h"
#include "Ini.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int SaidaSucesso = 0;
constexpr int SaidaFalhaAoGravar = 1;
constexpr int SaidaUso = 2;

void EscreverUso(std::ostream& ASaida) {
  ASaida << "uso: balanca-ini ARQUIVO SECAO CHAVE [VALOR]\n"
            "     balanca-ini --remover ARQUIVO SECAO CHAVE\n"
            "     balanca-ini --help | --version\n"
            "Lê, grava ou remove uma chave de um arquivo INI, como o balanca-virtual.INI,\n"
            "para scripts: nenhum outro byte do arquivo muda.\n"
            "  sem VALOR, mostra o valor da chave (vazio quando falta);\n"
            "  com VALOR, grava-o sem mudar mais nada no arquivo;\n"
            "  --remover apaga a linha da chave e nada mais (falta não é erro).\n"
            "Saída: 0 sucesso (também quando a chave falta); 1 o arquivo não pôde ser\n"
            "gravado (o motivo vai para a saída de erro); 2 argumentos inválidos.\n";
}

int Gravar(const std::string& AArquivo, const std::string& ASecao, const std::string& AChave,
           const std::string* AValor) {
  try {
    if (AValor)
      Balanca::GravarIni(AArquivo, ASecao, AChave, *AValor);
    else
      Balanca::RemoverIni(AArquivo, ASecao, AChave);
  } catch (const Balanca::EGravacaoIni& erro) {
    std::cerr << "balanca-ini: " << erro.what() << "\n";
    return SaidaFalhaAoGravar;
  }
  return SaidaSucesso;
}

} // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> argumentos = Balanca::ArgumentosDoPrograma(argc, argv);
  const std::string_view primeiro =
      argumentos.empty() ? std::string_view() : std::string_view(argumentos[0]);
  if (argumentos.size() == 1 && (primeiro == "--help" || primeiro == "-h")) {
    EscreverUso(std::cout);
    return SaidaSucesso;
  }
  if (argumentos.size() == 1 && primeiro == "--version") {
    std::cout << "balanca-ini " BALANCA_VERSAO "\n";
    return SaidaSucesso;
  }
  if (primeiro == "--remover" && argumentos.size() == 4)
    return Gravar(argumentos[1], argumentos[2], argumentos[3], nullptr);
  if (primeiro.starts_with("-")) { // an option misspelt or misused, never a file
    std::cerr << "balanca-ini: " << (primeiro == "--remover" ? "--remover pede ARQUIVO SECAO CHAVE"
                                                             : "opção desconhecida: " + std::string(primeiro))
              << "\n";
    EscreverUso(std::cerr);
    return SaidaUso;
  }
  if (argumentos.size() == 3) {
    std::cout << Balanca::LerIni(argumentos[0], argumentos[1], argumentos[2]) << "\n";
    return SaidaSucesso;
  }
  if (argumentos.size() == 4)
    return Gravar(argumentos[0], argumentos[1], argumentos[2], &argumentos[3]);
  EscreverUso(std::cerr);
  return SaidaUso;
}
