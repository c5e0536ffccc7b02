# A Telnet client gone wrong, on a plain socket: what no real client sends,
# and what the scale must answer as RFC 2217 has it or end with a bound.
# Prints one word per case: what the scale did.
import socket
import sys
import time

IAC, SB, SE = 255, 250, 240


def conectar(porta):
    s = socket.create_connection(("127.0.0.1", int(porta)), timeout=20)
    s.sendall(bytes([IAC, 251, 44]))  # WILL COM-PORT-OPTION
    return s


def ler_ate(s, fim, segundos=20):
    lido = b""
    limite = time.monotonic() + segundos
    while fim not in lido and time.monotonic() < limite:
        pedaco = s.recv(4096)
        if not pedaco:
            return lido, True
        lido += pedaco
    return lido, False


def esperar_fim(s, segundos=20):
    limite = time.monotonic() + segundos
    while time.monotonic() < limite:
        if not s.recv(4096):
            return True
    return False


# A subnegotiation that never ends: the connection must.
def longa(porta):
    s = conectar(porta)
    s.sendall(bytes([IAC, SB, 44, 1]) + b"\x00" * 200)
    print("fechou" if esperar_fim(s) else "aberta")


# A data size of 9 bits: answered with the size in force.
def fora(porta):
    s = conectar(porta)
    pedido = bytes([IAC, SB, 44, 2, 9, IAC, SE])
    s.sendall(pedido)
    lido, _ = ler_ate(s, bytes([IAC, SB, 44, 102]) + b"\x08" + bytes([IAC, SE]))
    print("resposta" if bytes([44, 102, 8]) in lido else "sem resposta: " + lido.hex(" "))


# Ten thousand no-operations, then a request: the frame still comes.
def inundacao(porta):
    s = conectar(porta)
    s.sendall(bytes([IAC, 241]) * 10000 + b"\x05")
    lido, _ = ler_ate(s, b"\x03")
    print("quadro" if b"\x02" in lido and lido.endswith(b"\x03") else "sem quadro: " + lido[-20:].hex(" "))


# Connects and never says a word of the option.
def silencio(porta):
    s = socket.create_connection(("127.0.0.1", int(porta)), timeout=30)
    print("fechou" if esperar_fim(s, 30) else "aberta")


if __name__ == "__main__":
    globals()[sys.argv[1]](sys.argv[2])
