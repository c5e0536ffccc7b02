// The ports the tool made, one per name, kept until the tool ends.

#include "PortaPropria.h"

#include "PortasProprias.h"

#include <cerrno>
#include <map>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Balanca {

TAvisosDasPortas::TAvisosDasPortas() {
  int pontas[2];
  // Non-blocking at both ends: Tirar's drain must stop once the pipe is empty, and a write must
  // not stall a port's thread while it holds the lock.
  if (pipe2(pontas, O_CLOEXEC | O_NONBLOCK) == 0) {
    FLeitura = pontas[0];
    FEscrita = pontas[1];
  }
}

TAvisosDasPortas::~TAvisosDasPortas() {
  if (FLeitura >= 0)
    close(FLeitura);
  if (FEscrita >= 0)
    close(FEscrita);
}

// Past the bound the new notice is dropped and the older ones stay. The byte is written under the
// same lock as the list, so the descriptor becomes readable along with it.
void TAvisosDasPortas::Avisar(std::string AAviso) {
  const std::lock_guard trava(FTrava);
  // A log nobody takes must not grow without end.
  if (FAvisos.size() >= 1000)
    return;
  FAvisos.push_back(std::move(AAviso));
  const char um = 1;
  [[maybe_unused]] const ssize_t escrito = write(FEscrita, &um, 1);
}

std::vector<std::string> TAvisosDasPortas::Tirar() {
  // One lock covers both the drain and the taking of the list; otherwise a notice added between
  // the two could lose its wake-up byte or leave one behind with no notice.
  const std::lock_guard trava(FTrava);
  char bloco[256];
  while (read(FLeitura, bloco, sizeof bloco) > 0) {
  }
  return std::exchange(FAvisos, {});
}

namespace {

// Owns the ports, keyed by the device name exactly as given, together with the notices they share.
// The map has no lock, so calls that reach it must not overlap.
class TPortasFeitas {
public:
  static TPortasFeitas& Instancia() {
    static TPortasFeitas portas;
    return portas;
  }

  ~TPortasFeitas() {
    // The threads go before the notices they write to.
    FPortas.clear();
  }

  TPortaPropriaFeita* Achar(const std::string& ADispositivo) const {
    const auto achada = FPortas.find(ADispositivo);
    return achada == FPortas.end() ? nullptr : achada->second.get();
  }

  // Call it only after Achar found nothing: emplace does not replace an existing entry, so a
  // second port of the same name would be destroyed while APorta still pointed at it.
  int Fazer(const std::string& ADispositivo, TPortaPropriaFeita*& APorta) {
    const std::optional<TFormaDaPorta> forma = LerFormaDaPorta(ADispositivo);
    if (!forma)
      return EINVAL;
    std::unique_ptr<TPortaPropriaFeita> porta;
    const int erro = forma->Tipo == TTipoDePortaPropria::Pty
                         ? TPortaPty::Criar(forma->Caminho, porta)
                         : TPortaDeRede::Criar(*forma, ADispositivo, FAvisos, porta);
    // A failed port is not stored, so the next opening tries again from the start.
    if (erro != 0)
      return erro;
    APorta = porta.get();
    FPortas.emplace(ADispositivo, std::move(porta));
    return 0;
  }

  void Soltar(const std::string& ADispositivo) { FPortas.erase(ADispositivo); }

  TAvisosDasPortas& Avisos() { return FAvisos; }

private:
  TAvisosDasPortas FAvisos;
  std::map<std::string, std::unique_ptr<TPortaPropriaFeita>> FPortas;
};

} // namespace

int AbrirPortaPropria(const std::string& ADispositivo, int& AErro) {
  TPortasFeitas& portas = TPortasFeitas::Instancia();
  TPortaPropriaFeita* porta = portas.Achar(ADispositivo);
  if (!porta) {
    if ((AErro = portas.Fazer(ADispositivo, porta)) != 0)
      return -1;
  }
  // The copy shares the master's open file and its status flags, but closing it leaves the stored
  // port's own descriptor open. That is what lets a caller close and reopen without ending the
  // pair.
  const int copia = fcntl(porta->Mestre(), F_DUPFD_CLOEXEC, 0);
  AErro = copia < 0 ? errno : 0;
  return copia;
}

void SoltarPortaPropriaFeita(const std::string& ADispositivo) {
  TPortasFeitas::Instancia().Soltar(ADispositivo);
}

void GuardarLinhaDaPortaPropria(const std::string& ADispositivo, int ABaud, int ABits,
                                char AParidade, int AStop) {
  // A port not yet made is not made here, and the line given for it is dropped.
  if (TPortaPropriaFeita* porta = TPortasFeitas::Instancia().Achar(ADispositivo))
    porta->GuardarLinha(LinhaComPortDe(ABaud, ABits, AParidade, AStop));
}

std::string EstadoDaPortaPropria(const std::string& ADispositivo) {
  if (!EhPortaPropria(ADispositivo))
    return {};
  const TPortaPropriaFeita* porta = TPortasFeitas::Instancia().Achar(ADispositivo);
  return porta ? porta->Estado() : std::string();
}

int DescritorDosAvisosDasPortas() {
  return TPortasFeitas::Instancia().Avisos().Descritor();
}

std::vector<std::string> TirarAvisosDasPortas() {
  return TPortasFeitas::Instancia().Avisos().Tirar();
}

} // namespace Balanca
