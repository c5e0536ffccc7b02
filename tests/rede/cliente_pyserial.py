# A host on pyserial's own handlers (Debian's python3-serial): socket://,
# rfc2217:// or a device path opened with serial.Serial. Each case prints
# what it read, one frame in hex per line, for the test to compare; every
# wait is bounded.
import sys
import time

import serial

ENQ = b"\x05"
ETX = 0x03


def abrir(url, **opcoes):
    opcoes.setdefault("timeout", 5)
    if "://" in url:
        return serial.serial_for_url(url, **opcoes)
    return serial.Serial(url, **opcoes)


def ler_quadro(porta):
    """Bytes up to ETX, or what came before the time ran out."""
    lido = bytearray()
    fim = time.monotonic() + 10
    while time.monotonic() < fim:
        pedaco = porta.read(1)
        if not pedaco:
            break
        lido += pedaco
        if pedaco[0] == ETX:
            break
    return bytes(lido)


def pedir(porta, pedido=ENQ):
    porta.write(pedido)
    print(ler_quadro(porta).hex(" "), flush=True)


def ler(url, vezes="1"):
    with abrir(url, baudrate=9600, bytesize=8, parity="N") as porta:
        for _ in range(int(vezes)):
            pedir(porta)


# Line changes and purges between requests, as a host that reconfigures.
def mudar(url):
    with abrir(url, baudrate=9600, bytesize=7, parity="E") as porta:
        pedir(porta)
        porta.baudrate = 4800
        porta.bytesize = 8
        porta.parity = "N"
        porta.reset_input_buffer()
        porta.reset_output_buffer()
        pedir(porta)
        porta.baudrate = 9600
        porta.reset_input_buffer()
        pedir(porta)
        print("cts=%s dsr=%s cd=%s" % (porta.cts, porta.dsr, porta.cd), flush=True)


# Goes away after two bytes of the frame.
def meio(url):
    porta = abrir(url)
    porta.write(ENQ)
    print(porta.read(2).hex(" "), flush=True)
    porta.close()


# A byte 0xFF towards the scale, then a request.
def iac(url):
    with abrir(url) as porta:
        porta.write(b"\xff\xff\xff")
        time.sleep(1)
        pedir(porta)


# The first host reads, a second is refused and told why, the first reads on.
def segundo(url):
    with abrir(url) as primeiro:
        pedir(primeiro)
        try:
            segundo_ = abrir(url)
        except serial.SerialException as erro:
            print("segundo nao abriu: %s" % erro, flush=True)
        else:
            # Byte by byte: pyserial drops a read's bytes when the
            # connection ends inside it.
            recebido = bytearray()
            fim = time.monotonic() + 15
            while time.monotonic() < fim and not recebido.endswith(b"\n"):
                try:
                    pedaco = segundo_.read(1)
                except serial.SerialException:
                    break
                if not pedaco:
                    break
                recebido += pedaco
            print("segundo leu: %s" % bytes(recebido).decode("utf-8", "replace").strip(), flush=True)
            segundo_.close()
        pedir(primeiro)


if __name__ == "__main__":
    globals()[sys.argv[1]](*sys.argv[2:])
