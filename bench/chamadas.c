/* Times system calls for bench/host.sh:
 *   chamadas getppid|fionread|tiocmget VEZES [vazio] [esperas E]
 * getppid: a call no filter looks at beyond its number; fionread: FIONREAD
 * on a pseudo-terminal, an ioctl the launcher's filter checks and lets by;
 * tiocmget: TIOCMGET on a pseudo-terminal, answered by the launcher.
 * "vazio" first installs a seccomp filter that allows everything: the cost
 * any filter adds. "esperas E" first leaves E threads waiting in TIOCMIWAIT
 * on the same port (under the launcher only).
 *
 * The calls are made in 1,000 batches, and what is printed is the median
 * batch's time per call, in nanoseconds: on a shared machine a batch that
 * lost the processor to another program is an outlier, which the median
 * leaves out, where an average over the whole run would count it. */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { Lotes = 1000 };

static int porta = -1;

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

static int instalar_filtro_vazio(void) {
  struct sock_filter permitir = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  struct sock_fprog programa = {1, &permitir};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
             ? (int)syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &programa)
             : -1;
}

static volatile pid_t* esperando = NULL;

static void* esperar(void* argumento) {
  volatile pid_t* tid = argumento;
  *tid = (pid_t)syscall(SYS_gettid);
  syscall(SYS_ioctl, porta, TIOCMIWAIT, TIOCM_CD);
  return NULL;
}

/* Whether the thread sleeps inside ioctl, as /proc shows it. */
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

/* E threads in TIOCMIWAIT, every one of them inside the call. */
static int deixar_esperando(int esperas) {
  esperando = calloc((size_t)esperas, sizeof *esperando);
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  pthread_attr_setstacksize(&atributos, 64 * 1024);
  for (int i = 0; i < esperas; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, &atributos, esperar, (void*)&esperando[i]) != 0)
      return -1;
    pthread_detach(thread);
  }
  int prontas = 0;
  for (int tentativa = 0; tentativa < 60000 && prontas < esperas; ++tentativa) {
    while (prontas < esperas && esperando[prontas] != 0 && dentro_do_ioctl(esperando[prontas]))
      ++prontas;
    if (prontas < esperas)
      usleep(1000);
  }
  return prontas == esperas ? 0 : -1;
}

static long chamar(int medida) {
  int linhas = 0;
  switch (medida) {
  case 0:
    return syscall(SYS_getppid);
  case 1:
    return syscall(SYS_ioctl, porta, FIONREAD, &linhas);
  default:
    return syscall(SYS_ioctl, porta, TIOCMGET, &linhas);
  }
}

static int comparar(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char* argv[]) {
  static const char* const medidas[] = {"getppid", "fionread", "tiocmget"};
  int medida = -1;
  for (int i = 0; argc >= 3 && i < 3; ++i)
    if (strcmp(argv[1], medidas[i]) == 0)
      medida = i;
  const long vezes = argc >= 3 ? atol(argv[2]) : 0;
  if (medida < 0 || vezes < Lotes) {
    fprintf(stderr, "uso: chamadas getppid|fionread|tiocmget VEZES [vazio] [esperas E]\n");
    return 2;
  }
  int esperas = 0;
  for (int i = 3; i < argc; ++i) {
    if (strcmp(argv[i], "vazio") == 0 && instalar_filtro_vazio() != 0) {
      printf("filtro: %s\n", strerror(errno));
      return 1;
    }
    if (strcmp(argv[i], "esperas") == 0 && i + 1 < argc)
      esperas = atoi(argv[++i]);
  }
  porta = abrir_pseudoterminal();
  if (porta < 0 || (esperas > 0 && deixar_esperando(esperas) != 0)) {
    printf("falhou ao preparar: %s\n", strerror(errno));
    return 1;
  }
  static double por_lote[Lotes];
  const long por_vez = vezes / Lotes;
  for (int lote = 0; lote < Lotes; ++lote) {
    const double inicio = agora_ns();
    for (long i = 0; i < por_vez; ++i)
      if (chamar(medida) < 0) {
        printf("falhou: %s\n", strerror(errno));
        return 1;
      }
    por_lote[lote] = (agora_ns() - inicio) / (double)por_vez;
  }
  qsort(por_lote, Lotes, sizeof por_lote[0], comparar);
  printf("%.0f\n", por_lote[Lotes / 2]);
  fflush(stdout);
  _exit(0); /* the waiting threads end with us */
}
