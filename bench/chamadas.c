/* Times system calls for bench/host.sh: "tiocmget N" makes N TIOCMGET on a
 * pseudo-terminal of its own; "outras N" makes N getppid. Prints the
 * average in nanoseconds per call, or the errno of the first failure. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static double agora_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int abrir_pseudoterminal(void) {
  int mestre = posix_openpt(O_RDWR | O_NOCTTY);
  if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0)
    return -1;
  return open(ptsname(mestre), O_RDWR | O_NOCTTY);
}

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "uso: chamadas tiocmget|outras N\n");
    return 2;
  }
  const long vezes = atol(argv[2]);
  const int linhas_do_modem = strcmp(argv[1], "tiocmget") == 0;
  const int porta = linhas_do_modem ? abrir_pseudoterminal() : -1;
  int linhas = 0;
  const double inicio = agora_ns();
  for (long i = 0; i < vezes; ++i) {
    const long resultado =
        linhas_do_modem ? syscall(SYS_ioctl, porta, TIOCMGET, &linhas) : syscall(SYS_getppid);
    if (resultado < 0) {
      printf("falhou: %s\n", strerror(errno));
      return 1;
    }
  }
  printf("%.0f\n", (agora_ns() - inicio) / (double)vezes);
  return 0;
}
