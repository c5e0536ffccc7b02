// balanca-ini: reads, writes or removes one key of an INI file for scripts,
// leaving every other byte of the file as it was.
//
//   balanca-ini ARQUIVO SECAO CHAVE              prints the value
//   balanca-ini ARQUIVO SECAO CHAVE VALOR        writes it
//   balanca-ini --remover ARQUIVO SECAO CHAVE    removes its line
//   balanca-ini --help                           shows how to use it

#include "Ini.h"

#include <iostream>
#include <string_view>

namespace {

constexpr int SaidaFalhaAoGravar = 1;
constexpr int SaidaUso = 2;

void EscreverUso(std::ostream& ASaida) {
  ASaida << "uso: balanca-ini ARQUIVO SECAO CHAVE [VALOR]\n"
            "     balanca-ini --remover ARQUIVO SECAO CHAVE\n"
            "  sem VALOR, mostra o valor da chave (vazio quando falta);\n"
            "  com VALOR, grava-o sem mudar mais nada no arquivo;\n"
            "  --remover apaga a linha da chave e nada mais (falta não é erro).\n";
}

int Gravar(const std::string& AArquivo, const char* ASecao, const char* AChave,
           const char* AValor) {
  try {
    if (AValor)
      Balanca::GravarIni(AArquivo, ASecao, AChave, AValor);
    else
      Balanca::RemoverIni(AArquivo, ASecao, AChave);
  } catch (const Balanca::EGravacaoIni& erro) {
    std::cerr << "balanca-ini: " << erro.what() << "\n";
    return SaidaFalhaAoGravar;
  }
  return 0;
}

} // namespace

int main(int argc, char* argv[]) {
  const std::string_view primeiro = argc > 1 ? argv[1] : "";
  if (argc == 2 && (primeiro == "--help" || primeiro == "-h")) {
    EscreverUso(std::cout);
    return 0;
  }
  if (primeiro == "--remover" && argc == 5)
    return Gravar(argv[2], argv[3], argv[4], nullptr);
  if (primeiro.starts_with("-")) { // an option misspelt or misused, never a file
    EscreverUso(std::cerr);
    return SaidaUso;
  }
  if (argc == 4) {
    std::cout << Balanca::LerIni(argv[1], argv[2], argv[3]) << "\n";
    return 0;
  }
  if (argc == 5)
    return Gravar(argv[1], argv[2], argv[3], argv[4]);
  EscreverUso(std::cerr);
  return SaidaUso;
}
