#include "Ini.h"

#include "ArquivoTexto.h"
#include "EditorIni.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace Balanca {

namespace {

std::string MensagemDeGravacao(const std::string& AArquivo, const std::string& AMotivo) {
  return "Não foi possível gravar o arquivo de configuração \"" + AArquivo + "\": " + AMotivo;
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
  try {
    const std::string destino = DestinoFinal(AArquivo);
    const std::string antigo = LerArquivoTexto(destino, true).value_or(std::string());
    const std::string novo = TextoComValor(antigo, ASecao, AChave, AValor);
    // An errno value: the generic category, since on Windows the system
    // category holds Windows' own codes.
    if (novo.size() > TamanhoMaximoArquivoTexto)
      throw std::system_error(EFBIG, std::generic_category());
    SubstituirArquivoTexto(destino, novo);
  } catch (const std::system_error& erro) {
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, erro.code().message()));
  } catch (const ENomeOuValorInvalido& erro) {
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, erro.what()));
  } catch (const std::bad_alloc&) {
    throw EGravacaoIni(MensagemDeGravacao(AArquivo, std::generic_category().message(ENOMEM)));
  }
}

} // namespace Balanca
