// The probe on a scale's network port, as a host reaches it: a TCP
// connection, and for rfc2217:// the COM-PORT-OPTION asked for with the
// probe's own line, 9600 8N1. The Telnet side is read with the protocol's
// session, whose parsing is the same on either end.

#include "Espera.h"
#include "FormaDaPorta.h"
#include "PortaDoHost.h"

#include <cerrno>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Balanca::Consulta {

namespace {

constexpr int PrazoDaConexaoMs = 5000;

std::string Bytes(std::initializer_list<int> AValores) {
  std::string texto;
  for (const int valor : AValores)
    texto += static_cast<char>(valor);
  return texto;
}

// WILL and DO COM-PORT-OPTION, then 9600 baud, 8 bits, no parity, one stop bit.
std::string AberturaRfc2217() {
  constexpr int iac = 255, sb = 250, se = 240, will = 251, fazer = 253, comPort = 44;
  return Bytes({iac, will, comPort, iac,  fazer, comPort, iac, sb, comPort, 1,
                0,   0,    0x25,    0x80, iac,   se,      iac, sb, comPort, 2,
                8,   iac,  se,      iac,  sb,    comPort, 3,   1,  iac,     se,
                iac, sb,   comPort, 4,    1,     iac,     se});
}

} // namespace

void TPortaDoHost::ConectarNaRede() {
  const std::optional<TFormaDaPorta> forma = LerFormaDaPorta(FCaminho);
  if (!forma)
    LancarNaoFoiPossivel("entender o endereço " + FCaminho, EINVAL);
  sockaddr_storage endereco{};
  socklen_t tamanho = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&endereco);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&endereco);
  if (inet_pton(AF_INET, forma->Endereco.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(forma->Porta);
    tamanho = sizeof *v4;
  } else if (inet_pton(AF_INET6, forma->Endereco.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(forma->Porta);
    tamanho = sizeof *v6;
  } else {
    LancarNaoFoiPossivel("entender o endereço " + FCaminho, EINVAL);
  }
  FDescritor = ::socket(endereco.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (FDescritor < 0)
    LancarNaoFoiPossivel("abrir " + FCaminho, errno);
  FRede = true;
  const int sim = 1;
  ::setsockopt(FDescritor, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
  if (::connect(FDescritor, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0) {
    if (errno != EINPROGRESS)
      LancarNaoFoiPossivel("conectar a " + FCaminho, errno);
    pollfd vigia{FDescritor, POLLOUT, 0};
    if (::poll(&vigia, 1, PrazoDaConexaoMs) != 1)
      LancarNaoFoiPossivel("conectar a " + FCaminho, ETIMEDOUT);
    int erro = 0;
    socklen_t tamanhoDoErro = sizeof erro;
    ::getsockopt(FDescritor, SOL_SOCKET, SO_ERROR, &erro, &tamanhoDoErro);
    if (erro != 0)
      LancarNaoFoiPossivel("conectar a " + FCaminho, erro);
  }
  if (forma->Tipo != TTipoDePortaPropria::Rfc2217)
    return;
  FTelnet.emplace(TLinhaComPort{});
  const std::string abertura = AberturaRfc2217();
  const int erro = EscreverTudoOuErrno(FDescritor, abertura, PrazoDe(PrazoDaConexaoMs));
  if (erro != 0)
    LancarNaoFoiPossivel("negociar com " + FCaminho, erro);
}

std::string TPortaDoHost::DadosDaRede(std::string_view AChegou) {
  if (!FTelnet)
    return std::string(AChegou);
  // The server's answers to what the probe asked need none: what the
  // session would say back (its own modem report among it) stays unsaid.
  TEfeitosComPort efeitos;
  FTelnet->Receber(AChegou, efeitos);
  return efeitos.Dados;
}

} // namespace Balanca::Consulta
