#include "ArquivoTexto.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Balanca {

namespace fs = std::filesystem;

namespace {

// The one reason of ours that the system has no number for.
class TCategoriaArquivoTexto : public std::error_category {
public:
  const char* name() const noexcept override { return "ArquivoTexto"; }
  std::string message(int) const override { return "Not a regular file"; }
};

const TCategoriaArquivoTexto CategoriaArquivoTexto;

[[noreturn]] void FalharCom(int AErro) {
  throw std::system_error(AErro, std::system_category());
}

[[noreturn]] void Falhar() {
  FalharCom(errno);
}

// A directory or another kind of file where a regular file should be.
void ExigirArquivoComum(const struct stat& AStat) {
  if (S_ISDIR(AStat.st_mode))
    FalharCom(EISDIR);
  if (!S_ISREG(AStat.st_mode))
    throw std::system_error(1, CategoriaArquivoTexto);
}

// Closes a descriptor at the end of a scope.
class TDescritor {
public:
  explicit TDescritor(int AFd) : FFd(AFd) {}
  ~TDescritor() {
    if (FFd >= 0)
      ::close(FFd);
  }
  TDescritor(const TDescritor&) = delete;
  TDescritor& operator=(const TDescritor&) = delete;
  int Fd() const { return FFd; }
  // Closes now, reporting the failure (a delayed write error, on NFS).
  void Fechar() {
    int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
      Falhar();
  }

private:
  int FFd;
};

// Removes the temporary file unless the rename has taken it away.
class TArquivoTemporario {
public:
  explicit TArquivoTemporario(std::string ACaminho) : FCaminho(std::move(ACaminho)) {}
  ~TArquivoTemporario() {
    if (!FCaminho.empty())
      ::unlink(FCaminho.c_str());
  }
  TArquivoTemporario(const TArquivoTemporario&) = delete;
  TArquivoTemporario& operator=(const TArquivoTemporario&) = delete;
  const std::string& Caminho() const { return FCaminho; }
  void Renomeado() { FCaminho.clear(); }

private:
  std::string FCaminho;
};

void EscreverTudo(int AFd, std::string_view ATexto) {
  while (!ATexto.empty()) {
    ssize_t n = ::write(AFd, ATexto.data(), ATexto.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      Falhar();
    }
    ATexto.remove_prefix(static_cast<std::size_t>(n));
  }
}

mode_t ModoDeArquivoNovo() {
  mode_t mascara = ::umask(0); // the only portable way to read the umask
  ::umask(mascara);
  return 0666 & ~mascara;
}

} // namespace

std::string DestinoFinal(const std::string& APath) {
  fs::path caminho = APath;
  for (int saltos = 0; saltos <= 40; ++saltos) {
    struct stat st;
    if (::lstat(caminho.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return caminho.string(); // whatever is wrong there, the write reports it
    std::error_code erro;
    fs::path alvo = fs::read_symlink(caminho, erro);
    if (erro)
      return caminho.string();
    caminho = alvo.is_absolute() ? alvo : caminho.parent_path() / alvo;
  }
  FalharCom(ELOOP);
}

std::optional<std::string> LerArquivoTexto(const std::string& APath, bool AExigirEscrita) {
  struct stat st;
  if (::stat(APath.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return std::nullopt;
    Falhar();
  }
  ExigirArquivoComum(st); // before opening: opening a device or a FIFO may act on it
  const int modo = AExigirEscrita ? O_RDWR : O_RDONLY;
  TDescritor arquivo(::open(APath.c_str(), modo | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (arquivo.Fd() < 0) {
    if (errno == ENOENT)
      return std::nullopt;
    Falhar();
  }
  if (::fstat(arquivo.Fd(), &st) != 0)
    Falhar();
  ExigirArquivoComum(st);
  if (static_cast<std::uintmax_t>(st.st_size) > TamanhoMaximoArquivoTexto)
    FalharCom(EFBIG);

  std::string texto;
  texto.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == texto.size()) {
      if (texto.size() > TamanhoMaximoArquivoTexto)
        FalharCom(EFBIG); // it grew while we read
      texto.resize(std::min(texto.size() * 2, TamanhoMaximoArquivoTexto + 1));
    }
    ssize_t n = ::read(arquivo.Fd(), texto.data() + lidos, texto.size() - lidos);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      Falhar();
    }
    if (n == 0)
      break;
    lidos += static_cast<std::size_t>(n);
  }
  if (lidos > TamanhoMaximoArquivoTexto)
    FalharCom(EFBIG);
  texto.resize(lidos);
  return texto;
}

void SubstituirArquivoTexto(const std::string& APath, std::string_view ATexto) {
  if (APath.empty())
    FalharCom(ENOENT);
  const fs::path destino = APath;
  const std::string nome = destino.filename().string();
  if (nome.empty() || nome == "." || nome == "..")
    FalharCom(EISDIR);
  const std::string pasta =
      destino.parent_path().empty() ? std::string(".") : destino.parent_path().string();

  struct stat antigo;
  const bool existe = ::stat(APath.c_str(), &antigo) == 0;
  if (!existe && errno != ENOENT)
    Falhar();
  if (existe)
    ExigirArquivoComum(antigo);

  // Hidden, beside the old file (a rename cannot cross file systems), and
  // short enough for NAME_MAX whatever the file's own name.
  std::string modelo = pasta + "/." + nome.substr(0, 200) + ".XXXXXX";
  TDescritor novo(::mkostemp(modelo.data(), O_CLOEXEC));
  if (novo.Fd() < 0)
    Falhar();
  TArquivoTemporario temporario(modelo);

  EscreverTudo(novo.Fd(), ATexto);
  if (existe) {
    // Keeps the owner where we may (root saving a user's file); a refusal
    // leaves the file ours, which is no reason to fail the save.
    if ((antigo.st_uid != ::geteuid() || antigo.st_gid != ::getegid()) &&
        ::fchown(novo.Fd(), antigo.st_uid, antigo.st_gid) != 0) {
    }
  }
  if (::fchmod(novo.Fd(), existe ? (antigo.st_mode & 07777) : ModoDeArquivoNovo()) != 0)
    Falhar();
  if (::fsync(novo.Fd()) != 0)
    Falhar();
  novo.Fechar();
  if (::rename(temporario.Caminho().c_str(), APath.c_str()) != 0)
    Falhar();
  temporario.Renomeado();

  // Makes the rename itself durable. It has happened already, so a failure
  // here is no failure of the save.
  TDescritor diretorio(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (diretorio.Fd() >= 0)
    ::fsync(diretorio.Fd());
}

} // namespace Balanca
