/* A host that hands TIOCMGET (an int) and TIOCGICOUNT (80 bytes) a pointer
 * that runs over the end of a page into the next, under each arrangement of
 * the two pages' rights. The kernel stores the whole value or nothing; this
 * prints, per arrangement and call, the result and whether the bytes the
 * caller can see are still as they were:
 *   NAME ARRANGEMENT 0 (value written whole)
 *   NAME ARRANGEMENT -1 ERRNO intacta|alterada */

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

enum { Marca = 0xAA };

struct arranjo {
  const char* nome;
  int primeira, segunda;
};

static const struct arranjo arranjos[] = {
    {"ambas-graváveis", PROT_READ | PROT_WRITE, PROT_READ | PROT_WRITE},
    {"segunda-sem-acesso", PROT_READ | PROT_WRITE, PROT_NONE},
    {"segunda-só-leitura", PROT_READ | PROT_WRITE, PROT_READ},
    {"primeira-só-leitura", PROT_READ, PROT_READ | PROT_WRITE},
};

/* Whether every byte the caller may read still holds the mark. */
static int intacta(const unsigned char* paginas, long pagina, const struct arranjo* a) {
  for (long i = 0; i < 2 * pagina; ++i) {
    const int legivel = (i < pagina ? a->primeira : a->segunda) & PROT_READ;
    if (legivel && paginas[i] != Marca)
      return 0;
  }
  return 1;
}

static void tentar(int porta, const char* nome, unsigned long pedido, size_t tamanho,
                   const struct arranjo* a) {
  const long pagina = sysconf(_SC_PAGESIZE);
  unsigned char* paginas =
      mmap(NULL, (size_t)(2 * pagina), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  memset(paginas, Marca, (size_t)(2 * pagina));
  mprotect(paginas, (size_t)pagina, a->primeira);
  mprotect(paginas + pagina, (size_t)pagina, a->segunda);
  /* Half of the value on each page. */
  void* argumento = paginas + pagina - tamanho / 2;
  if (ioctl(porta, pedido, argumento) == 0)
    printf("%s %s 0\n", nome, a->nome);
  else
    printf("%s %s -1 %d %s\n", nome, a->nome, errno,
           intacta(paginas, pagina, a) ? "intacta" : "alterada");
  munmap(paginas, (size_t)(2 * pagina));
}

int main(int argc, char* argv[]) {
  if (argc != 2) {
    fprintf(stderr, "uso: linhas_na_borda DISPOSITIVO\n");
    return 2;
  }
  const int porta = open(argv[1], O_RDWR | O_NOCTTY);
  if (porta < 0) {
    perror(argv[1]);
    return 2;
  }
  for (size_t i = 0; i < sizeof arranjos / sizeof arranjos[0]; ++i) {
    tentar(porta, "TIOCMGET", TIOCMGET, sizeof(int), &arranjos[i]);
    tentar(porta, "TIOCGICOUNT", TIOCGICOUNT, sizeof(struct serial_icounter_struct),
           &arranjos[i]);
  }
  return 0;
}
