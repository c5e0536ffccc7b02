#include "ArquivoTexto.h"

#include "Descritor.h"
#include "Temporario.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace Balanca {

namespace fs = std::filesystem;

namespace {

// The reasons of ours that the system has no number for.
enum EMotivoArquivoTexto { NaoEArquivoComum = 1, LigacaoDeOutroUsuario };

class TCategoriaArquivoTexto : public std::error_category {
public:
  const char* name() const noexcept override { return "ArquivoTexto"; }
  std::string message(int AMotivo) const override {
    return AMotivo == LigacaoDeOutroUsuario
               ? "Symbolic link in a shared sticky folder owned by another user"
               : "Not a regular file";
  }
};

const TCategoriaArquivoTexto CategoriaArquivoTexto;

// A directory or another kind of file where a regular file should be.
void ExigirArquivoComum(const struct stat& AStat) {
  if (S_ISDIR(AStat.st_mode))
    LancarErroDoSistema(EISDIR);
  if (!S_ISREG(AStat.st_mode))
    throw std::system_error(NaoEArquivoComum, CategoriaArquivoTexto);
}

// A file as it was read: what it held and how the system saw it then.
struct TLeitura {
  std::optional<std::string> Texto; // nullopt: there was no file
  struct stat Estado {};
};

std::string LerTudo(int AFd, const struct stat& AEstado) {
  if (static_cast<std::uintmax_t>(AEstado.st_size) > TamanhoMaximoArquivoTexto)
    LancarErroDoSistema(EFBIG);
  std::string texto;
  texto.resize(static_cast<std::size_t>(AEstado.st_size) + 1);
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == texto.size()) {
      if (texto.size() > TamanhoMaximoArquivoTexto)
        LancarErroDoSistema(EFBIG); // it grew while we read
      texto.resize(std::min(texto.size() * 2, TamanhoMaximoArquivoTexto + 1));
    }
    const ssize_t n =
        ::pread(AFd, texto.data() + lidos, texto.size() - lidos, static_cast<off_t>(lidos));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      LancarErrnoAtual();
    }
    if (n == 0)
      break;
    lidos += static_cast<std::size_t>(n);
  }
  if (lidos > TamanhoMaximoArquivoTexto)
    LancarErroDoSistema(EFBIG);
  texto.resize(lidos);
  return texto;
}

