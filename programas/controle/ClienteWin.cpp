#include "ClienteWin.h"

#include "NomeDoCanalWin.h"
#include "TextoWin.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string_view>

#include <windows.h>

namespace Balanca::Controle {

namespace {

// When the time limit runs out; none for no limit.
class TPrazo {
public:
  explicit TPrazo(std::chrono::seconds ALimite)
      : FFim(ALimite.count() > 0
                 ? std::optional<ULONGLONG>(GetTickCount64() +
                                            static_cast<ULONGLONG>(ALimite.count()) * 1000)
                 : std::nullopt) {}
  // What is left of it, for a wait; INFINITE for no limit.
  DWORD Restante() const {
    if (!FFim)
      return INFINITE;
    const ULONGLONG agora = GetTickCount64();
    // Testing for a passed end first keeps the unsigned subtraction from wrapping. With 5 s given
    // and 1200 ms gone this yields 3800; a remainder too large for a DWORD is capped just below
    // INFINITE, which would mean no limit.
    return agora >= *FFim ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(*FFim - agora, INFINITE - 1));
  }

private:
  std::optional<ULONGLONG> FFim;
};

enum class TFim { Feito, Falhou, SemResposta };

// The client's end of the pipe, with overlapped I/O so that every wait has
// its limit.
class TCano {
public:
  // Manual-reset: a wait that sees the signal does not consume it, and ReadFile or WriteFile
  // clears it on starting, so one event serves the operations one after the other.
  explicit TCano(HANDLE ACano) : FCano(ACano), FEvento(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    FOperacao.hEvent = FEvento;
  }
  ~TCano() {
    CloseHandle(FCano);
    if (FEvento)
      CloseHandle(FEvento);
  }
  TCano(const TCano&) = delete;
  TCano& operator=(const TCano&) = delete;

  TFim Escrever(std::string_view ATexto, DWORD ALimite) {
    while (!ATexto.empty()) {
      DWORD escritos = 0;
      const TFim fim = Esperar(WriteFile(FCano, ATexto.data(), static_cast<DWORD>(ATexto.size()),
                                         nullptr, &FOperacao),
                               ALimite, escritos);
      if (fim != TFim::Feito)
        return fim;
      ATexto.remove_prefix(escritos);
    }
    return TFim::Feito;
  }

  // Falhou at the end of the answer (the tool closed) as at any failure.
  TFim Ler(std::string& ABloco, DWORD ALimite) {
    // Room for a full block, cut afterwards to the bytes that arrived; after a failure or a
    // timeout the block is left empty.
    ABloco.resize(4096);
    DWORD lidos = 0;
    const TFim fim = Esperar(
        ReadFile(FCano, ABloco.data(), static_cast<DWORD>(ABloco.size()), nullptr, &FOperacao),
        ALimite, lidos);
    ABloco.resize(fim == TFim::Feito ? lidos : 0);
    return fim;
  }

  DWORD Erro() const { return FErro; }

private:
  // Takes a call that finished at once as well as a pending one: the first has already signalled
  // the event, so the wait returns immediately and the byte count is read the same way.
  TFim Esperar(BOOL AIniciada, DWORD ALimite, DWORD& ABytes) {
    if (!FEvento || (!AIniciada && GetLastError() != ERROR_IO_PENDING))
      return Falha();
    if (WaitForSingleObject(FEvento, ALimite) != WAIT_OBJECT_0) {
      // The buffer is the system's until the cancelled I/O has ended.
      CancelIoEx(FCano, &FOperacao);
      // TRUE blocks until the cancelled operation is over. Its result is ignored: even if it
      // completed in the meantime, the answer is SemResposta.
      GetOverlappedResult(FCano, &FOperacao, &ABytes, TRUE);
      return TFim::SemResposta;
    }
    return GetOverlappedResult(FCano, &FOperacao, &ABytes, FALSE) ? TFim::Feito : Falha();
  }
  TFim Falha() {
    // Kept here because later system calls may replace it before Erro is asked for the message.
    FErro = GetLastError();
    return TFim::Falhou;
  }

  HANDLE FCano;
  HANDLE FEvento;
  OVERLAPPED FOperacao{};
  DWORD FErro = 0;
};

class TCliente {
public:
  TCliente(const std::string& AArquivoIni, std::chrono::seconds ATempoLimite, std::ostream& ASaida,
           std::ostream& AErros)
      : FCanal(CanalDoArquivo(AArquivoIni)), FTempoLimite(ATempoLimite), FPrazo(ATempoLimite),
        FSaida(ASaida), FErros(AErros) {}

  int Enviar(const std::string& AComando) {
    HANDLE cano = INVALID_HANDLE_VALUE;
    if (const int saida = Conectar(cano); saida != SaidaSucesso)
      return saida;
    TCano conexao(cano);
    switch (conexao.Escrever(AComando + "\n", FPrazo.Restante())) {
    case TFim::Feito:
      break;
    case TFim::SemResposta:
      return SemResposta();
    case TFim::Falhou:
      FErros << "balanca-controle: a balança fechou o canal: "
             << TextoDoErroDoSistema(conexao.Erro()) << "\n";
      return SaidaUsoOuSemBalanca;
    }
    return Retransmitir(conexao, AcompanhaORegistro(AComando));
  }

