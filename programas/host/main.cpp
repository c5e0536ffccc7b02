// balanca-host: runs a host program so that the modem-line calls it makes
// on pseudo-terminals succeed, as they do on a serial port wired to a scale.

#include "Avisos.h"
#include "Lancamento.h"
#include "Supervisor.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string_view>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

using namespace Balanca::Host;

namespace {

constexpr int SaidaDeUso = 2;

const char* const TextoDeAjuda =
    "uso: balanca-host [--] PROGRAMA [ARGUMENTOS...]\n"
    "     balanca-host --help | --version\n"
    "\n"
    "Executa PROGRAMA (um sistema de frente de caixa, uma biblioteca de teste)\n"
    "de modo que, num pseudoterminal como o par virtual do run.sh, as chamadas\n"
    "das linhas de modem funcionem como numa porta serial ligada a uma balança\n"
    "por um cabo null-modem.\n"
    "\n"
    "Por quê: o Linux recusa essas chamadas (TIOCMGET, TIOCMSET, TIOCMBIS,\n"
    "TIOCMBIC) em pseudoterminais com \"Inappropriate ioctl for device\", e\n"
    "várias bibliotecas seriais as fazem ao abrir a porta ou ao ligar DTR/RTS:\n"
    "pyserial, System.IO.Ports do Mono, a unidade serial do Synapse (Free\n"
    "Pascal). Nenhuma delas tem opção para deixar as linhas em paz.\n"
    "\n"
    "O que muda para PROGRAMA, para todo processo e thread que ele iniciar e\n"
    "para todo programa que ele executar, apenas em pseudoterminais:\n"
    "  TIOCMBIS, TIOCMBIC, TIOCMSET  ligam e desligam DTR e RTS, guardados por\n"
    "                                porta aberta\n"
    "  TIOCMGET                      mostra DTR e RTS assim, e DSR, CTS e CD ligados\n"
    "  TIOCMIWAIT                    espera até a porta fechar ou chegar um sinal\n"
    "  TIOCGICOUNT                   contadores zerados\n"
    "Todas as outras chamadas, e essas mesmas em portas seriais reais e em\n"
    "qualquer descritor que não seja pseudoterminal, vão ao kernel como são.\n"
    "Vale também para programas estáticos e para os que chamam o kernel sem a\n"
    "libc: um filtro seccomp para só essas chamadas e as passa a este processo.\n"
    "Não precisa de root.\n"
    "\n"
    "Programas setuid e setgid rodam sem o seu privilégio: o filtro exige\n"
    "no_new_privs, que vale para tudo o que PROGRAMA executar. Quando uma\n"
    "chamada volta ao kernel e é recusada (ENOTTY) por não ser possível\n"
    "atendê-la (um programa que se protegeu com PR_SET_DUMPABLE, sem root;\n"
    "descritores esgotados), balanca-host o diz uma vez na saída de erros.\n"
    "\n"
    "Entrada, saída e terminal passam direto; SIGINT, SIGTERM, SIGHUP e SIGQUIT\n"
    "enviados a balanca-host chegam a PROGRAMA. balanca-host termina quando\n"
    "PROGRAMA e todo processo que ele deixou tiverem terminado; se PROGRAMA já\n"
    "terminou e algum desses processos ainda roda, um desses sinais é passado a\n"
    "eles e balanca-host termina logo, sem esperá-los.\n"
    "\n"
    "Saída:\n"
    "  a de PROGRAMA   quando ele termina; 128+N se o sinal N o encerrou\n"
    "  0               para --help e --version\n"
    "  2               uso errado\n"
    "  126             PROGRAMA não pôde ser executado, ou o kernel recusou o\n"
    "                  filtro (o motivo é mostrado)\n"
    "  127             PROGRAMA não foi encontrado\n"
    "\n"
    "Exemplo: build/balanca-host -- python3 meu_host.py /dev/ttyV0\n";

// Each port the host opens costs the supervisor one descriptor (the watch
// that tells when it closes), and the host's processes each have a limit of
// their own: ours is raised as far as the system lets a user go. The
// program keeps the limit it was started with.
void ElevarLimiteDeDescritores() {
  rlimit limite{};
  if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);
  }
}

// Blocked here and read through a signalfd; the child restores AOriginal
// before it becomes the program.
int PrepararSinais(sigset_t& AOriginal) {
  sigset_t sinais;
  sigemptyset(&sinais);
  for (int sinal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&sinais, sinal);
  sigprocmask(SIG_BLOCK, &sinais, &AOriginal);
  return signalfd(-1, &sinais, SFD_CLOEXEC);
}

} // namespace

int main(int argc, char* argv[]) {
  int primeiro = 1;
  // Only the first argument is ours: after it, or after "--", everything
  // belongs to the program.
  const std::string_view opcao = primeiro < argc ? argv[primeiro] : "";
  if (opcao == "--help" || opcao == "-h") {
    std::cout << TextoDeAjuda;
    return 0;
  }
  if (opcao == "--version") {
    std::cout << "balanca-host " BALANCA_VERSAO "\n";
    return 0;
  }
  if (opcao == "--")
    ++primeiro;
  else if (opcao.starts_with("-")) {
    // A misspelt option would otherwise be run as a program of that name;
    // a program whose name starts with "-" comes after "--".
    Avisar("opção desconhecida: " + std::string(opcao) + " (um PROGRAMA que começa com \"-\" vem depois de \"--\")");
    const std::string_view ajuda = TextoDeAjuda;
    std::cerr << ajuda.substr(0, ajuda.find("\n\n") + 1);
    return SaidaDeUso;
  }
  if (primeiro >= argc) {
    Avisar("falta o PROGRAMA (balanca-host --help explica o uso)");
    return SaidaDeUso;
  }
  sigset_t original;
  const int sinais = PrepararSinais(original);
  // Whatever the program leaves running is reaped here, so that the end of
  // the last one is seen.
  if (sinais < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
    Avisar(std::string("não foi possível preparar os sinais: ") + std::strerror(errno));
    return 126;
  }
  try {
    const TFilho filho = Lancar(argv + primeiro, original);
    ElevarLimiteDeDescritores();
    return Supervisionar(filho, sinais);
  } catch (const ELancamento& erro) {
    Avisar(erro.what());
    return erro.Saida;
  }
}