// Opens the regular file at APath; an empty descriptor when there is none.
TDescritor AbrirArquivoComum(const std::string& APath, int AModo, struct stat& AEstado) {
  if (::stat(APath.c_str(), &AEstado) != 0) {
    if (errno == ENOENT)
      return TDescritor();
    LancarErrnoAtual();
  }
  ExigirArquivoComum(AEstado); // before opening: opening a device or a FIFO may act on it
  // APath is where the links led (DestinoFinal): a link put there since
  // then is not followed.
  TDescritor arquivo(::open(APath.c_str(), AModo | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (arquivo.Fd() < 0) {
    if (errno == ENOENT)
      return arquivo;
    LancarErrnoAtual();
  }
  if (::fstat(arquivo.Fd(), &AEstado) != 0)
    LancarErrnoAtual();
  ExigirArquivoComum(AEstado);
  return arquivo;
}

TLeitura Ler(const std::string& APath, bool AExigirEscrita) {
  TLeitura leitura;
  TDescritor arquivo = AbrirArquivoComum(APath, AExigirEscrita ? O_RDWR : O_RDONLY, leitura.Estado);
  if (arquivo.Fd() >= 0)
    leitura.Texto = LerTudo(arquivo.Fd(), leitura.Estado);
  return leitura;
}

bool MesmoMomento(const timespec& A, const timespec& B) {
  return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec;
}

// Whether AArquivo (open on APath) is still the file of ALeitura: the same
// file under the name, the same size and times, the same bytes. The times
// alone would not do: they tick in steps of a few milliseconds.
bool AindaComoLido(int AArquivo, const std::string& APath, const TLeitura& ALeitura) {
  struct stat agora, nome;
  if (::fstat(AArquivo, &agora) != 0 || ::lstat(APath.c_str(), &nome) != 0)
    return false;
  const struct stat& antes = ALeitura.Estado;
  if (agora.st_dev != antes.st_dev || agora.st_ino != antes.st_ino || nome.st_dev != antes.st_dev ||
      nome.st_ino != antes.st_ino || agora.st_size != antes.st_size ||
      !MesmoMomento(agora.st_mtim, antes.st_mtim) || !MesmoMomento(agora.st_ctim, antes.st_ctim))
    return false;
  try {
    return LerTudo(AArquivo, agora) == *ALeitura.Texto;
  } catch (const std::system_error&) {
    return false;
  }
}

// Whether the file at APath is still as ALeitura found it, no file included.
bool Inalterado(const std::string& APath, const TLeitura& ALeitura) {
  if (!ALeitura.Texto) {
    struct stat estado;
    return ::lstat(APath.c_str(), &estado) != 0 && errno == ENOENT;
  }
  TDescritor arquivo(
      ::open(APath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  return arquivo.Fd() >= 0 && AindaComoLido(arquivo.Fd(), APath, ALeitura);
}

// Throws std::system_error when the write fails.
void EscreverTudoOuLancar(int AFd, std::string_view ATexto, off_t AInicio) {
  while (!ATexto.empty()) {
    const ssize_t n = ::pwrite(AFd, ATexto.data(), ATexto.size(), AInicio);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      LancarErrnoAtual();
    }
    ATexto.remove_prefix(static_cast<std::size_t>(n));
    AInicio += static_cast<off_t>(n);
  }
}

// Folders where only the file may be written: the temporary file is refused.
bool PastaRecusa(int AErro) {
  return AErro == EACCES || AErro == EPERM;
}

// Writes ANovo over the file itself; false when it is no longer as read.
bool GravarNoLugar(const std::string& APath, const TLeitura& ALeitura, const std::string& ANovo,
                   const std::function<void()>& AAntesDeConferir) {
  TDescritor arquivo(
      ::open(APath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (arquivo.Fd() < 0)
    LancarErrnoAtual();
  if (AAntesDeConferir)
    AAntesDeConferir();
  if (!AindaComoLido(arquivo.Fd(), APath, ALeitura))
    return false;
  // Room first, where the file system can promise it, so that a full disk
  // fails before the first old byte is overwritten.
  if (ANovo.size() > ALeitura.Texto->size() &&
      ::fallocate(arquivo.Fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(ANovo.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    LancarErrnoAtual();
  EscreverTudoOuLancar(arquivo.Fd(), ANovo, 0);
  if (::ftruncate(arquivo.Fd(), static_cast<off_t>(ANovo.size())) != 0 ||
      ::fsync(arquivo.Fd()) != 0)
    LancarErrnoAtual();
  arquivo.Fechar();
  return true;
}

// Writes ANovo through a temporary file renamed over APath; false when the
// file is no longer as read. Empty when the folder refuses the temporary
// file: the reason is then in AErro.
std::optional<bool> GravarPorTroca(const std::string& APath, const std::string& APasta,
                                   const std::string& ANome, const TLeitura& ALeitura,
                                   const std::string& ANovo,
                                   const std::function<void()>& AAntesDeConferir, int& AErro) {
  const bool existe = ALeitura.Texto.has_value();
  TArquivoTemporario temporario =
      TArquivoTemporario::Criar(APasta, ANome, existe ? 0600 : 0666, AErro);
  if (AErro != 0)
    return std::nullopt;
  EscreverTudoOuLancar(temporario.Fd(), ANovo, 0);
  if (existe) {
    const struct stat& antigo = ALeitura.Estado;
    // Keeps the owner where we may (root saving a user's file); a refusal
    // leaves the file ours, which is no reason to fail the save.
    if ((antigo.st_uid != ::geteuid() || antigo.st_gid != ::getegid()) &&
        ::fchown(temporario.Fd(), antigo.st_uid, antigo.st_gid) != 0) {
    }
    if (::fchmod(temporario.Fd(), antigo.st_mode & 07777) != 0)
      LancarErrnoAtual();
  }
  if (::fsync(temporario.Fd()) != 0)
    LancarErrnoAtual();
  if (AAntesDeConferir)
    AAntesDeConferir();
  if (!Inalterado(APath, ALeitura) || !temporario.AindaNoLugar())
    return false;
  if (::rename(temporario.Caminho().c_str(), APath.c_str()) != 0)
    LancarErrnoAtual();
  temporario.Renomeado();
  return true;
}

// The kernel's fs.protected_symlinks rule, which it cannot apply to links we
// resolve ourselves (and which a machine may have turned off): in a sticky
// folder anyone may write, such as /tmp, a link is followed only when it is
// the user's own or the folder owner's. Otherwise another user could point
// our save at a file of ours, or make us create one where they choose.
void ExigirLigacaoConfiavel(const fs::path& ALigacao, const struct stat& AEstadoDaLigacao) {
  const fs::path pasta = ALigacao.has_parent_path() ? ALigacao.parent_path() : fs::path(".");
  struct stat estadoDaPasta;
  if (::stat(pasta.c_str(), &estadoDaPasta) != 0)
    LancarErrnoAtual();
  const bool compartilhada = (estadoDaPasta.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  const uid_t dono = AEstadoDaLigacao.st_uid;
  if (compartilhada && dono != ::geteuid() && dono != estadoDaPasta.st_uid)
    throw std::system_error(LigacaoDeOutroUsuario, CategoriaArquivoTexto);
}

} // namespace

std::string DestinoFinal(const std::string& APath) {
  fs::path caminho = APath;
  for (int saltos = 0; saltos <= 40; ++saltos) {
    struct stat st;
    if (::lstat(caminho.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return caminho.string(); // whatever is wrong there, the write reports it
    ExigirLigacaoConfiavel(caminho, st);
    std::error_code erro;
    fs::path alvo = fs::read_symlink(caminho, erro);
    if (erro)
      return caminho.string();
    caminho = alvo.is_absolute() ? alvo : caminho.parent_path() / alvo;
  }
  LancarErroDoSistema(ELOOP);
}

std::optional<std::string> LerArquivoTexto(const std::string& APath, bool AExigirEscrita) {
  // Resolved here too, so that a read obeys the same rule on links.
  return Ler(DestinoFinal(APath), AExigirEscrita).Texto;
}

void MudarArquivoTexto(const std::string& APath, const TMudancaDeTexto& AMudanca,
                       const std::function<void()>& AAntesDeConferir) {
  if (APath.empty())
    LancarErroDoSistema(ENOENT);
  const std::string destino = DestinoFinal(APath);
  const fs::path caminho = destino;
  const std::string nome = caminho.filename().string();
  if (nome.empty() || nome == "." || nome == "..")
    LancarErroDoSistema(EISDIR);
  const std::string pasta =
      caminho.parent_path().empty() ? std::string(".") : caminho.parent_path().string();

  const TVezNaPasta vez(pasta);
  RemoverTemporariosAbandonados(vez, nome);
  for (int tentativa = 0; tentativa < TentativasDeMudanca; ++tentativa) {
    const TLeitura leitura = Ler(destino, true);
    const std::optional<std::string> mudado = AMudanca(leitura.Texto.value_or(std::string()));
    if (!mudado)
      return;
    const std::string& novo = *mudado;
    if (novo.size() > TamanhoMaximoArquivoTexto)
      LancarErroDoSistema(EFBIG);
    int erro = 0;
    std::optional<bool> gravado =
        GravarPorTroca(destino, pasta, nome, leitura, novo, AAntesDeConferir, erro);
    if (!gravado) {
      if (!PastaRecusa(erro) || !leitura.Texto)
        LancarErroDoSistema(erro);
      gravado = GravarNoLugar(destino, leitura, novo, AAntesDeConferir);
    }
    if (*gravado) {
      // Makes the rename itself durable. It has happened already, so a
      // failure here is no failure of the save.
      if (vez.Pasta() >= 0)
        ::fsync(vez.Pasta());
      return;
    }
  }
  LancarErroDoSistema(EAGAIN);
}

} // namespace Balanca
