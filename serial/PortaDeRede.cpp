// A network port: one host at a time on a listening socket, its bytes
// carried to and from the slave of the port's pair by a thread of its own,
// which answers the Telnet side of "rfc2217://" at once, whatever the scale
// is doing.

#include "PortasProprias.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace Balanca {

namespace {

using namespace std::chrono_literals;

// What the scale sent waits here while the host reads slowly; past it the
// scale's own writes wait, as on a line with flow control.
constexpr std::size_t SaidaRetida = 64 * 1024;
// A host that reads nothing while its requests pile up answers here: past
// this it is let go.
constexpr std::size_t SaidaMaxima = 1024 * 1024;
constexpr std::size_t MaximoDeRecusados = 4;
// A Telnet client negotiates at once; one that has said nothing of the
// option by then is no RFC 2217 client.
constexpr auto PrazoDaNegociacao = 10s;
// A refused client gets its negotiation answered, then the reason, once it
// has been quiet this long or at the latest after the longer bound.
constexpr auto SilencioDoRecusado = 1s;
constexpr auto PrazoDoRecusado = 5s;
constexpr auto PrazoDaDespedida = 2s;
// The longest the thread sleeps: a bound on how late a deadline is seen.
constexpr int EsperaMaximaMs = 100;

std::string TextoDoErro(int ACodigo) {
  return std::strerror(ACodigo);
}

std::string TextoDoPar(const sockaddr_storage& AEndereco, socklen_t ATamanho) {
  char host[NI_MAXHOST];
  char porta[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&AEndereco), ATamanho, host, sizeof host, porta,
                  sizeof porta, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  if (AEndereco.ss_family == AF_INET6)
    return "[" + std::string(host) + "]:" + porta;
  return std::string(host) + ":" + porta;
}

// 0 or the system's error number; the listening socket in ASocket.
int Escutar(const TFormaDaPorta& AForma, int& ASocket) {
  sockaddr_storage endereco{};
  socklen_t tamanho = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&endereco);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&endereco);
  if (inet_pton(AF_INET, AForma.Endereco.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(AForma.Porta);
    tamanho = sizeof *v4;
  } else if (inet_pton(AF_INET6, AForma.Endereco.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(AForma.Porta);
    tamanho = sizeof *v6;
  } else {
    return EINVAL;
  }
  ASocket = socket(endereco.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (ASocket < 0)
    return errno;
  // A scale restarted at once must get its port back while the last
  // connection's remains linger.
  const int sim = 1;
  setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
  if (endereco.ss_family == AF_INET6)
    setsockopt(ASocket, IPPROTO_IPV6, IPV6_V6ONLY, &sim, sizeof sim);
  if (bind(ASocket, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
      listen(ASocket, 4) != 0)
    return errno;
  return 0;
}

// As much of ATexto as the descriptor takes now, taken off its front; the
// error number when it failed, 0 otherwise.
int EnviarOQueCabe(int ADescritor, std::string& ATexto, bool ASocket) {
  while (!ATexto.empty()) {
    const ssize_t enviados = ASocket ? send(ADescritor, ATexto.data(), ATexto.size(), MSG_NOSIGNAL)
                                     : write(ADescritor, ATexto.data(), ATexto.size());
    if (enviados > 0) {
      ATexto.erase(0, static_cast<std::size_t>(enviados));
      continue;
    }
    if (enviados < 0 && errno == EINTR)
      continue;
    if (enviados < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return 0;
    return enviados < 0 ? errno : EIO;
  }
  return 0;
}

void FecharSocket(int& ASocket) {
  if (ASocket >= 0)
    close(ASocket);
  ASocket = -1;
}

} // namespace

int TPortaDeRede::Criar(const TFormaDaPorta& AForma, const std::string& ADispositivo,
                        TAvisosDasPortas& AAvisos, std::unique_ptr<TPortaPropriaFeita>& APorta) {
  auto porta = std::unique_ptr<TPortaDeRede>(new TPortaDeRede(AForma, ADispositivo, AAvisos));
  if (const int erro = porta->FPar.Criar())
    return erro;
  if (const int erro = Escutar(AForma, porta->FEscuta))
    return erro;
  if (pipe2(porta->FAcordar, O_CLOEXEC | O_NONBLOCK) != 0)
    return errno;
  porta->FLinha = std::thread([p = porta.get()] { p->Rodar(); });
  porta->Avisar("esperando um host");
  APorta = std::move(porta);
  return 0;
}

TPortaDeRede::TPortaDeRede(const TFormaDaPorta& AForma, const std::string& ADispositivo,
                           TAvisosDasPortas& AAvisos)
    : FForma(AForma), FDispositivo(ADispositivo), FAvisos(AAvisos) {}

TPortaDeRede::~TPortaDeRede() {
  FParar = true;
  if (FLinha.joinable()) {
    const char acorda = 0;
    [[maybe_unused]] const ssize_t escrito = write(FAcordar[1], &acorda, 1);
    FLinha.join();
  }
  FecharSocket(FHost);
  for (auto& recusado : FRecusados)
    FecharSocket(recusado->Socket);
  FecharSocket(FEscuta);
  FecharSocket(FAcordar[0]);
  FecharSocket(FAcordar[1]);
}

void TPortaDeRede::Avisar(const std::string& AAviso) {
  FAvisos.Avisar(FDispositivo + ": " + AAviso);
}

void TPortaDeRede::GuardarLinha(const TLinhaComPort& ALinha) {
  const std::lock_guard trava(FTrava);
  FLinhaDaBalanca = ALinha;
}

TLinhaComPort TPortaDeRede::LinhaDaBalanca() const {
  const std::lock_guard trava(FTrava);
  return FLinhaDaBalanca;
}

std::string TPortaDeRede::Estado() const {
  const std::lock_guard trava(FTrava);
  std::string estado = "rede_host=" + (FParDoHost.empty() ? std::string("nenhum") : FParDoHost) +
                       "\nrede_bytes_do_host=" + std::to_string(FBytesDoHost.load()) +
                       "\nrede_bytes_para_o_host=" + std::to_string(FBytesParaOHost.load()) + "\n";
  if (FForma.Tipo == TTipoDePortaPropria::Rfc2217)
    estado += "rede_linha_do_host=" + FLinhaDoHost + "\n";
  return estado;
}

void TPortaDeRede::Rodar() {
  while (!FParar) {
    std::vector<pollfd> vigias;
    vigias.push_back({FAcordar[0], POLLIN, 0});
    vigias.push_back({FEscuta, POLLIN, 0});
    // With no host the scale's bytes go nowhere, as on an unplugged line.
    const bool ler =
        FHost < 0 || (FParaOHost.size() < SaidaRetida && !(FSessao && FSessao->Suspensa()));
    vigias.push_back(
        {FPar.Escravo(),
         static_cast<short>((ler ? POLLIN : 0) | (FParaABalanca.empty() ? 0 : POLLOUT)), 0});
    vigias.push_back({FHost,
                      static_cast<short>((FParaABalanca.empty() ? POLLIN : 0) |
                                         (FParaOHost.empty() ? 0 : POLLOUT)),
                      0});
    for (const auto& recusado : FRecusados)
      vigias.push_back({recusado->Socket,
                        static_cast<short>(POLLIN | (recusado->Saida.empty() ? 0 : POLLOUT)), 0});
    if (poll(vigias.data(), vigias.size(), EsperaMaximaMs) < 0 && errno != EINTR)
      break;
    if (vigias[1].revents != 0)
      Aceitar();
    if (vigias[2].revents & POLLIN)
      LerDaBalanca();
    if (vigias[2].revents & POLLOUT)
      EscreverNaBalanca();
    if (FHost >= 0 && vigias[3].revents & (POLLIN | POLLHUP | POLLERR))
      LerDoHost();
    if (FHost >= 0 && vigias[3].revents & POLLOUT)
      EscreverNoHost();
    // Those accepted just now are not in this round's list.
    const std::size_t vigiados = vigias.size() - 4;
    for (std::size_t i = 0; i < vigiados && i < FRecusados.size(); ++i)
      AtenderRecusado(*FRecusados[i], vigias[4 + i].revents);
    std::erase_if(FRecusados, [](const auto& ARecusado) { return ARecusado->Socket < 0; });
    VerificarPrazos();
  }
}

void TPortaDeRede::Aceitar() {
  sockaddr_storage endereco{};
  socklen_t tamanho = sizeof endereco;
  const int socket = accept4(FEscuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho,
                             SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (socket < 0)
    return;
  const std::string par = TextoDoPar(endereco, tamanho);
  if (FHost >= 0)
    return Recusar(socket, par);
  // A frame is one write from the scale: it should leave as one segment.
  const int sim = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
  FHost = socket;
  FConectouEm = std::chrono::steady_clock::now();
  FParaOHost.clear();
  FParaABalanca.clear();
  FUltimaDiferenca.clear();
  const TLinhaComPort linha = LinhaDaBalanca();
  if (FForma.Tipo == TTipoDePortaPropria::Rfc2217)
    FSessao.emplace(linha);
  // What the scale sent to no one is no news for the new host.
  tcflush(FPar.Escravo(), TCIFLUSH);
  {
    const std::lock_guard trava(FTrava);
    FParDoHost = par;
    FLinhaDoHost = TextoDaLinhaComPort(linha);
  }
  FBytesDoHost = 0;
  FBytesParaOHost = 0;
  Avisar("host " + par + " conectado");
}

void TPortaDeRede::Recusar(int ASocket, const std::string& APar) {
  std::string dono;
  {
    const std::lock_guard trava(FTrava);
    dono = FParDoHost;
  }
  Avisar("recusado o host " + APar + ": a porta já tem um host (" + dono + ")");
  // A Telnet client is answered first, so that it opens and then reads why.
  if (FForma.Tipo == TTipoDePortaPropria::Rfc2217 && FRecusados.size() < MaximoDeRecusados) {
    auto recusado = std::make_unique<TRecusado>();
    recusado->Socket = ASocket;
    recusado->Par = APar;
    recusado->Sessao.emplace(LinhaDaBalanca());
    recusado->Inicio = recusado->Ultimo = std::chrono::steady_clock::now();
    FRecusados.push_back(std::move(recusado));
    return;
  }
  shutdown(ASocket, SHUT_RDWR);
  close(ASocket);
}

void TPortaDeRede::Encerrar(const std::string& AMotivo) {
  Avisar("host " + FParDoHost + " " + AMotivo + "; a balança espera o próximo");
  FecharSocket(FHost);
  FSessao.reset();
  FParaOHost.clear();
  FParaABalanca.clear();
  const std::lock_guard trava(FTrava);
  FParDoHost.clear();
}

// A client sets its line one field at a time: the line it wants is the one
// in force when it sends data, and only then is a difference news.
void TPortaDeRede::CompararLinhas(bool AChegaramDados) {
  const std::string doHost = TextoDaLinhaComPort(FSessao->LinhaDoHost());
  {
    const std::lock_guard trava(FTrava);
    FLinhaDoHost = doHost;
  }
  std::string diferenca;
  if (FSessao->LinhaDifere())
    diferenca = "o host pede a linha " + doHost + "; a balança está em " +
                TextoDaLinhaComPort(LinhaDaBalanca()) + " (e responde assim mesmo)";
  if (!AChegaramDados)
    return;
  if (diferenca != FUltimaDiferenca && !diferenca.empty())
    Avisar(diferenca);
  FUltimaDiferenca = diferenca;
}

void TPortaDeRede::LerDoHost() {
  char bloco[4096];
  const ssize_t lidos = recv(FHost, bloco, sizeof bloco, 0);
  if (lidos < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
    return;
  if (lidos <= 0)
    return Encerrar(lidos == 0 ? "saiu" : "caiu (" + TextoDoErro(errno) + ")");
  const std::string_view chegou(bloco, static_cast<std::size_t>(lidos));
  if (!FSessao) {
    FParaABalanca.append(chegou);
    FBytesDoHost += chegou.size();
    return;
  }
  FSessao->MudarLinhaDaBalanca(LinhaDaBalanca());
  TEfeitosComPort efeitos;
  FSessao->Receber(chegou, efeitos);
  FParaOHost += efeitos.Resposta;
  if (efeitos.PurgarRecebidos)
    tcflush(FPar.Escravo(), TCIFLUSH);
  if (efeitos.PurgarTransmitidos) {
    FParaABalanca.clear();
    tcflush(FPar.Mestre(), TCIFLUSH);
  }
  FParaABalanca += efeitos.Dados;
  FBytesDoHost += efeitos.Dados.size();
  for (const std::string& aviso : efeitos.Avisos)
    Avisar("host " + FParDoHost + ": " + aviso);
  if (!efeitos.Erro.empty())
    return Encerrar("encerrado: " + efeitos.Erro);
  CompararLinhas(!efeitos.Dados.empty());
  EscreverNoHost();
}

void TPortaDeRede::EscreverNoHost() {
  if (const int erro = EnviarOQueCabe(FHost, FParaOHost, true))
    return Encerrar("caiu (" + TextoDoErro(erro) + ")");
  if (FParaOHost.size() > SaidaMaxima)
    Encerrar("não lê o que recebe: encerrado");
}

void TPortaDeRede::LerDaBalanca() {
  char bloco[4096];
  const ssize_t lidos = read(FPar.Escravo(), bloco, sizeof bloco);
  if (lidos <= 0 || FHost < 0)
    return;
  const std::string_view saiu(bloco, static_cast<std::size_t>(lidos));
  FParaOHost += FSessao ? TSessaoComPort::Escapar(saiu) : std::string(saiu);
  FBytesParaOHost += saiu.size();
  EscreverNoHost();
}

void TPortaDeRede::EscreverNaBalanca() {
  EnviarOQueCabe(FPar.Escravo(), FParaABalanca, false);
}

void TPortaDeRede::AtenderRecusado(TRecusado& ARecusado, short AEventos) {
  if (AEventos & (POLLIN | POLLHUP | POLLERR)) {
    char bloco[4096];
    const ssize_t lidos = recv(ARecusado.Socket, bloco, sizeof bloco, 0);
    if (lidos <= 0 && !(lidos < 0 && (errno == EAGAIN || errno == EINTR)))
      return FecharSocket(ARecusado.Socket);
    if (lidos > 0 && !ARecusado.Despedido) {
      TEfeitosComPort efeitos;
      ARecusado.Sessao->Receber(std::string_view(bloco, static_cast<std::size_t>(lidos)), efeitos);
      ARecusado.Saida += efeitos.Resposta;
      ARecusado.Ultimo = std::chrono::steady_clock::now();
      if (!efeitos.Erro.empty() || ARecusado.Saida.size() > SaidaMaxima)
        return FecharSocket(ARecusado.Socket);
    }
  }
  if (EnviarOQueCabe(ARecusado.Socket, ARecusado.Saida, true) != 0)
    FecharSocket(ARecusado.Socket);
}

void TPortaDeRede::Despedir(TRecusado& ARecusado) {
  std::string dono;
  {
    const std::lock_guard trava(FTrava);
    dono = FParDoHost.empty() ? "outro host" : FParDoHost;
  }
  ARecusado.Saida += TSessaoComPort::Escapar("balanca-virtual: porta ocupada por " + dono + "\r\n");
  EnviarOQueCabe(ARecusado.Socket, ARecusado.Saida, true);
  // Not closed yet: a client that sees its connection end drops what it had
  // not read, the reason among it.
  ARecusado.Despedido = true;
  ARecusado.Inicio = std::chrono::steady_clock::now();
}

void TPortaDeRede::VerificarPrazos() {
  const auto agora = std::chrono::steady_clock::now();
  if (FHost >= 0 && FSessao && !FSessao->Negociada() && agora - FConectouEm > PrazoDaNegociacao)
    Encerrar("não negociou a COM-PORT-OPTION (RFC 2217) em 10 s: encerrado");
  for (auto& recusado : FRecusados) {
    if (recusado->Socket < 0)
      continue;
    if (recusado->Despedido) {
      // It reads the reason and goes, or is let go.
      if (agora - recusado->Inicio > PrazoDaDespedida) {
        shutdown(recusado->Socket, SHUT_RDWR);
        FecharSocket(recusado->Socket);
      }
    } else if ((recusado->Sessao->Negociada() && agora - recusado->Ultimo > SilencioDoRecusado) ||
               agora - recusado->Inicio > PrazoDoRecusado) {
      Despedir(*recusado);
    }
  }
}

} // namespace Balanca
