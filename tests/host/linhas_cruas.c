/* A host that makes its modem-line calls straight to the kernel, without
 * libc's ioctl wrapper, as Free Pascal programs do. Built static. Opens
 * DISPOSITIVO and prints each call's result: "NAME result [errno] [lines]". */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

/* The libc syscall function still turns a kernel error into -1 with errno set, so callers can
   report errno as they would after ioctl. */
static long chamar(int descritor, unsigned long pedido, void* argumento) {
  return syscall(SYS_ioctl, descritor, pedido, argumento);
}

static void mostrar(const char* nome, long resultado, int erro) {
  if (resultado == 0)
    printf("%s 0", nome);
  else
    printf("%s %ld %d", nome, resultado, erro);
}

static void mudar(int descritor, const char* nome, unsigned long pedido, int linhas) {
  long resultado = chamar(descritor, pedido, &linhas);
  /* errno counts only after a failure. After a success it may hold an old value, which mostrar
     leaves out when the result is 0. */
  mostrar(nome, resultado, errno);
  printf("\n");
}

static void ler(int descritor) {
  int linhas = 0;
  long resultado = chamar(descritor, TIOCMGET, &linhas);
  mostrar("TIOCMGET", resultado, errno);
  if (resultado == 0)
    printf(" 0x%03x", linhas);
  printf("\n");
}

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "uso: linhas_cruas DISPOSITIVO\n");
    return 2;
  }
  int descritor = open(argv[1], O_RDWR | O_NOCTTY);
  if (descritor < 0) {
    perror(argv[1]);
    return 2;
  }
  ler(descritor);
  mudar(descritor, "TIOCMBIC", TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
  ler(descritor);
  mudar(descritor, "TIOCMBIS", TIOCMBIS, TIOCM_DTR);
  ler(descritor);
  /* TIOCMSET replaces the whole set, where TIOCMBIC and TIOCMBIS touch just the named lines: DTR,
     raised just before, is missing from this value and so is asked to drop. */
  mudar(descritor, "TIOCMSET", TIOCMSET, TIOCM_RTS | TIOCM_LE);
  ler(descritor);
  long resultado = chamar(descritor, TIOCMGET, NULL);
  mostrar("TIOCMGET(NULL)", resultado, errno);
  printf("\n");
  /* Twenty ints make up the 80 bytes of serial_icounter_struct. Slots left unwritten keep the -1,
     and index 19 shows whether the write reached the end. */
  int contadores[20];
  for (int i = 0; i < 20; ++i)
    contadores[i] = -1;
  resultado = chamar(descritor, TIOCGICOUNT, contadores);
  mostrar("TIOCGICOUNT", resultado, errno);
  if (resultado == 0)
    printf(" %d %d %d %d", contadores[0], contadores[3], contadores[5], contadores[19]);
  printf("\n");
  return 0;
}
