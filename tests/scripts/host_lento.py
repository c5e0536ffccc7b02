#!/usr/bin/env python3
# A host that reads slowly: 8 to 128 bytes every 10 ms for a while, then at
# full speed, until it has read all it waits for. Each read is due 10 ms
# after the one before, not 10 ms after it returned, so the pace holds on a
# loaded machine.
#
#   host_lento.py ler BYTES SEGUNDOS SAIDA
#       reads from standard input (a terminal opened by the caller).
#   host_lento.py pty LIGACAO ENQS SEGUNDOS SAIDA
#       makes a pseudo-terminal of its own, LIGACAO leading to the end the
#       tool opens, and holds the other, as a host on a real line holds its
#       port; once LIGACAO.vai exists it writes ENQS ENQs there while it
#       reads ENQS replies of 7 bytes. It then makes LIGACAO.lido and keeps
#       its end open, as a host stays on its line, until LIGACAO.fim
#       exists.
import os
import random
import sys
import threading
import time
import tty


def ler(descritor, total, lento, saida):
    random.seed(26)
    inicio = time.monotonic()
    proxima = inicio
    lidos = 0
    with open(saida, "wb") as arquivo:
        while lidos < total:
            if time.monotonic() - inicio < lento:
                proxima += 0.01
                time.sleep(max(0.0, proxima - time.monotonic()))
                quanto = random.randint(8, 128)
            else:
                quanto = 65536
            dados = os.read(descritor, min(quanto, total - lidos))
            if not dados:
                break
            arquivo.write(dados)
            lidos += len(dados)
    return lidos == total


def escrever(descritor, dados):
    while dados:
        dados = dados[os.write(descritor, dados):]


def pty(ligacao, enqs, lento, saida):
    mestre, escravo = os.openpty()
    tty.setraw(mestre)
    tty.setraw(escravo)
    os.symlink(os.ttyname(escravo), ligacao)
    while not os.path.exists(ligacao + ".vai"):
        time.sleep(0.01)
    escritor = threading.Thread(target=escrever, args=(mestre, b"\x05" * enqs), daemon=True)
    escritor.start()
    ok = ler(mestre, enqs * 7, lento, saida)
    open(ligacao + ".lido", "w").close()
    while not os.path.exists(ligacao + ".fim"):
        time.sleep(0.01)
    return ok


if __name__ == "__main__":
    if sys.argv[1] == "ler":
        ok = ler(0, int(sys.argv[2]), float(sys.argv[3]), sys.argv[4])
    else:
        ok = pty(sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    sys.exit(0 if ok else 1)
