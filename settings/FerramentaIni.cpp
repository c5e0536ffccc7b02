// balanca-ini: reads or writes one key of an INI file for scripts, leaving
// every other byte of the file as it was.
//
//   balanca-ini ARQUIVO SECAO CHAVE          prints the value
//   balanca-ini ARQUIVO SECAO CHAVE VALOR    writes it

#include "Ini.h"

#include <iostream>

namespace {

constexpr int SaidaFalhaAoGravar = 1;
constexpr int SaidaUso = 2;

int MostrarUso() {
  std::cerr << "uso: balanca-ini ARQUIVO SECAO CHAVE [VALOR]\n"
               "  sem VALOR, mostra o valor da chave (vazio quando falta);\n"
               "  com VALOR, grava-o sem mudar mais nada no arquivo.\n";
  return SaidaUso;
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc != 4 && argc != 5)
    return MostrarUso();
  const std::string arquivo = argv[1];
  if (argc == 4) {
    std::cout << Balanca::LerIni(arquivo, argv[2], argv[3]) << "\n";
    return 0;
  }
  try {
    Balanca::GravarIni(arquivo, argv[2], argv[3], argv[4]);
  } catch (const Balanca::EGravacaoIni& erro) {
    std::cerr << "balanca-ini: " << erro.what() << "\n";
    return SaidaFalhaAoGravar;
  }
  return 0;
}
