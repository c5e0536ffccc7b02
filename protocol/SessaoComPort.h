#pragma once
// The scale's side of a Telnet connection that carries a serial port
// (RFC 854 with the COM-PORT-OPTION of RFC 2217): what a client sends is
// split into the port's data and the option's requests, and every request
// gets its answer here, at once, so that no client waits on the scale.
// Pure code: the caller moves the bytes and acts on the effects.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Balanca {

// A line in the option's own codes.
struct TLinhaComPort {
  std::uint32_t Baud = 9600;
  std::uint8_t Bits = 8;
  std::uint8_t Paridade = 1; // 1 none, 2 odd, 3 even, 4 mark, 5 space
  std::uint8_t Parada = 1;   // 1 one stop bit, 2 two, 3 one and a half
  bool operator==(const TLinhaComPort&) const = default;
};

// "9600 7E1", "4800 8N1,5", as the log and "estado" show a line.
std::string TextoDaLinhaComPort(const TLinhaComPort& ALinha);

// The scale's line ("9600", 7, 'E', 0 or 2 stop) in the option's codes.
TLinhaComPort LinhaComPortDe(int ABaud, int ABits, char AParidade, int AStop);

// What one chunk from the client asks of the caller.
struct TEfeitosComPort {
  std::string Dados;               // the port's bytes, an escaped 0xFF made one again
  std::string Resposta;            // to go back to the client as it is, before any data
  bool PurgarRecebidos = false;    // drop what the scale sent and the client has not got
  bool PurgarTransmitidos = false; // drop what the client sent and the scale has not read
  std::vector<std::string> Avisos; // news for the log
  std::string Erro; // the client broke the protocol past repair: close it, saying this
};

class TSessaoComPort {
public:
  // Longest subnegotiation taken; a longer one is a client gone wrong.
  static constexpr std::size_t MaximoDaSubnegociacao = 64;
  // The modem lines a scale that asserts DTR and RTS shows through a null
  // modem cable: CTS, DSR and carrier detect.
  static constexpr std::uint8_t LinhasDeModem = 0x10 | 0x20 | 0x80;

  explicit TSessaoComPort(TLinhaComPort ALinhaDaBalanca);

  // The line the scale's side is set to; the host's starts as this.
  void MudarLinhaDaBalanca(TLinhaComPort ALinha) { FLinhaDaBalanca = ALinha; }

  // Parses ABytes, which may end anywhere, even inside a command.
  void Receber(std::string_view ABytes, TEfeitosComPort& AEfeitos);

  // ADados as data on the connection: every 0xFF doubled.
  static std::string Escapar(std::string_view ADados);

  // Whether the client has agreed to the option (either direction).
  bool Negociada() const { return FLocal[OpcaoComPort] || FRemota[OpcaoComPort]; }
  // Whether the client asked the scale to hold its data (FLOWCONTROL-SUSPEND).
  bool Suspensa() const { return FSuspensa; }
  const TLinhaComPort& LinhaDoHost() const { return FLinhaDoHost; }
  // Whether the line the host set differs from the scale's.
  bool LinhaDifere() const { return !(FLinhaDoHost == FLinhaDaBalanca); }

private:
  static constexpr std::uint8_t OpcaoComPort = 44;
  enum class TEstado { Dados, Iac, Verbo, Sub, SubIac };

  void ReceberByte(std::uint8_t AByte, TEfeitosComPort& AEfeitos);
  void AcrescentarNaSub(std::uint8_t AByte, TEfeitosComPort& AEfeitos);
  void Negociar(std::uint8_t AVerbo, std::uint8_t AOpcao, TEfeitosComPort& AEfeitos);
  void Subnegociacao(TEfeitosComPort& AEfeitos);
  void PedidoComPort(std::uint8_t ACodigo, std::string_view AValor, TEfeitosComPort& AEfeitos);
  void MudarBaud(std::string_view AValor, TEfeitosComPort& AEfeitos);
  // Data size, parity, stop size: one byte, 0 asks, [AMenor, AMaior] sets.
  void MudarByte(std::uint8_t ACodigo, std::string_view AValor, std::uint8_t AMenor,
                 std::uint8_t AMaior, std::uint8_t& ACampo, TEfeitosComPort& AEfeitos);
  void MudarControle(std::string_view AValor, TEfeitosComPort& AEfeitos);
  void Responder(std::uint8_t ACodigo, std::string_view AValor, TEfeitosComPort& AEfeitos) const;
  void NotificarModem(TEfeitosComPort& AEfeitos) const;

  TLinhaComPort FLinhaDaBalanca;
  TLinhaComPort FLinhaDoHost;
  TEstado FEstado = TEstado::Dados;
  std::uint8_t FVerbo = 0;
  std::string FSub;
  bool FLocal[256] = {};  // options the scale does (the client said DO)
  bool FRemota[256] = {}; // options the client does (it said WILL)
  bool FModemNotificado = false;
  bool FSuspensa = false;
  std::uint8_t FFluxoSaida = 1;    // SET-CONTROL 1, 2, 3, 17 or 18
  std::uint8_t FFluxoEntrada = 14; // 14, 15, 16 or 19
  bool FDtr = true;
  bool FRts = true;
  bool FBreak = false;
  std::uint8_t FMascaraDeLinha = 0;
  std::uint8_t FMascaraDeModem = 0xFF;
};

} // namespace Balanca
