/* A host thread blocked in TIOCMIWAIT while the rest of the host goes on.
 * Modes: "fechar" closes the port under the waiting thread; "sinal"
 * interrupts it with a signal. Prints the wait's result and, before that,
 * a TIOCMGET the main thread made meanwhile. */

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

static int porta = -1;
static volatile int esperando = 0;

static void* esperar(void* nada) {
  esperando = 1;
  int resultado = ioctl(porta, TIOCMIWAIT, TIOCM_CD | TIOCM_DSR);
  printf("TIOCMIWAIT %d %d\n", resultado, resultado == 0 ? 0 : errno);
  fflush(stdout);
  return nada;
}

static void nada_a_fazer(int sinal) {
  (void)sinal;
}

static void descansar(void) {
  struct timespec pausa = {0, 100 * 1000 * 1000};
  nanosleep(&pausa, NULL);
}

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "uso: espera_linhas DISPOSITIVO fechar|sinal\n");
    return 2;
  }
  porta = open(argv[1], O_RDWR | O_NOCTTY);
  if (porta < 0) {
    perror(argv[1]);
    return 2;
  }
  struct sigaction acao;
  memset(&acao, 0, sizeof acao);
  acao.sa_handler = nada_a_fazer; /* no SA_RESTART: the wait ends with EINTR */
  sigaction(SIGUSR1, &acao, NULL);
  pthread_t thread;
  pthread_create(&thread, NULL, esperar, NULL);
  while (!esperando)
    descansar();
  /* The wait must not hold up the supervisor: this call is answered while
     the other thread still waits. */
  int linhas = 0;
  int resultado = ioctl(porta, TIOCMGET, &linhas);
  printf("TIOCMGET %d 0x%03x\n", resultado, linhas);
  fflush(stdout);
  descansar(); /* gives the waiting call time to reach the supervisor */
  if (strcmp(argv[2], "sinal") == 0)
    pthread_kill(thread, SIGUSR1);
  else
    close(porta);
  pthread_join(thread, NULL);
  return 0;
}
