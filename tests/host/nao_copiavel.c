/* A host the kernel marks as not dumpable, as it marks a setuid program: a
 * supervisor without root may not take its descriptors. Opens a new
 * pseudo-terminal and asks for its lines twice; prints each result as
 * "TIOCMGET 0 0xLINHAS" or "TIOCMGET -1 ERRNO". */

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>

int main(void) {
  if (prctl(PR_SET_DUMPABLE, 0) != 0) {
    perror("PR_SET_DUMPABLE");
    return 2;
  }
  const int porta = open("/dev/ptmx", O_RDWR | O_NOCTTY);
  if (porta < 0) {
    perror("/dev/ptmx");
    return 2;
  }
  for (int i = 0; i < 2; ++i) {
    int linhas = 0;
    if (ioctl(porta, TIOCMGET, &linhas) == 0)
      printf("TIOCMGET 0 0x%03x\n", linhas);
    else
      printf("TIOCMGET -1 %d\n", errno);
  }
  return 0;
}
