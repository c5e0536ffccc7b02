#pragma once
// The temporary files a save writes beside the file it replaces, named
// ".NAME.XXXXXX", and the turns that savers of ours take in one folder.
//
// Why a dead save's leftovers can be told from a live save's file: a saver
// holds an exclusive lock (flock) on its temporary file from the moment it
// creates it until the file is renamed or removed, and the system drops the
// lock when the process dies, however it dies. A cleaner removes only a file
// it can lock itself, and only while it holds the folder's turn, which every
// saver of ours holds for its whole save. The one moment a live file is
// unlocked, between its creation and its lock, is covered twice: the creator
// takes the lock without waiting and starts again when a cleaner has it, and
// it checks that its name still leads to its file before the rename.

#include "Descritor.h"

#include <string>

namespace Balanca {

// The folder's turn: an exclusive lock on the folder, held until the object
// goes. Waits a few seconds at most for a saver that holds it; without it (a
// folder that cannot be opened, a holder that never lets go) the save goes on
// unguarded and cleans nothing.
class TVezNaPasta {
public:
  explicit TVezNaPasta(const std::string& APasta);
  bool Obtida() const { return FObtida; }
  int Pasta() const { return FPasta.Fd(); }

private:
  TDescritor FPasta;
  bool FObtida = false;
};

class TArquivoTemporario {
public:
  // Creates ".ANOME.XXXXXX" in APasta with AModo (less the umask), locked.
  // The system's error number when the folder refuses it.
  static TArquivoTemporario Criar(const std::string& APasta, const std::string& ANome, int AModo,
                                  int& AErro);
  TArquivoTemporario(TArquivoTemporario&&) noexcept;
  ~TArquivoTemporario(); // removes the file unless it was renamed
  TArquivoTemporario(const TArquivoTemporario&) = delete;
  TArquivoTemporario& operator=(const TArquivoTemporario&) = delete;

  int Fd() const { return FArquivo.Fd(); }
  const std::string& Caminho() const { return FCaminho; }
  // Whether the name still leads to this very file.
  bool AindaNoLugar() const;
  void Renomeado() { FCaminho.clear(); }

private:
  TArquivoTemporario(TDescritor AArquivo, std::string ACaminho);
  TDescritor FArquivo;
  std::string FCaminho;
};

// Removes from the folder the temporary files of ANome that no live save
// holds. Call it only with the folder's turn. Never fails: what cannot be
// removed stays.
void RemoverTemporariosAbandonados(const TVezNaPasta& AVez, const std::string& ANome);

} // namespace Balanca
