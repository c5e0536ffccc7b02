// A host on Mono's System.IO.Ports, as .NET point-of-sale code opens a
// scale: DTR up, ENQ, then the reply up to ETX, printed in hexadecimal.
using System;
using System.IO.Ports;
using System.Text;

class HostMono {
  static int Main(string[] AArgumentos) {
    var porta = new SerialPort(AArgumentos[0], 9600, Parity.None, 8, StopBits.One);
    porta.DtrEnable = true;
    porta.ReadTimeout = 10000;
    porta.Open();
    porta.Write(new byte[] { 0x05 }, 0, 1);
    var resposta = new StringBuilder();
    int lido;
    do {
      lido = porta.ReadByte();
      resposta.AppendFormat("{0:X2} ", lido);
    } while (lido != 0x03);
    porta.Close();
    Console.WriteLine(resposta.ToString().Trim());
    return 0;
  }
}
