#pragma once
// The parts behind PortaPropria.h: the pair every own port is made of, the
// link of "pty:", the thread of a network port, and the notices for the log.

#include "FormaDaPorta.h"
#include "SessaoComPort.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Balanca {

// Notices from any thread, taken on the core's; a byte in a pipe per
// notice wakes whoever watches it.
class TAvisosDasPortas {
public:
  TAvisosDasPortas();
  ~TAvisosDasPortas();
  void Avisar(std::string AAviso);
  std::vector<std::string> Tirar();
  int Descritor() const { return FLeitura; }

private:
  std::mutex FTrava;
  std::vector<std::string> FAvisos;
  int FLeitura = -1;
  int FEscrita = -1;
};

// A pseudo-terminal pair: the master, the tool's end, and a descriptor of
// the slave held open as long as the pair lives, so that the master never
// sees a hang-up while no host holds the slave (a host closing and opening
// it again is then no news) and the slave's line stays raw meanwhile.
class TParDePty {
public:
  TParDePty() = default;
  ~TParDePty();
  TParDePty(const TParDePty&) = delete;
  TParDePty& operator=(const TParDePty&) = delete;
  // 0 or the system's error number.
  int Criar();
  int Mestre() const { return FMestre; }
  int Escravo() const { return FEscravo; }
  const std::string& NomeDoEscravo() const { return FNome; }

private:
  int FMestre = -1;
  int FEscravo = -1;
  std::string FNome;
};

class TPortaPropriaFeita {
public:
  virtual ~TPortaPropriaFeita() = default;
  virtual int Mestre() const = 0;
  virtual void GuardarLinha(const TLinhaComPort&) {}
  virtual std::string Estado() const { return {}; }
};

// "pty:PATH": the pair and the link to its slave.
class TPortaPty : public TPortaPropriaFeita {
public:
  // 0 or the system's error number, APorta then untouched.
  static int Criar(const std::string& ACaminho, std::unique_ptr<TPortaPropriaFeita>& APorta);
  ~TPortaPty() override;
  int Mestre() const override { return FPar.Mestre(); }

private:
  TParDePty FPar;
  std::string FCaminho;
};

// "tcp://" and "rfc2217://": a listening socket, the pair, and a thread
// that carries bytes between the one connected host and the slave.
class TPortaDeRede : public TPortaPropriaFeita {
public:
  static int Criar(const TFormaDaPorta& AForma, const std::string& ADispositivo,
                   TAvisosDasPortas& AAvisos, std::unique_ptr<TPortaPropriaFeita>& APorta);
  ~TPortaDeRede() override;
  int Mestre() const override { return FPar.Mestre(); }
  void GuardarLinha(const TLinhaComPort& ALinha) override;
  std::string Estado() const override;

private:
  using TInstante = std::chrono::steady_clock::time_point;
  struct TRecusado {
    int Socket = -1;
    std::string Par;
    std::optional<TSessaoComPort> Sessao;
    std::string Saida;
    TInstante Inicio;
    TInstante Ultimo;
    bool Despedido = false;
  };

  TPortaDeRede(const TFormaDaPorta& AForma, const std::string& ADispositivo,
               TAvisosDasPortas& AAvisos);
  void Rodar();
  void Aceitar();
  void Recusar(int ASocket, const std::string& APar);
  void LerDoHost();
  void EscreverNoHost();
  void LerDaBalanca();
  void EscreverNaBalanca();
  void AtenderRecusado(TRecusado& ARecusado, short AEventos);
  void VerificarPrazos();
  void Despedir(TRecusado& ARecusado);
  void Encerrar(const std::string& AMotivo);
  void CompararLinhas(bool AChegaramDados);
  void Avisar(const std::string& AAviso);
  TLinhaComPort LinhaDaBalanca() const;

  TFormaDaPorta FForma;
  std::string FDispositivo;
  TAvisosDasPortas& FAvisos;
  TParDePty FPar;
  int FEscuta = -1;
  int FAcordar[2] = {-1, -1};
  std::atomic<bool> FParar{false};
  std::thread FLinha;

  // The thread's alone.
  int FHost = -1;
  std::optional<TSessaoComPort> FSessao;
  TInstante FConectouEm;
  std::string FParaOHost;
  std::string FParaABalanca;
  std::string FUltimaDiferenca;
  std::vector<std::unique_ptr<TRecusado>> FRecusados;

  // Shared with "estado" and the scale's line.
  mutable std::mutex FTrava;
  TLinhaComPort FLinhaDaBalanca;
  std::string FParDoHost;
  std::string FLinhaDoHost;
  std::atomic<unsigned long long> FBytesDoHost{0};
  std::atomic<unsigned long long> FBytesParaOHost{0};
};

} // namespace Balanca
