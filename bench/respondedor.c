/* The floor for the latency benchmark: the least a responder on a
 * pseudo-terminal can do. It opens DEVICE raw at 9600 8N1, waits in poll,
 * and answers every ENQ byte with one fixed frame in one write, until the
 * other end goes away or it gets SIGTERM. */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static const char quadro[] = "\00201000\003";

static int abrir(const char *caminho) {
  int fd = open(caminho, O_RDWR | O_NOCTTY);
  struct termios linha;
  if (fd < 0 || tcgetattr(fd, &linha) != 0)
    return -1;
  cfmakeraw(&linha);
  cfsetspeed(&linha, B9600);
  linha.c_cflag |= CLOCAL | CREAD;
  linha.c_cc[VMIN] = 1;
  linha.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &linha) != 0)
    return -1;
  tcflush(fd, TCIOFLUSH);
  return fd;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "uso: %s DISPOSITIVO\n", argv[0]);
    return 2;
  }
  int fd = abrir(argv[1]);
  if (fd < 0) {
    fprintf(stderr, "%s: %s\n", argv[1], strerror(errno));
    return 2;
  }
  for (;;) {
    struct pollfd espera = {fd, POLLIN, 0};
    if (poll(&espera, 1, -1) < 0 && errno != EINTR)
      return 1;
    char bloco[256];
    ssize_t lidos = read(fd, bloco, sizeof bloco);
    if (lidos <= 0) {
      if (lidos < 0 && errno == EINTR)
        continue;
      return 0; /* the host went away */
    }
    for (ssize_t i = 0; i < lidos; ++i)
      if (bloco[i] == 0x05 && write(fd, quadro, sizeof quadro - 1) != (ssize_t)(sizeof quadro - 1))
        return 1;
  }
}
