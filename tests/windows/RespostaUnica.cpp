// resposta_unica PORTA PAYLOAD: a scale reduced to one reply, for the test
// that reads the frame on the Linux side of the pair. Opens PORTA as the
// window does, waits (60 s at most) for a chunk that is a weight request,
// answers it with STX PAYLOAD ETX and ends. Exit status 0 once answered, 1
// on a serial error or when no request came.

#include "BlockSerial.h"
#include "Protocolo.h"

#include <cstdio>

#include <windows.h>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: resposta_unica PORTA PAYLOAD\n");
    return 2;
  }
  try {
    Balanca::TBlockSerial porta;
    porta.SetRaiseExcept(true);
    porta.Connect(argv[1]);
    porta.Config(9600, 8, 'N', 0, false, false);
    const ULONGLONG fim = GetTickCount64() + 60000;
    while (GetTickCount64() < fim) {
      if (porta.WaitingData() > 0 && Balanca::EhPedidoDePeso(porta.RecvPacket(100))) {
        porta.SetDeadlockTimeout(1000);
        porta.SendString(Balanca::MontarQuadro(argv[2]));
        return 0;
      }
      Sleep(20);
    }
    std::fprintf(stderr, "resposta_unica: no request came\n");
  } catch (const Balanca::ESynaSerError& erro) {
    std::fprintf(stderr, "resposta_unica: %s\n", erro.what());
  }
  return 1;
}
