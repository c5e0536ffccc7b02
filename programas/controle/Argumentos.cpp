/*
 * Turns the command line into a TArgumentosControle and writes the usage text. LerArgumentos makes
 * one pass that separates options from command words, then checks the words against the
 * vocabulary, and only then joins them into the line to send. Bad input leaves as
 * EArgumentoInvalido, while help and version return early with just their flag to act on. The
 * usage text shows the path found by ArquivoIniAoLado.
 */
#include "Argumentos.h"

#include "Executavel.h"
#include "LugarDoIni.h"
#include "TextoDeBytes.h"
#include "Vocabulario.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#include "TextoWin.h"
#endif

namespace Balanca::Controle {

namespace {

// Joins with single spaces and no quoting, so a word that holds spaces cannot be told apart
// afterwards. A line break is refused because the client ends the command with one: the rest of
// the word would become a second line.
std::string Juntar(const std::vector<std::string>& APalavras) {
  std::string texto;
  for (const std::string& palavra : APalavras) {
    if (palavra.find('\n') != std::string::npos)
      throw EArgumentoInvalido("quebra de linha num argumento");
    texto += (texto.empty() ? "" : " ") + palavra;
  }
  return texto;
}

// Whole seconds, plain decimal digits only: from_chars alone would take "-1"
// and stop quietly at "5s".
int LerSegundos(std::string_view ATexto) {
  int segundos = 0;
  const char* fim = ATexto.data() + ATexto.size();
  const bool digito = !ATexto.empty() && ATexto.front() >= '0' && ATexto.front() <= '9';
  const auto [resto, erro] = std::from_chars(ATexto.data(), fim, segundos);
  // The leading digit turns away "-5", the end check "5s", and erro a number that does not fit an
  // int.
  if (!digito || erro != std::errc() || resto != fim)
    throw EArgumentoInvalido("valor inválido para --tempo-limite: \"" + std::string(ATexto) +
                             "\" (esperado um número inteiro de segundos, 0 para sem limite)");
  return segundos;
}

// APath made absolute from the working directory. On Windows through the
// wide form: a narrow path there is read in the ANSI code page, not UTF-8.
// An empty path, and a relative one from a working directory that was
// removed, are bad arguments.
std::string Absoluto(const std::string& APath) {
  if (APath.empty())
    throw EArgumentoInvalido("falta o arquivo do cenário (o nome está vazio)");
  // A filesystem failure is rethrown as EArgumentoInvalido, so callers have one type to catch.
  // absolute() does not need the file to exist; "a.txt" in /home/u becomes "/home/u/a.txt".
  try {
#ifdef _WIN32
    return ParaUtf8(std::filesystem::absolute(std::filesystem::path(ParaLargo(APath))).wstring());
#else
    return std::filesystem::absolute(std::filesystem::path(APath)).string();
#endif
  } catch (const std::filesystem::filesystem_error& erro) {
    throw EArgumentoInvalido("não foi possível achar " + APath +
                             " a partir da pasta de trabalho: " + erro.code().message());
  }
}

} // namespace

TArgumentosControle LerArgumentos(const std::vector<std::string>& AArgumentos) {
  TArgumentosControle resultado;
  std::vector<std::string> palavras;
  for (std::size_t i = 0; i < AArgumentos.size(); ++i) {
    const std::string& argumento = AArgumentos[i];
    // Accepted after the command too, and returns before the words are checked, so "--help" works
    // with an incomplete command. An error in an earlier argument is still thrown first.
    if (argumento == "--help" || argumento == "-h") {
      resultado.Ajuda = true;
      return resultado;
    }
    // Counts only before the command; after it, "--version" is kept as one of the command's words.
    if (argumento == "--version" && palavras.empty()) {
      resultado.Versao = true;
      return resultado;
    }
    if (argumento == "--ini") {
      if (i + 1 >= AArgumentos.size() || AArgumentos[i + 1].empty())
        throw EArgumentoInvalido("falta o arquivo de --ini");
      // The increment consumes the value, so the loop does not read it again as an option or a
      // command word.
      resultado.ArquivoIni = AArgumentos[++i];
    } else if (argumento.starts_with("--ini=")) {
      resultado.ArquivoIni = argumento.substr(6);
    } else if (argumento == "--canal") {
      if (i + 1 >= AArgumentos.size() || AArgumentos[i + 1].empty())
        throw EArgumentoInvalido("falta a pasta de --canal");
      resultado.PastaDoCanal = AArgumentos[++i];
    } else if (argumento.starts_with("--canal=")) {
      resultado.PastaDoCanal = argumento.substr(8);
    } else if (argumento == "--tempo-limite") {
      if (i + 1 >= AArgumentos.size())
        throw EArgumentoInvalido("falta o valor de --tempo-limite");
      resultado.TempoLimiteS = LerSegundos(AArgumentos[++i]);
    } else if (argumento.starts_with("--tempo-limite=")) {
      // 15 is the length of "--tempo-limite=". The view points into argumento, which outlives the
      // call.
      resultado.TempoLimiteS = LerSegundos(std::string_view(argumento).substr(15));
    } else if (argumento.starts_with("-") && palavras.empty()) {
      // Only before the command is an unknown dash word an error. Afterwards it is kept as an
      // argument, so a value such as "-5" can reach the command.
      throw EArgumentoInvalido("opção desconhecida: " + TextoVisivel(argumento));
    } else {
      palavras.push_back(argumento);
    }
  }
  if (palavras.empty())
    throw EArgumentoInvalido("falta o comando");
  const TVerbete* verbete = AcharVerbete(palavras.front());
  if (!verbete)
    throw EArgumentoInvalido("comando desconhecido: " + TextoVisivel(palavras.front()));
  // The count leaves out the command's own name: "aguardar cenario 5" passes 2 and "cenario". An
  // empty result means no problem was found.
  if (const std::string problema =
          ProblemaNoArgumento(*verbete, palavras.size() - 1, palavras.size() > 1 ? palavras[1] : "");
      !problema.empty())
    throw EArgumentoInvalido(problema);
  // The file is the one the user named from here: the tool, started
  // elsewhere, gets a path that does not depend on its own folder.
  if (verbete->Comando == TComando::Cenario && palavras[1] != "parar")
    palavras[1] = Absoluto(palavras[1]);
  // Both are filled after the path was made absolute, so the list and the joined line name the
  // same file.
  resultado.Palavras = palavras;
  resultado.Comando = Juntar(palavras);
  return resultado;
}

std::string TextoDeUso() {
  return "uso: balanca-controle [--ini ARQUIVO] [--canal PASTA] [--tempo-limite S] COMANDO\n"
         "     balanca-controle --help | --version\n"
         "Comanda a balança virtual em execução com o arquivo de configuração ARQUIVO\n"
         "(sem --ini, o da balança ao lado deste programa:\n  " + ArquivoIniAoLado() + ")\n"
         "  --canal PASTA     a pasta do canal que a balança usa (--canal ou\n"
         "                    BALANCA_CANAL dela); sem isso, a do usuário\n"
         "  --tempo-limite S  quanto esperar pela resposta, em segundos (padrão " +
         std::to_string(TempoLimitePadraoS) +
         ";\n"
         "                    0 espera sem limite); em trafego, só pela primeira\n"
         "                    linha: depois acompanha enquanto a balança viver\n"
         "Comandos:\n" +
         ListaDeComandos() +
         "Saída: 0 sucesso; 1 a balança recusou o comando (a mensagem vai para a\n"
         "saída de erro), ou aguardar chegou ao fim do tempo; 2 argumentos inválidos\n"
         "ou nenhuma balança em execução; 3 a balança não respondeu dentro do tempo\n"
         "limite.\n";
}

// Replaces the program's own name in its path: "/opt/b/balanca-controle" gives
// "/opt/b/balanca-virtual.INI", which ArquivoIniDaBalanca then turns into the final answer.
std::string ArquivoIniAoLado() {
#ifdef _WIN32
  // Windows paths may use either separator, so the last of both kinds ends the folder.
  constexpr std::string_view Separadores = "\\/";
#else
  constexpr std::string_view Separadores = "/";
#endif
  const std::string caminho = CaminhoDoExecutavel();
  if (caminho.empty())
    return {};
  // The + 1 keeps the separator. With no separator, npos + 1 wraps to 0 and the folder part is
  // empty, leaving the bare file name.
  return ArquivoIniDaBalanca(caminho.substr(0, caminho.find_last_of(Separadores) + 1) +
                             "balanca-virtual.INI");
}

} // namespace Balanca::Controle
