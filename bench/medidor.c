/* The host's side of the latency benchmark. Opens DEVICE raw at 9600 8N1
 * and sends COUNT requests (ENQ), one at a time: each waits for a whole
 * frame (STX ... ETX) or for the limit, and its latency is the time from
 * the write of ENQ to the arrival of ETX. Before each request it rests a
 * random time below GAP_MS (0: none, requests back to back) and drops
 * whatever is waiting, so a late reply never counts for the next request.
 * Prints one line: count, missed, then min, median, p99 and max in ms with
 * three decimals (or "-" when nothing came). */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static long long agora_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static int abrir(const char *caminho) {
  int fd = open(caminho, O_RDWR | O_NOCTTY | O_NONBLOCK);
  struct termios linha;
  if (fd < 0 || tcgetattr(fd, &linha) != 0)
    return -1;
  cfmakeraw(&linha);
  cfsetspeed(&linha, B9600);
  linha.c_cflag |= CLOCAL | CREAD;
  return tcsetattr(fd, TCSANOW, &linha) == 0 ? fd : -1;
}

static void descartar(int fd) {
  char bloco[256];
  while (read(fd, bloco, sizeof bloco) > 0) {
  }
}

/* Microseconds until ETX came, or -1 when LIMITE_US passed first. */
static long long um_pedido(int fd, long long limite_us) {
  const long long inicio = agora_us();
  if (write(fd, "\005", 1) != 1)
    return -1;
  int em_quadro = 0;
  for (;;) {
    const long long resta = inicio + limite_us - agora_us();
    if (resta <= 0)
      return -1;
    struct pollfd espera = {fd, POLLIN, 0};
    if (poll(&espera, 1, (int)((resta + 999) / 1000)) <= 0)
      continue;
    char bloco[64];
    const ssize_t lidos = read(fd, bloco, sizeof bloco);
    for (ssize_t i = 0; i < lidos; ++i) {
      if (bloco[i] == 0x02)
        em_quadro = 1;
      else if (bloco[i] == 0x03 && em_quadro)
        return agora_us() - inicio;
    }
  }
}

static int comparar(const void *a, const void *b) {
  const long long x = *(const long long *)a, y = *(const long long *)b;
  return (x > y) - (x < y);
}

static void mostrar(long long us) { printf(" %lld.%03lld", us / 1000, us % 1000); }

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "uso: %s DISPOSITIVO QUANTOS INTERVALO_MS LIMITE_MS\n", argv[0]);
    return 2;
  }
  const int quantos = atoi(argv[2]), intervalo_ms = atoi(argv[3]);
  const long long limite_us = atoll(argv[4]) * 1000;
  const int fd = abrir(argv[1]);
  if (fd < 0 || quantos <= 0) {
    fprintf(stderr, "%s: %s\n", argv[1], strerror(errno));
    return 2;
  }
  long long *latencias = calloc((size_t)quantos, sizeof *latencias);
  int respondidos = 0;
  srand((unsigned)agora_us());
  for (int i = 0; i < quantos; ++i) {
    if (intervalo_ms > 0)
      usleep((useconds_t)(rand() % (intervalo_ms * 1000)));
    descartar(fd);
    const long long us = um_pedido(fd, limite_us);
    if (us >= 0)
      latencias[respondidos++] = us;
  }
  printf("%d %d", quantos, quantos - respondidos);
  if (respondidos == 0) {
    printf(" - - - -\n");
    return 0;
  }
  qsort(latencias, (size_t)respondidos, sizeof *latencias, comparar);
  const int p99 = (respondidos * 99 + 99) / 100 - 1;
  mostrar(latencias[0]);
  mostrar(latencias[(respondidos - 1) / 2]);
  mostrar(latencias[p99]);
  mostrar(latencias[respondidos - 1]);
  printf("\n");
  return 0;
}
