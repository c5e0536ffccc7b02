#include "Ini.h"

#include "ArquivoTexto.h"
#include "EditorIni.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace Balanca {

static_assert(TamanhoMaximoDoArquivoIni == TamanhoMaximoArquivoTexto);

namespace {

std::string MensagemDeGravacao(const std::string& AArquivo, const std::string& AMotivo) {
  return "Não foi possível gravar o arquivo de configuração \"" + AArquivo + "\": " + AMotivo;
}

// Applies AMudanca to the file, turning every failure into EGravacaoIni.
void MudarIni(const std::string& AArquivo, const TMudancaDeTexto& AMudanca) {
  try {
    MudarArquivoTexto(AArquivo, AMudanca);
  } catch (const std::system_error& erro) {
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, erro.code().message()));
  } catch (const ENomeOuValorInvalido& erro) {
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, erro.what()));
  } catch (const std::bad_alloc&) {
    // An errno value: the generic category, since on Windows the system
    // category holds Windows' own codes.
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, std::generic_category().message(ENOMEM)));
  }
}

} // namespace

std::string LerIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave) {
  try {
    std::optional<std::string> texto = LerArquivoTexto(AArquivo);
    return texto ? ValorNoTexto(*texto, ASecao, AChave) : std::string();
  } catch (...) {
    return {}; // whatever keeps us from reading reads as missing
  }
}

void GravarIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave,
               std::string_view AValor) {
  MudarIni(AArquivo, [&](const std::string& AAtual) -> std::optional<std::string> {
    return TextoComValor(AAtual, ASecao, AChave, AValor);
  });
}

void RemoverIni(const std::string& AArquivo, std::string_view ASecao, std::string_view AChave) {
  MudarIni(AArquivo, [&](const std::string& AAtual) -> std::optional<std::string> {
    std::string sem = TextoSemChave(AAtual, ASecao, AChave);
    if (sem.size() == AAtual.size())
      return std::nullopt; // nothing to remove: the file stays as it is
    return sem;
  });
}

} // namespace Balanca
