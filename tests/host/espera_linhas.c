/* Host threads blocked in TIOCMIWAIT while the rest of the host goes on.
 * Modes: "fechar" closes the port under the waiting threads; "sinal"
 * interrupts each with a signal. THREADS waiting threads (1 if not given).
 * Prints a TIOCMGET the main thread made while they all waited, then each
 * wait's result, one line per thread. */

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int porta = -1;

struct espera {
  pthread_t thread;
  volatile pid_t tid;
  int resultado, erro;
};

static void* esperar(void* argumento) {
  struct espera* espera = argumento;
  espera->tid = (pid_t)syscall(SYS_gettid);
  espera->resultado = ioctl(porta, TIOCMIWAIT, TIOCM_CD | TIOCM_DSR);
  espera->erro = espera->resultado == 0 ? 0 : errno;
  return NULL;
}

static void nada_a_fazer(int sinal) {
  (void)sinal;
}

static void descansar(void) {
  struct timespec pausa = {0, 10 * 1000 * 1000};
  nanosleep(&pausa, NULL);
}

/* Whether the thread is blocked inside ioctl: the kernel shows the number
 * of the call a sleeping thread is in, and "running" otherwise. */
static int dentro_do_ioctl(pid_t tid) {
  char caminho[64], linha[32] = "";
  snprintf(caminho, sizeof caminho, "/proc/self/task/%d/syscall", (int)tid);
  FILE* arquivo = fopen(caminho, "r");
  if (arquivo == NULL)
    return 0;
  const int lida = fgets(linha, sizeof linha, arquivo) != NULL;
  fclose(arquivo);
  return lida && atol(linha) == SYS_ioctl;
}

int main(int argc, char* argv[]) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "uso: espera_linhas DISPOSITIVO fechar|sinal [THREADS]\n");
    return 2;
  }
  const int quantas = argc == 4 ? atoi(argv[3]) : 1;
  porta = open(argv[1], O_RDWR | O_NOCTTY);
  if (porta < 0 || quantas < 1) {
    perror(argv[1]);
    return 2;
  }
  struct sigaction acao;
  memset(&acao, 0, sizeof acao);
  acao.sa_handler = nada_a_fazer; /* no SA_RESTART: the wait ends with EINTR */
  sigaction(SIGUSR1, &acao, NULL);
  struct espera* esperas = calloc((size_t)quantas, sizeof *esperas);
  for (int i = 0; i < quantas; ++i)
    pthread_create(&esperas[i].thread, NULL, esperar, &esperas[i]);
  for (int i = 0; i < quantas; ++i)
    while (esperas[i].tid == 0 || !dentro_do_ioctl(esperas[i].tid))
      descansar();
  /* The waits must not hold up the supervisor: this call is answered while
     the other threads still wait. It comes after theirs, so once it is
     answered the supervisor has taken every one of them. */
  int linhas = 0;
  int resultado = ioctl(porta, TIOCMGET, &linhas);
  printf("TIOCMGET %d 0x%03x\n", resultado, linhas);
  fflush(stdout);
  if (strcmp(argv[2], "sinal") == 0)
    for (int i = 0; i < quantas; ++i)
      pthread_kill(esperas[i].thread, SIGUSR1);
  else
    close(porta);
  for (int i = 0; i < quantas; ++i) {
    pthread_join(esperas[i].thread, NULL);
    printf("TIOCMIWAIT %d %d\n", esperas[i].resultado, esperas[i].erro);
  }
  free(esperas);
  return 0;
}
