/*
 * Runs the server's side of Telnet with its serial port option (RFC 2217), turning a byte stream
 * into plain data, replies and line settings. Receber feeds bytes one at a time to a state machine
 * that keeps its place between calls, so a command may arrive split over several chunks. Finished
 * option verbs go to Negociar and finished subnegotiations to PedidoComPort, which updates the
 * host's line, masks and control signals. Nothing is sent from here: data, reply bytes, purge
 * flags, warnings and a fatal error pile up in the TEfeitosComPort the caller passes in.
 */
#include "SessaoComPort.h"

namespace Balanca {

namespace {

constexpr std::uint8_t Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr std::uint8_t Binaria = 0, SemGoAhead = 3, ComPort = 44;
// The server's answer to a client's request carries the request's code
// plus this.
constexpr std::uint8_t DoServidor = 100;

// These are the numbers that travel on the wire, so they can't be reordered or renumbered. A reply
// adds DoServidor: DefinirBaud goes back as 101, Purgar as 112.
enum : std::uint8_t {
  Assinatura = 0,
  DefinirBaud = 1,
  DefinirBits = 2,
  DefinirParidade = 3,
  DefinirParada = 4,
  DefinirControle = 5,
  AvisarLinha = 6,
  AvisarModem = 7,
  SuspenderFluxo = 8,
  RetomarFluxo = 9,
  MascaraDeLinha = 10,
  MascaraDeModem = 11,
  Purgar = 12,
};

constexpr std::string_view AssinaturaDaBalanca = "balanca-virtual";
constexpr std::uint32_t BaudMaximo = 4000000;

// The count constructor keeps a zero byte as a real character, which replies such as a mask of 0
// depend on.
std::string Byte(std::uint8_t AValor) {
  return std::string(1, static_cast<char>(AValor));
}

// Gives decimal text; a uint8_t appended straight to a string would go in as a raw character
// instead.
std::string Numero(std::size_t AValor) {
  return std::to_string(AValor);
}

// Options the scale takes on either side: binary data, no go-ahead and
// the serial port. It never echoes: a host's requests are no frames.
bool Aceita(std::uint8_t AOpcao) {
  return AOpcao == Binaria || AOpcao == SemGoAhead || AOpcao == ComPort;
}

} // namespace

// 9600 baud, 8 bits, parity 1 and stop 1 give "9600 8N1". Parity is an index into the letters, so
// a value above 5 is caught before the lookup, and stop code 3 means one and a half bits.
std::string TextoDaLinhaComPort(const TLinhaComPort& ALinha) {
  static constexpr char paridades[] = "?NOEMS";
  const char paridade = ALinha.Paridade <= 5 ? paridades[ALinha.Paridade] : '?';
  std::string parada = ALinha.Parada == 3 ? "1,5" : Numero(ALinha.Parada);
  return Numero(ALinha.Baud) + " " + Numero(ALinha.Bits) + paridade + parada;
}

// Translates ordinary settings into the option's codes: parity 1 none, 2 odd, 3 even. Any other
// parity letter becomes none, any stop count but 2 becomes 1, and a baud of zero or less is stored
// as 0.
TLinhaComPort LinhaComPortDe(int ABaud, int ABits, char AParidade, int AStop) {
  TLinhaComPort linha;
  linha.Baud = ABaud > 0 ? static_cast<std::uint32_t>(ABaud) : 0;
  linha.Bits = static_cast<std::uint8_t>(ABits);
  linha.Paridade = AParidade == 'E' || AParidade == 'e'   ? 3
                   : AParidade == 'O' || AParidade == 'o' ? 2
                                                          : 1;
  linha.Parada = AStop == 2 ? 2 : 1;
  return linha;
}

// The host's line starts equal to the scale's, so a host that queries before setting anything is
// told the scale's own settings.
TSessaoComPort::TSessaoComPort(TLinhaComPort ALinhaDaBalanca)
    : FLinhaDaBalanca(ALinhaDaBalanca), FLinhaDoHost(ALinhaDaBalanca) {}

// Doubles each 255 so that the other side takes it as data and not as the start of a command.
std::string TSessaoComPort::Escapar(std::string_view ADados) {
  std::string escapado;
  escapado.reserve(ADados.size());
  for (const char c : ADados) {
    escapado += c;
    if (static_cast<std::uint8_t>(c) == Iac)
      escapado += c;
  }
  return escapado;
}

void TSessaoComPort::Receber(std::string_view ABytes, TEfeitosComPort& AEfeitos) {
  for (const char c : ABytes) {
    // Once an error is set, the rest of the chunk is dropped unread.
    ReceberByte(static_cast<std::uint8_t>(c), AEfeitos);
    if (!AEfeitos.Erro.empty())
      return;
  }
}

void TSessaoComPort::ReceberByte(std::uint8_t AByte, TEfeitosComPort& AEfeitos) {
  switch (FEstado) {
  case TEstado::Dados:
    if (AByte == Iac)
      FEstado = TEstado::Iac;
    else
      AEfeitos.Dados += static_cast<char>(AByte);
    return;
  case TEstado::Iac:
    FEstado = TEstado::Dados;
    if (AByte == Iac)
      AEfeitos.Dados += static_cast<char>(AByte);
    else if (AByte >= Will) {
      // The verb has to be kept because its option is the next byte, which may come only in a
      // later chunk.
      FVerbo = AByte;
      FEstado = TEstado::Verbo;
    } else if (AByte == Sb) {
      // Bytes left from an earlier subnegotiation, handled or discarded, must not run into this
      // one.
      FSub.clear();
      FEstado = TEstado::Sub;
    }
    // Any other command (NOP, go-ahead, break, a stray SE) asks nothing of
    // a port.
    return;
  case TEstado::Verbo:
    FEstado = TEstado::Dados;
    Negociar(FVerbo, AByte, AEfeitos);
    return;
  case TEstado::Sub:
    if (AByte == Iac)
      FEstado = TEstado::SubIac;
    else
      AcrescentarNaSub(AByte, AEfeitos);
    return;
  case TEstado::SubIac:
    if (AByte == Se) {
      FEstado = TEstado::Dados;
      Subnegociacao(AEfeitos);
    } else if (AByte == Iac) {
      // A doubled IAC inside a subnegotiation is one data byte of 255; it is stored once and
      // counts once towards the limit.
      FEstado = TEstado::Sub;
      AcrescentarNaSub(AByte, AEfeitos);
    } else {
      // RFC 854 leaves a command inside a subnegotiation undefined; taking
      // it as the end keeps a broken client from swallowing the data after.
      FEstado = TEstado::Dados;
      AEfeitos.Avisos.push_back("subnegociação Telnet sem IAC SE: descartada");
    }
    return;
  }
}

// The cap keeps a subnegotiation that never ends from growing memory without bound; the byte that
// would pass it sets the error that stops Receber.
void TSessaoComPort::AcrescentarNaSub(std::uint8_t AByte, TEfeitosComPort& AEfeitos) {
  if (FSub.size() < MaximoDaSubnegociacao)
    FSub += static_cast<char>(AByte);
  else
    AEfeitos.Erro =
        "subnegociação Telnet sem fim (mais de " + Numero(MaximoDaSubnegociacao) + " bytes)";
}

void TSessaoComPort::Negociar(std::uint8_t AVerbo, std::uint8_t AOpcao, TEfeitosComPort& AEfeitos) {
  auto enviar = [&](std::uint8_t AResposta) {
    AEfeitos.Resposta += Byte(Iac) + Byte(AResposta) + Byte(AOpcao);
  };
  // Taken before the flags change, so that the end of the method can tell the moment negotiation
  // completes from a later verb.
  const bool estavaNegociada = Negociada();
  // Only a change is answered (RFC 854: no acknowledging what already
  // holds), so two sides that agree never loop; a refusal always is.
  if (AVerbo == Do) {
    if (!Aceita(AOpcao))
      enviar(Wont);
    else if (!FLocal[AOpcao]) {
      FLocal[AOpcao] = true;
      enviar(Will);
    }
  } else if (AVerbo == Dont) {
    if (FLocal[AOpcao]) {
      FLocal[AOpcao] = false;
      enviar(Wont);
    }
  } else if (AVerbo == Will) {
    if (!Aceita(AOpcao))
      enviar(Dont);
    else if (!FRemota[AOpcao]) {
      FRemota[AOpcao] = true;
      enviar(Do);
    }
  } else if (FRemota[AOpcao]) { // WONT
    FRemota[AOpcao] = false;
    enviar(Dont);
  }
  // A client that reads CTS or DSR needs one report of the lines first.
  if (!estavaNegociada && Negociada() && !FModemNotificado) {
    // Nothing here clears this flag, so the unasked report goes out once, even if the option is
    // dropped and agreed again.
    FModemNotificado = true;
    NotificarModem(AEfeitos);
  }
}

// FSub holds the option, the request code and then the value, already unescaped. The value may be
// empty.
void TSessaoComPort::Subnegociacao(TEfeitosComPort& AEfeitos) {
  if (FSub.size() < 2 || static_cast<std::uint8_t>(FSub[0]) != ComPort)
    return; // another option's, or empty: nothing a port does
  // The value is a view into FSub, so no request handler may change FSub while it runs.
  PedidoComPort(static_cast<std::uint8_t>(FSub[1]), std::string_view(FSub).substr(2), AEfeitos);
}

// Only the value is escaped, since the framing IACs must stay single. Setting 9600 baud is
// answered with IAC SB 44 101 0 0 37 128 IAC SE.
void TSessaoComPort::Responder(std::uint8_t ACodigo, std::string_view AValor,
                               TEfeitosComPort& AEfeitos) const {
  AEfeitos.Resposta += Byte(Iac) + Byte(Sb) + Byte(ComPort) +
                       Byte(static_cast<std::uint8_t>(ACodigo + DoServidor)) + Escapar(AValor) +
                       Byte(Iac) + Byte(Se);
}

void TSessaoComPort::NotificarModem(TEfeitosComPort& AEfeitos) const {
  Responder(AvisarModem, Byte(LinhasDeModem & FMascaraDeModem), AEfeitos);
}

void TSessaoComPort::PedidoComPort(std::uint8_t ACodigo, std::string_view AValor,
                                   TEfeitosComPort& AEfeitos) {
  switch (ACodigo) {
  case Assinatura:
    if (!AValor.empty())
      AEfeitos.Avisos.push_back("o host se apresenta: " + std::string(AValor.substr(0, 40)));
    return Responder(Assinatura, AssinaturaDaBalanca, AEfeitos);
  case DefinirBaud:
    return MudarBaud(AValor, AEfeitos);
  case DefinirBits:
    return MudarByte(ACodigo, AValor, 5, 8, FLinhaDoHost.Bits, AEfeitos);
  case DefinirParidade:
    return MudarByte(ACodigo, AValor, 1, 5, FLinhaDoHost.Paridade, AEfeitos);
  case DefinirParada:
    return MudarByte(ACodigo, AValor, 1, 3, FLinhaDoHost.Parada, AEfeitos);
  case DefinirControle:
    return MudarControle(AValor, AEfeitos);
  case AvisarLinha:
    // Nothing ever waits or goes wrong on this line: both shift registers empty.
    return Responder(AvisarLinha, Byte(0x60 & FMascaraDeLinha), AEfeitos);
  case AvisarModem:
    return NotificarModem(AEfeitos);
  // RFC 2217 gives these no answer: the server's own code would ask the
  // client to stop sending.
  case SuspenderFluxo:
    FSuspensa = true;
    return;
  case RetomarFluxo:
    FSuspensa = false;
    return;
  case MascaraDeLinha:
    if (AValor.size() == 1)
      FMascaraDeLinha = static_cast<std::uint8_t>(AValor[0]);
    // A value that isn't exactly one byte leaves the mask as it was, and the answer reports the
    // mask in force.
    return Responder(MascaraDeLinha, Byte(FMascaraDeLinha), AEfeitos);
  case MascaraDeModem:
    if (AValor.size() == 1)
      FMascaraDeModem = static_cast<std::uint8_t>(AValor[0]);
    // The new mask is confirmed first, and the report that follows is already filtered by it.
    Responder(MascaraDeModem, Byte(FMascaraDeModem), AEfeitos);
    return NotificarModem(AEfeitos);
  case Purgar: {
    // A value of the wrong length counts as 0, which purges nothing and raises the warning below.
    // The purge itself is left to the caller through the two flags.
    const std::uint8_t qual = AValor.size() == 1 ? static_cast<std::uint8_t>(AValor[0]) : 0;
    if (qual == 1 || qual == 3)
      AEfeitos.PurgarRecebidos = true;
    if (qual == 2 || qual == 3)
      AEfeitos.PurgarTransmitidos = true;
    if (qual < 1 || qual > 3)
      AEfeitos.Avisos.push_back("PURGE-DATA com valor fora do RFC 2217: " + Numero(qual));
    return Responder(Purgar, AValor.substr(0, 1), AEfeitos);
  }
  default:
    AEfeitos.Avisos.push_back("pedido COM-PORT-OPTION desconhecido: " + Numero(ACodigo));
  }
}

// The value is four bytes, highest first: 0, 0, 37, 128 is 37 * 256 + 128 = 9600. Zero is a query
// and changes nothing. Whatever came, even a malformed value, the answer carries the rate now in
// force.
void TSessaoComPort::MudarBaud(std::string_view AValor, TEfeitosComPort& AEfeitos) {
  if (AValor.size() == 4) {
    std::uint32_t baud = 0;
    for (const char c : AValor)
      baud = (baud << 8) | static_cast<std::uint8_t>(c);
    if (baud > BaudMaximo)
      AEfeitos.Avisos.push_back("o host pede " + Numero(baud) + " baud, fora do alcance: fica " +
                                Numero(FLinhaDoHost.Baud));
    else if (baud != 0)
      FLinhaDoHost.Baud = baud;
  } else {
    AEfeitos.Avisos.push_back("SET-BAUDRATE malformado (" + Numero(AValor.size()) + " bytes)");
  }
  const std::uint32_t baud = FLinhaDoHost.Baud;
  std::string valor;
  for (int deslocamento = 24; deslocamento >= 0; deslocamento -= 8)
    valor += static_cast<char>((baud >> deslocamento) & 0xFF);
  Responder(DefinirBaud, valor, AEfeitos);
}

// ACampo refers to a field of FLinhaDoHost, so an accepted value is stored before the reply reads
// it back. Callers pass an AMenor of at least 1, which leaves 0 free as the query. Asking for 9
// data bits while 8 are set warns and answers 8.
void TSessaoComPort::MudarByte(std::uint8_t ACodigo, std::string_view AValor, std::uint8_t AMenor,
                               std::uint8_t AMaior, std::uint8_t& ACampo,
                               TEfeitosComPort& AEfeitos) {
  // A wrong length also becomes 0, so the size is tested again below to tell it from a real query,
  // which gets no warning.
  const std::uint8_t pedido = AValor.size() == 1 ? static_cast<std::uint8_t>(AValor[0]) : 0;
  if (pedido >= AMenor && pedido <= AMaior)
    ACampo = pedido;
  else if (pedido != 0 || AValor.size() != 1)
    AEfeitos.Avisos.push_back("pedido COM-PORT-OPTION " + Numero(ACodigo) +
                              " fora do alcance: fica " + Numero(ACampo));
  // A value out of range gets the one in force, which the client reads as a
  // refusal, as RFC 2217 has it.
  Responder(ACodigo, Byte(ACampo), AEfeitos);
}

void TSessaoComPort::MudarControle(std::string_view AValor, TEfeitosComPort& AEfeitos) {
  // 0xFF matches no case, so a value of the wrong length ends in the default warning.
  const std::uint8_t pedido = AValor.size() == 1 ? static_cast<std::uint8_t>(AValor[0]) : 0xFF;
  // This start value answers query 0, and also any unknown code, with the outbound flow control in
  // force.
  std::uint8_t resposta = FFluxoSaida;
  switch (pedido) {
  case 0:
    break;
  case 1:
  case 2:
  case 3:
  case 17:
  case 18:
    resposta = FFluxoSaida = pedido;
    break;
  // Codes 4, 7, 10 and 13 only ask; each is answered with the code that would set the present
  // state, such as 8 when DTR is on and 9 when it is off.
  case 4:
    resposta = FBreak ? 5 : 6;
    break;
  case 5:
  case 6:
    FBreak = pedido == 5;
    resposta = pedido;
    break;
  case 7:
    resposta = FDtr ? 8 : 9;
    break;
  case 8:
  case 9:
    FDtr = pedido == 8;
    resposta = pedido;
    break;
  case 10:
    resposta = FRts ? 11 : 12;
    break;
  case 11:
  case 12:
    FRts = pedido == 11;
    resposta = pedido;
    break;
  case 13:
    resposta = FFluxoEntrada;
    break;
  // Inbound flow control is kept apart from the outbound setting, so choosing one never alters the
  // other.
  case 14:
  case 15:
  case 16:
  case 19:
    resposta = FFluxoEntrada = pedido;
    break;
  default:
    AEfeitos.Avisos.push_back("SET-CONTROL fora do RFC 2217: " + Numero(pedido));
  }
  Responder(DefinirControle, Byte(resposta), AEfeitos);
}

} // namespace Balanca
