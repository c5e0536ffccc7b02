"""A host as drivers built on pyserial are: DTR and RTS set on open, the
scale's lines read, then ENQ and the reply. Prints the lines and the reply
in hexadecimal; an OSError from the port ends it with its traceback."""
import sys

import serial

ETX = b"\x03"

porta = serial.Serial(sys.argv[1], 9600, timeout=10)
porta.dtr = True
porta.rts = True
print("cd=%s dsr=%s cts=%s" % (porta.cd, porta.dsr, porta.cts))
porta.write(b"\x05")
resposta = porta.read_until(ETX)
print(" ".join("%02X" % b for b in resposta))
porta.close()