  // The whole answer, or nothing when no tool answers within the limit.
  std::optional<TRespostaDaBalanca> Perguntar(const std::string& AComando) {
    HANDLE cano = INVALID_HANDLE_VALUE;
    if (Conectar(cano) != SaidaSucesso)
      return std::nullopt;
    TCano conexao(cano);
    if (conexao.Escrever(AComando + "\n", FPrazo.Restante()) != TFim::Feito)
      return std::nullopt;
    std::string tudo;
    std::string bloco;
    for (;;) {
      const TFim fim = conexao.Ler(bloco, FPrazo.Restante());
      if (fim == TFim::SemResposta)
        return std::nullopt;
      if (fim == TFim::Falhou)
        break;
      tudo += bloco;
    }
    const auto quebra = tudo.find('\n');
    if (quebra == std::string::npos)
      return std::nullopt;
    return TRespostaDaBalanca{tudo.substr(0, quebra), tudo.substr(quebra + 1)};
  }

private:
  // Only a tool of this user at this name answers (the channel's access);
  // identification only, so that whoever holds the name cannot act as us.
  int Conectar(HANDLE& ACano) {
    for (;;) {
      ACano = CreateFileW(FCanal.Nome.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                          nullptr);
      if (ACano != INVALID_HANDLE_VALUE)
        return SaidaSucesso;
      const DWORD erro = GetLastError();
      if (erro == ERROR_FILE_NOT_FOUND) {
        FErros << "balanca-controle: nenhuma balança em execução para " << FCanal.ArquivoIni
               << "\n";
        return SaidaUsoOuSemBalanca;
      }
      if (erro != ERROR_PIPE_BUSY) {
        FErros << "balanca-controle: não foi possível falar com a balança de " << FCanal.ArquivoIni
               << " (" << ParaUtf8(FCanal.Nome) << "): " << TextoDoErroDoSistema(erro) << "\n";
        return SaidaUsoOuSemBalanca;
      }
      // Every instance is taken: wait for one, within the limit.
      const DWORD restante = FPrazo.Restante();
      // A zero remainder is caught first because WaitNamedPipeW takes 0 as the pipe's default
      // wait. A failure other than the timeout goes round again for CreateFileW to report; so does
      // success, since another client may take the free instance first.
      if (restante == 0 ||
          (!WaitNamedPipeW(FCanal.Nome.c_str(), restante == INFINITE ? NMPWAIT_WAIT_FOREVER
                                                                      : restante) &&
           GetLastError() == ERROR_SEM_TIMEOUT))
        return SemResposta();
    }
  }

  // Reads the first line (the status), then copies the rest as it comes.
  int Retransmitir(TCano& AConexao, bool AAcompanha) {
    std::string status;
    std::ostream* destino = nullptr;
    int saida = SaidaUsoOuSemBalanca;
    std::string bloco;
    for (;;) {
      const TFim fim = AConexao.Ler(bloco, destino && AAcompanha ? INFINITE : FPrazo.Restante());
      if (fim == TFim::SemResposta)
        return SemResposta();
      // The tool closing its end also arrives as Falhou, so this is the normal way out, and the
      // exit status set by the first line stands.
      if (fim == TFim::Falhou)
        break;
      std::string_view dados(bloco);
      if (!destino) {
        // The status may come in pieces: "o" and then "k\nabc" leave "ok" in status and "abc" as
        // the first output.
        const auto quebra = dados.find('\n');
        status.append(dados.substr(0, quebra));
        if (quebra == std::string_view::npos)
          continue;
        dados.remove_prefix(quebra + 1);
        saida = status == "ok"     ? SaidaSucesso
                : status == "erro" ? SaidaErroDaBalanca
                                   : SaidaUsoOuSemBalanca;
        destino = saida == SaidaSucesso ? &FSaida : &FErros;
      }
      destino->write(dados.data(), static_cast<std::streamsize>(dados.size()));
      destino->flush();
    }
    if (!destino)
      FErros << "balanca-controle: a balança fechou o canal sem responder\n";
    return saida;
  }

  int SemResposta() {
    FErros << "balanca-controle: a balança não respondeu em " << FTempoLimite.count()
           << " s (--tempo-limite)\n";
    return SaidaSemResposta;
  }

  TCanalDoArquivo FCanal;
  std::chrono::seconds FTempoLimite;
  TPrazo FPrazo;
  std::ostream& FSaida;
  std::ostream& FErros;
};

} // namespace

int EnviarComandoWin(const std::string& AArquivoIni, const std::string& AComando,
                     std::chrono::seconds ATempoLimite, std::ostream& ASaida,
                     std::ostream& AErros) {
  return TCliente(AArquivoIni, ATempoLimite, ASaida, AErros).Enviar(AComando);
}

std::optional<TRespostaDaBalanca> PerguntarWin(const std::string& AArquivoIni,
                                               const std::string& AComando) {
  // Nothing is told: the caller says what it makes of no answer.
  std::ostringstream descartadas;
  // A tool stopped or busy must not hold the caller for ever.
  return TCliente(AArquivoIni, std::chrono::seconds(2), descartadas, descartadas)
      .Perguntar(AComando);
}

} // namespace Balanca::Controle
