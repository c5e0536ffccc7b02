/* A host that opens DISPOSITIVO again and again, up to N times or until its
 * descriptors run out, with a TIOCMGET after each open; then closes them all,
 * opens it once more and asks again. Prints how the calls ended:
 *   abertas A
 *   respondidas R
 *   recusadas E   (ENOTTY: the kernel's own answer on a pseudo-terminal)
 *   outras O      (any other failure)
 *   depois 0xLINHAS, or depois -1 ERRNO */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "uso: muitas_portas DISPOSITIVO N\n");
    return 2;
  }
  const int vezes = atoi(argv[2]);
  int* portas = calloc((size_t)vezes, sizeof(int));
  int abertas = 0, respondidas = 0, recusadas = 0, outras = 0;
  for (; abertas < vezes; ++abertas) {
    portas[abertas] = open(argv[1], O_RDWR | O_NOCTTY);
    if (portas[abertas] < 0)
      break;
    int linhas = 0;
    if (ioctl(portas[abertas], TIOCMGET, &linhas) == 0)
      ++respondidas;
    else if (errno == ENOTTY)
      ++recusadas;
    else
      ++outras;
  }
  for (int i = 0; i < abertas; ++i)
    close(portas[i]);
  printf("abertas %d\nrespondidas %d\nrecusadas %d\noutras %d\n", abertas, respondidas,
         recusadas, outras);
  const int porta = open(argv[1], O_RDWR | O_NOCTTY);
  int linhas = 0;
  if (ioctl(porta, TIOCMGET, &linhas) == 0)
    printf("depois 0x%03x\n", linhas);
  else
    printf("depois -1 %d\n", errno);
  free(portas);
  return 0;
}
