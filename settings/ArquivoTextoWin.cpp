#include "ArquivoTexto.h"

#include "TextoWin.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <system_error>

#include <windows.h>

// The same contract as on POSIX, in Windows' terms: paths are UTF-8 and go
// to the wide calls only; failures carry GetLastError codes with the
// system's own words; in place of permission bits and owner, the old file's
// attributes and access rights stay. The reasons Windows has no words for
// (a folder in the file's place, a file too large) read as on POSIX.

namespace Balanca {

namespace {

class TCategoriaWindows : public std::error_category {
public:
  const char* name() const noexcept override { return "Windows"; }
  std::string message(int ACodigo) const override {
    return TextoDoErroDoSistema(static_cast<DWORD>(ACodigo));
  }
};

const TCategoriaWindows CategoriaWindows;

// The one reason of ours that the system has no number for.
class TCategoriaArquivoTexto : public std::error_category {
public:
  const char* name() const noexcept override { return "ArquivoTexto"; }
  std::string message(int) const override { return "Not a regular file"; }
};

const TCategoriaArquivoTexto CategoriaArquivoTexto;

[[noreturn]] void FalharCom(DWORD AErro) {
  throw std::system_error(static_cast<int>(AErro), CategoriaWindows);
}

[[noreturn]] void Falhar() {
  FalharCom(GetLastError());
}

[[noreturn]] void FalharComErrno(int AErro) {
  throw std::system_error(AErro, std::generic_category());
}

bool NaoExiste(DWORD AErro) {
  return AErro == ERROR_FILE_NOT_FOUND || AErro == ERROR_PATH_NOT_FOUND;
}

// Closes a handle at the end of a scope.
class THandle {
public:
  explicit THandle(HANDLE AHandle) : FHandle(AHandle) {}
  ~THandle() {
    if (Valido())
      CloseHandle(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Handle() const { return FHandle; }
  bool Valido() const { return FHandle != INVALID_HANDLE_VALUE; }
  // Closes now, reporting the failure.
  void Fechar() {
    HANDLE handle = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle))
      Falhar();
  }

private:
  HANDLE FHandle;
};

// Removes the temporary file unless it has taken the old one's place.
class TArquivoTemporario {
public:
  explicit TArquivoTemporario(std::wstring ACaminho) : FCaminho(std::move(ACaminho)) {}
  ~TArquivoTemporario() {
    if (!FCaminho.empty())
      DeleteFileW(FCaminho.c_str());
  }
  TArquivoTemporario(const TArquivoTemporario&) = delete;
  TArquivoTemporario& operator=(const TArquivoTemporario&) = delete;
  const std::wstring& Caminho() const { return FCaminho; }
  void Colocado() { FCaminho.clear(); }

private:
  std::wstring FCaminho;
};

// A directory or a device where a regular file should be.
void ExigirArquivoComum(DWORD AAtributos) {
  if (AAtributos & FILE_ATTRIBUTE_DIRECTORY)
    FalharComErrno(EISDIR);
  if (AAtributos & FILE_ATTRIBUTE_DEVICE)
    throw std::system_error(1, CategoriaArquivoTexto);
}

// The attributes of what is at ACaminho; false when nothing is there.
bool Atributos(const std::wstring& ACaminho, DWORD& AAtributos) {
  AAtributos = GetFileAttributesW(ACaminho.c_str());
  if (AAtributos != INVALID_FILE_ATTRIBUTES)
    return true;
  if (NaoExiste(GetLastError()))
    return false;
  Falhar();
}

// Throws std::system_error when the write fails.
void EscreverTudoOuLancar(HANDLE AHandle, std::string_view ATexto) {
  while (!ATexto.empty()) {
    const DWORD bloco = static_cast<DWORD>(std::min<std::size_t>(ATexto.size(), 1u << 20));
    DWORD escritos = 0;
    if (!WriteFile(AHandle, ATexto.data(), bloco, &escritos, nullptr))
      Falhar();
    ATexto.remove_prefix(escritos);
  }
}

// The folder part of APath ("" for a bare name), with its separator.
std::wstring PastaDe(const std::wstring& APath) {
  const std::size_t barra = APath.find_last_of(L"\\/");
  return barra == std::wstring::npos ? std::wstring() : APath.substr(0, barra + 1);
}

// A new, empty file beside APath that no one else has (CREATE_NEW), opened
// for writing. Sets ACaminho.
HANDLE CriarTemporario(const std::wstring& APath, std::wstring& ACaminho) {
  const std::wstring pasta = PastaDe(APath);
  const std::wstring nome = APath.substr(pasta.size()).substr(0, 200);
  std::random_device semente;
  std::mt19937 gerador(semente());
  constexpr wchar_t Letras[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  for (int tentativa = 0; tentativa < 100; ++tentativa) {
    std::wstring sufixo(6, L'x');
    for (wchar_t& letra : sufixo)
      letra = Letras[gerador() % (sizeof Letras / sizeof Letras[0] - 1)];
    ACaminho = pasta + L"." + nome + L"." + sufixo;
    const HANDLE handle = CreateFileW(ACaminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS)
      return handle;
  }
  return INVALID_HANDLE_VALUE;
}

// Puts ATemporario in APath's place: ReplaceFileW keeps the old file's
// access rights; a new file is moved in. Both reach the disk before they
// return. The old file's attributes (hidden, system...) are given to the new
// one first: Wine's ReplaceFileW does not carry them over.
void ColocarNoLugar(const std::wstring& ATemporario, const std::wstring& APath, bool AExiste,
                    DWORD AAtributos) {
  constexpr DWORD Mantidos = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (AExiste && (AAtributos & Mantidos) &&
      !SetFileAttributesW(ATemporario.c_str(), AAtributos & Mantidos))
    Falhar();
  if (AExiste && ReplaceFileW(APath.c_str(), ATemporario.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return;
  if (AExiste && !NaoExiste(GetLastError()))
    Falhar();
  if (!MoveFileExW(ATemporario.c_str(), APath.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Falhar();
}

std::wstring SemPrefixoLongo(std::wstring ACaminho) {
  if (ACaminho.starts_with(L"\\\\?\\UNC\\"))
    return L"\\\\" + ACaminho.substr(8);
  if (ACaminho.starts_with(L"\\\\?\\"))
    return ACaminho.substr(4);
  return ACaminho;
}

} // namespace

std::string DestinoFinal(const std::string& APath) {
  const std::wstring caminho = ParaLargo(APath);
  const DWORD atributos = GetFileAttributesW(caminho.c_str());
  if (atributos == INVALID_FILE_ATTRIBUTES || !(atributos & FILE_ATTRIBUTE_REPARSE_POINT))
    return APath;
  // A symbolic link: the system follows it to the file a write lands on.
  THandle alvo(CreateFileW(caminho.c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!alvo.Valido())
    return APath; // a link to nothing yet: whatever is wrong, the write reports it
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD tamanho =
        GetFinalPathNameByHandleW(alvo.Handle(), final.data(), static_cast<DWORD>(final.size()), 0);
    if (tamanho == 0)
      return APath;
    if (tamanho < final.size()) {
      final.resize(tamanho);
      return ParaUtf8(SemPrefixoLongo(final));
    }
    final.resize(tamanho);
  }
}

std::optional<std::string> LerArquivoTexto(const std::string& APath, bool AExigirEscrita) {
  const std::wstring caminho = ParaLargo(APath);
  DWORD atributos = 0;
  if (caminho.empty() || !Atributos(caminho, atributos))
    return std::nullopt;
  ExigirArquivoComum(atributos);
  // Others may go on reading and writing it; we only read it whole.
  const DWORD acesso = GENERIC_READ | (AExigirEscrita ? GENERIC_WRITE : 0);
  THandle arquivo(CreateFileW(caminho.c_str(), acesso,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!arquivo.Valido()) {
    if (NaoExiste(GetLastError()))
      return std::nullopt;
    Falhar();
  }
  if (GetFileType(arquivo.Handle()) != FILE_TYPE_DISK)
    throw std::system_error(1, CategoriaArquivoTexto);
  LARGE_INTEGER tamanho{};
  if (!GetFileSizeEx(arquivo.Handle(), &tamanho))
    Falhar();
  if (static_cast<unsigned long long>(tamanho.QuadPart) > TamanhoMaximoArquivoTexto)
    FalharComErrno(EFBIG);

  std::string texto(static_cast<std::size_t>(tamanho.QuadPart) + 1, '\0');
  std::size_t lidos = 0;
  for (;;) {
    if (lidos == texto.size()) {
      if (texto.size() > TamanhoMaximoArquivoTexto)
        FalharComErrno(EFBIG); // it grew while we read
      texto.resize(std::min(texto.size() * 2, TamanhoMaximoArquivoTexto + 1));
    }
    DWORD n = 0;
    if (!ReadFile(arquivo.Handle(), texto.data() + lidos, static_cast<DWORD>(texto.size() - lidos),
                  &n, nullptr))
      Falhar();
    if (n == 0)
      break;
    lidos += n;
  }
  if (lidos > TamanhoMaximoArquivoTexto)
    FalharComErrno(EFBIG);
  texto.resize(lidos);
  return texto;
}

namespace {

// The file's whole text through AHandle, from its start; at most one byte
// past TamanhoMaximoArquivoTexto, which is enough to see it differ.
std::string LerDoInicio(HANDLE AHandle) {
  LARGE_INTEGER inicio{};
  if (!SetFilePointerEx(AHandle, inicio, nullptr, FILE_BEGIN))
    Falhar();
  std::string texto;
  char bloco[1 << 16];
  DWORD n = 0;
  do {
    if (!ReadFile(AHandle, bloco, sizeof bloco, &n, nullptr))
      Falhar();
    texto.append(bloco, n);
  } while (n > 0 && texto.size() <= TamanhoMaximoArquivoTexto);
  return texto;
}

// Writes ATexto over the file itself, for a folder that refuses the
// temporary file (a file the user may write in a folder only an
// administrator may, such as one under Program Files): false when the file
// is no longer as read. Others may read it meanwhile, no one may write.
bool GravarNoLugar(const std::wstring& ADestino, const std::string& ALido, std::string_view ATexto) {
  THandle arquivo(CreateFileW(ADestino.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!arquivo.Valido())
    Falhar();
  if (LerDoInicio(arquivo.Handle()) != ALido)
    return false;
  LARGE_INTEGER inicio{};
  if (!SetFilePointerEx(arquivo.Handle(), inicio, nullptr, FILE_BEGIN))
    Falhar();
  EscreverTudoOuLancar(arquivo.Handle(), ATexto);
  if (!SetEndOfFile(arquivo.Handle()) || !FlushFileBuffers(arquivo.Handle()))
    Falhar();
  arquivo.Fechar();
  return true;
}

// The whole of ATexto in place of the file at APath (a link's target), or a
// new file: written beside it, flushed, then put in its place. ALido: what
// the file held when read, none when it was not there. False when the file
// is no longer as read.
bool SubstituirArquivoTexto(const std::string& APath, const std::optional<std::string>& ALido,
                            std::string_view ATexto) {
  const std::wstring destino = ParaLargo(APath);
  if (destino.empty())
    FalharCom(ERROR_PATH_NOT_FOUND);
  const std::wstring nome = destino.substr(PastaDe(destino).size());
  if (nome.empty() || nome == L"." || nome == L"..")
    FalharComErrno(EISDIR);
  DWORD atributos = 0;
  const bool existe = Atributos(destino, atributos);
  if (existe)
    ExigirArquivoComum(atributos);

  std::wstring caminhoTemporario;
  THandle novo(CriarTemporario(destino, caminhoTemporario));
  if (!novo.Valido()) {
    const DWORD erro = GetLastError();
    if (erro == ERROR_ACCESS_DENIED && existe && ALido)
      return GravarNoLugar(destino, *ALido, ATexto);
    FalharCom(erro);
  }
  TArquivoTemporario temporario(caminhoTemporario);
  EscreverTudoOuLancar(novo.Handle(), ATexto);
  if (!FlushFileBuffers(novo.Handle()))
    Falhar();
  novo.Fechar();
  ColocarNoLugar(temporario.Caminho(), destino, existe, atributos);
  temporario.Colocado();
  return true;
}

} // namespace

void MudarArquivoTexto(const std::string& APath, const TMudancaDeTexto& AMudanca,
                       const std::function<void()>& AAntesDeConferir) {
  const std::string destino = DestinoFinal(APath);
  for (int tentativa = 0; tentativa < TentativasDeMudanca; ++tentativa) {
    const std::optional<std::string> lido = LerArquivoTexto(destino, true);
    const std::optional<std::string> novo = AMudanca(lido.value_or(std::string()));
    if (!novo)
      return;
    if (novo->size() > TamanhoMaximoArquivoTexto)
      throw std::system_error(EFBIG, std::generic_category());
    if (AAntesDeConferir)
      AAntesDeConferir();
    // Another program's edit since the read is not undone: the change is
    // made afresh on what the file holds now.
    if (LerArquivoTexto(destino) != lido)
      continue;
    if (SubstituirArquivoTexto(destino, lido, *novo))
      return;
  }
  throw std::system_error(EAGAIN, std::generic_category());
}

} // namespace Balanca
