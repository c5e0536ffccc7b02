#pragma once
// The tool's end of the control channel on Windows: a named pipe whose name
// comes from the settings file (NomeDoCanalWin.h), open to this user alone
// (AcessoDoUsuarioWin.h) and to local clients only. Nothing here waits: a
// face waits on Evento() beside its messages (MsgWaitForMultipleObjects),
// and takes each client with Aceitar when it is signalled.

#include "AcessoDoUsuarioWin.h"
#include "ConexaoWin.h"
#include "NomeDoCanalWin.h"

#include <memory>
#include <string>

#include <windows.h>

namespace Balanca {

// Another tool already holds the channel of this settings file.
class ECanalOcupado : public ECanalWin {
public:
  using ECanalWin::ECanalWin;
};

class TCanalWin {
public:
  // Takes the file's lock (a named mutex, let go by the system however the
  // tool ends), creates the channel's first instance and listens. Throws
  // ECanalOcupado when either is taken: by another tool on the same file,
  // as the lock refuses it on Linux, or by anyone else who took the name
  // first, whom a client of ours must then never reach. ECanalWin for any
  // other failure.
  explicit TCanalWin(const std::string& AArquivoIni);
  ~TCanalWin();
  TCanalWin(const TCanalWin&) = delete;
  TCanalWin& operator=(const TCanalWin&) = delete;

  // Signalled when a client has connected.
  HANDLE Evento() const { return FEvento; }
  // The client that connected, with a new instance listening in its place
  // before it is handed over, so that the name is never free for another
  // to take; nullptr when none has. Never waits.
  std::unique_ptr<TConexaoWin> Aceitar();

  const TCanalDoArquivo& Canal() const { return FCanal; }

private:
  void Travar();
  HANDLE CriarInstancia(bool APrimeira);
  void Escutar();
  void PararDeEscutar();
  [[noreturn]] void Ocupado() const;

  TCanalDoArquivo FCanal;
  TAcessoDoUsuario FAcesso;
  HANDLE FTrava = nullptr;
  HANDLE FEvento = nullptr;
  HANDLE FCano = INVALID_HANDLE_VALUE;
  OVERLAPPED FEspera{};
  bool FEsperando = false; // ConnectNamedPipe under way
};

} // namespace Balanca
