#include "Trafego.h"

#include <QDateTime>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Whole lines in one write each, so that lines never interleave and a
// reader following the file sees each event as it happens. A failure is
// dropped in silence: a log that cannot be written must not stop the scale.
void EscreverTudoOuDesistir(int ADescritor, const QByteArray& ALinha) {
  const char* dados = ALinha.constData();
  auto resta = static_cast<std::size_t>(ALinha.size());
  while (resta > 0) {
    const ssize_t n = ::write(ADescritor, dados, resta);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return; // a log that cannot be written must not stop the scale
    dados += n;
    resta -= static_cast<std::size_t>(n);
  }
}

} // namespace

TRegistroTrafego& TRegistroTrafego::Instancia() {
  static TRegistroTrafego registro;
  return registro;
}

TRegistroTrafego::~TRegistroTrafego() {
  if (FArquivo >= 0)
    ::close(FArquivo);
}

void TRegistroTrafego::AbrirArquivo(const std::string& APath) {
  const int arquivo = ::open(APath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (arquivo < 0)
    throw std::system_error(errno, std::generic_category(), APath);
  if (FArquivo >= 0)
    ::close(FArquivo);
  FArquivo = arquivo;
}

void TRegistroTrafego::Registrar(std::string_view AEvento) {
  QByteArray linha =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8();
  linha.append(AEvento.data(), qsizetype(AEvento.size()));
  linha.append('\n');
  if (FErroPadrao)
    EscreverTudoOuDesistir(STDERR_FILENO, linha);
  if (FArquivo >= 0)
    EscreverTudoOuDesistir(FArquivo, linha);
  emit LinhaRegistrada(linha);
}
