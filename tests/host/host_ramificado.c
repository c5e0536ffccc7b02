/* A host whose port is used by a second thread and by a child process that
 * then runs another program: each prints what it saw, and writes one byte
 * to the port ('T' the thread, 'F' the child). */

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

static int porta = -1;

static void mostrar(const char* quem, int descritor) {
  int linhas = 0;
  if (ioctl(descritor, TIOCMGET, &linhas) == 0)
    printf("%s 0x%03x\n", quem, linhas);
  else
    perror(quem);
  fflush(stdout);
}

static void* na_thread(void* nada) {
  int rts = TIOCM_RTS;
  if (ioctl(porta, TIOCMBIS, &rts) != 0)
    perror("thread TIOCMBIS");
  mostrar("thread", porta);
  if (write(porta, "T", 1) != 1)
    perror("thread write");
  return nada;
}

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "uso: host_ramificado DISPOSITIVO OUTRO_PROGRAMA\n");
    return 2;
  }
  porta = open(argv[1], O_RDWR | O_NOCTTY);
  int ambas = TIOCM_DTR | TIOCM_RTS;
  if (porta < 0 || ioctl(porta, TIOCMBIC, &ambas) != 0) {
    perror(argv[1]);
    return 2;
  }
  pthread_t thread;
  pthread_create(&thread, NULL, na_thread, NULL);
  pthread_join(thread, NULL);
  pid_t filho = fork();
  if (filho == 0) {
    /* The same open port, inherited; then a port opened anew. */
    mostrar("filho", porta);
    int outra = open(argv[1], O_RDWR | O_NOCTTY);
    mostrar("filho, porta nova", outra);
    close(outra);
    if (write(porta, "F", 1) != 1)
      perror("filho write");
    execl(argv[2], argv[2], argv[1], (char*)NULL);
    perror(argv[2]);
    _exit(127);
  }
  int estado = 0;
  waitpid(filho, &estado, 0);
  mostrar("pai", porta);
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : 1;
}
