/*
 * Runs a program with stdout and stderr sent to two temporary files, then reads them back once it
 * has ended. Files, unlike pipes, cannot fill up and block a program whose output nobody reads
 * meanwhile. The constructor leaves the object owning the process, thread and file handles;
 * Aguardar collects the result, and the destructor ends what still runs before closing them.
 */
#include "ProcessoWin.h"

#include "TextoWin.h"

#include <stdexcept>

namespace TestesSerialWin {

namespace {

// A file the program inherits as its stdout or stderr; gone once the last
// handle to it closes.
HANDLE ArquivoDeSaida() {
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  if (!GetTempPathW(MAX_PATH, pasta) || !GetTempFileNameW(pasta, L"prc", 0, nome))
    throw std::runtime_error("no temporary file for the output");
  SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
  // GetTempFileNameW, given 0, has already created the file, so CREATE_ALWAYS must replace it;
  // CREATE_NEW would fail.
  const HANDLE arquivo = CreateFileW(
      nome, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &herdavel, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (arquivo == INVALID_HANDLE_VALUE)
    throw std::runtime_error("the output file does not open");
  return arquivo;
}

std::string LerDoInicio(HANDLE AArquivo) {
  // The inherited handle shares its file position with this one, so after the program's writes it
  // stands at their end; without the rewind nothing would be read.
  SetFilePointer(AArquivo, 0, nullptr, FILE_BEGIN);
  std::string dados;
  char bloco[4096];
  DWORD lidos = 0;
  while (ReadFile(AArquivo, bloco, sizeof bloco, &lidos, nullptr) && lidos > 0)
    dados.append(bloco, lidos);
  return dados;
}

std::wstring LinhaDeComando(const std::wstring& AExecutavel,
                            const std::vector<std::string>& AArgumentos) {
  std::wstring linha = L"\"" + AExecutavel + L"\"";
  for (const std::string& argumento : AArgumentos) {
    if (argumento.find('"') != std::string::npos)
      throw std::invalid_argument("no double quotes in a test's argument");
    // Quoting keeps an argument with spaces whole and an empty one present.
    linha += L" \"" + Balanca::ParaLargo(argumento) + L"\"";
  }
  return linha;
}

} // namespace

TProcessoWin::TProcessoWin(const std::wstring& AExecutavel,
                           const std::vector<std::string>& AArgumentos)
    : FSaida(ArquivoDeSaida()), FErros(ArquivoDeSaida()) {
  SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
  const HANDLE entrada = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &herdavel, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  inicio.dwFlags = STARTF_USESTDHANDLES;
  inicio.hStdInput = entrada;
  inicio.hStdOutput = FSaida;
  inicio.hStdError = FErros;
  // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
  // changed.
  std::wstring linha = LinhaDeComando(AExecutavel, AArgumentos);
  const bool iniciou = CreateProcessW(AExecutavel.c_str(), linha.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &inicio, &FProcesso) != 0;
  // Saved before CloseHandle, which could overwrite the error.
  const DWORD erro = GetLastError();
  CloseHandle(entrada);
  if (!iniciou) {
    // The destructor does not run when the constructor throws, so the files are closed here.
    CloseHandle(FSaida);
    CloseHandle(FErros);
    throw std::runtime_error(Balanca::ParaUtf8(AExecutavel) +
                             " does not start: " + Balanca::TextoDoErroDoSistema(erro));
  }
}

TProcessoWin::~TProcessoWin() {
  if (WaitForSingleObject(FProcesso.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(FProcesso.hProcess, 1);
    // TerminateProcess returns before the process is gone; the wait lets its copies of the handles
    // close, so that the temporary files can disappear.
    WaitForSingleObject(FProcesso.hProcess, 10000);
  }
  CloseHandle(FProcesso.hThread);
  CloseHandle(FProcesso.hProcess);
  CloseHandle(FSaida);
  CloseHandle(FErros);
}

// The output is read only after the end, so it is complete. After a timeout the destructor still
// closes the handles.
TResultado TProcessoWin::Aguardar(DWORD AMilissegundos) {
  if (WaitForSingleObject(FProcesso.hProcess, AMilissegundos) != WAIT_OBJECT_0) {
    TerminateProcess(FProcesso.hProcess, 1);
    throw std::runtime_error("the program did not end in time");
  }
  TResultado resultado;
  GetExitCodeProcess(FProcesso.hProcess, &resultado.Status);
  resultado.Saida = LerDoInicio(FSaida);
  resultado.Erros = LerDoInicio(FErros);
  return resultado;
}

std::wstring AoLadoDoTeste(const std::string& ARelativo) {
  wchar_t proprio[MAX_PATH];
  const DWORD tamanho = GetModuleFileNameW(nullptr, proprio, MAX_PATH);
  // A result equal to the buffer's size means that the path was cut short.
  if (tamanho == 0 || tamanho == MAX_PATH)
    throw std::runtime_error("this test's own path is unknown");
  std::wstring caminho(proprio, tamanho);
  // Keeps the last separator: C:\t\teste.exe becomes C:\t\, and "../a.exe" then gives
  // C:\t\..\a.exe.
  caminho.erase(caminho.find_last_of(L"\\/") + 1);
  for (const wchar_t letra : Balanca::ParaLargo(ARelativo))
    caminho += letra == L'/' ? L'\\' : letra;
  return caminho;
}

} // namespace TestesSerialWin
