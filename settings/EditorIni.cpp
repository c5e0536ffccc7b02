/*
 * Finds, replaces, inserts and removes a key's line in INI text by working on byte offsets into
 * the original instead of a parsed model, which is how untouched bytes survive. TLeitorLinhas cuts
 * the text into lines, Classificar says what each one is, and Localizar joins both into a TLocal.
 * Reading, writing and removing share that result, so they agree on which line counts. Writing
 * validates its arguments first, then splices a new string.
 */
#include "EditorIni.h"

#include <optional>

namespace Balanca {

namespace {

constexpr std::string_view MarcaDeOrdem = "\xEF\xBB\xBF"; // UTF-8 byte order mark

// '\n' is left out because the line reader has already cut on it; a lone '\r' at the edge of a
// name is trimmed like a space.
bool EhEspaco(char C) {
  return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f';
}

// Folds ASCII by hand, whatever the locale, so the bytes of accented UTF-8 letters pass unchanged:
// "Ç" and "ç" stay different names.
char Minuscula(char C) {
  return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Positions of the first and one past the last visible character of
// [AInicio, AFim) in ATexto; both AFim when there is none.
std::pair<std::size_t, std::size_t> Aparado(std::string_view ATexto, std::size_t AInicio,
                                            std::size_t AFim) {
  while (AInicio < AFim && EhEspaco(ATexto[AInicio]))
    ++AInicio;
  while (AFim > AInicio && EhEspaco(ATexto[AFim - 1]))
    --AFim;
  return {AInicio, AFim};
}

std::string_view Aparar(std::string_view ATexto) {
  auto [inicio, fim] = Aparado(ATexto, 0, ATexto.size());
  return ATexto.substr(inicio, fim - inicio);
}

// One line of the text: [Inicio, FimConteudo) is its content, [FimConteudo,
// Fim) its line end ("\n", "\r\n" or nothing for an unterminated last line).
struct TLinha {
  std::size_t Inicio = 0;
  std::size_t FimConteudo = 0;
  std::size_t Fim = 0;
};

enum class TTipoLinha { Outra, Secao, Chave };

// What a line's content is, and the name it carries.
struct TEntrada {
  TTipoLinha Tipo = TTipoLinha::Outra;
  std::string_view Nome;
  std::size_t PosIgual = 0; // where the '=' of a key line is
};

// PosIgual is turned back into an offset of the whole text because callers splice there. For "
// Chave = COM2" at the start of a text, inicio is 1, the '=' is at 6 in visivel, and PosIgual
// becomes 7.
TEntrada Classificar(std::string_view ATexto, const TLinha& ALinha) {
  auto [inicio, fim] = Aparado(ATexto, ALinha.Inicio, ALinha.FimConteudo);
  TEntrada entrada;
  if (inicio == fim || ATexto[inicio] == ';' || ATexto[inicio] == '#')
    return entrada;
  std::string_view visivel = ATexto.substr(inicio, fim - inicio);
  if (visivel.front() == '[') {
    std::size_t fecha = visivel.find(']');
    if (fecha != std::string_view::npos) {
      entrada.Tipo = TTipoLinha::Secao;
      entrada.Nome = Aparar(visivel.substr(1, fecha - 1));
    }
    return entrada;
  }
  std::size_t igual = visivel.find('=');
  if (igual == std::string_view::npos)
    return entrada;
  std::string_view chave = Aparar(visivel.substr(0, igual));
  if (chave.empty())
    return entrada;
  entrada.Tipo = TTipoLinha::Chave;
  entrada.Nome = chave;
  entrada.PosIgual = inicio + igual;
  return entrada;
}

// Walks the text line by line.
class TLeitorLinhas {
public:
  explicit TLeitorLinhas(std::string_view ATexto) : FTexto(ATexto) {
    // Skipping the mark by moving FPos, not by cutting the text, keeps the offsets valid in the
    // original string.
    if (FTexto.substr(0, MarcaDeOrdem.size()) == MarcaDeOrdem)
      FPos = MarcaDeOrdem.size();
  }

  bool Proxima(TLinha& ALinha) {
    if (FPos >= FTexto.size())
      return false;
    ALinha.Inicio = FPos;
    std::size_t nl = FTexto.find('\n', FPos);
    if (nl == std::string_view::npos) {
      ALinha.FimConteudo = ALinha.Fim = FTexto.size();
    } else {
      ALinha.Fim = nl + 1;
      // nl > FPos keeps the look back inside this line; for an empty line at offset 0, nl - 1
      // would wrap around. "ab\r\n" gives FimConteudo 2 and Fim 4.
      ALinha.FimConteudo = (nl > FPos && FTexto[nl - 1] == '\r') ? nl - 1 : nl;
    }
    FPos = ALinha.Fim;
    return true;
  }

private:
  std::string_view FTexto;
  std::size_t FPos = 0;
};

// Where the section and the key stand in the text.
struct TLocal {
  bool SecaoAchada = false;
  TLinha UltimaDaSecao; // the header or the section's last key line
  std::optional<TLinha> LinhaChave;
  std::size_t PosIgual = 0;
};

// Lines are skipped until the section header matches; then key lines are tested until a match, the
// next header or the end. The result tells three cases apart: no section, a section without the
// key (new lines go after UltimaDaSecao), and key found.
TLocal Localizar(std::string_view ATexto, std::string_view ASecao, std::string_view AChave) {
  TLocal local;
  TLeitorLinhas leitor(ATexto);
  TLinha linha;
  while (leitor.Proxima(linha)) {
    TEntrada entrada = Classificar(ATexto, linha);
    if (!local.SecaoAchada) {
      if (entrada.Tipo == TTipoLinha::Secao && MesmoNome(entrada.Nome, ASecao)) {
        local.SecaoAchada = true;
        local.UltimaDaSecao = linha;
      }
      continue;
    }
    if (entrada.Tipo == TTipoLinha::Secao)
      break; // only the first appearance of a section counts
    if (entrada.Tipo != TTipoLinha::Chave)
      continue;
    local.UltimaDaSecao = linha;
    if (MesmoNome(entrada.Nome, AChave)) {
      local.LinhaChave = linha;
      local.PosIgual = entrada.PosIgual;
      break;
    }
  }
  return local;
}

// Ties go to CRLF, so one line of each kind gives "\r\n"; a text without line ends gives "\n".
std::string_view FimDeLinhaDominante(std::string_view ATexto) {
  std::size_t crlf = 0, lf = 0;
  for (std::size_t i = 0; i < ATexto.size(); ++i)
    if (ATexto[i] == '\n')
      ++((i > 0 && ATexto[i - 1] == '\r') ? crlf : lf);
  return (crlf > 0 && crlf >= lf) ? "\r\n" : "\n";
}

bool TemQuebra(std::string_view A) {
  return A.find_first_of("\r\n") != std::string_view::npos;
}

bool TemEspacoNasPontas(std::string_view A) {
  return !A.empty() && (EhEspaco(A.front()) || EhEspaco(A.back()));
}

// Refuses what Classificar would read back differently: a key "a=b" would come back as "a", and a
// value " x" would lose its space. The empty test comes before front(), which needs a character.
void Validar(std::string_view ASecao, std::string_view AChave, std::string_view AValor) {
  if (ASecao.empty() || TemQuebra(ASecao) || ASecao.find(']') != std::string_view::npos ||
      TemEspacoNasPontas(ASecao))
    throw ENomeOuValorInvalido("nome de seção inválido: \"" + std::string(ASecao) + "\"");
  if (AChave.empty() || TemQuebra(AChave) || AChave.find('=') != std::string_view::npos ||
      AChave.front() == '[' || AChave.front() == ';' || AChave.front() == '#' ||
      TemEspacoNasPontas(AChave))
    throw ENomeOuValorInvalido("nome de chave inválido: \"" + std::string(AChave) + "\"");
  if (TemQuebra(AValor) || TemEspacoNasPontas(AValor))
    throw ENomeOuValorInvalido("valor inválido para a chave \"" + std::string(AChave) + "\"");
}

} // namespace

bool MesmoNome(std::string_view A, std::string_view B) {
  if (A.size() != B.size())
    return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (Minuscula(A[i]) != Minuscula(B[i]))
      return false;
  return true;
}

std::string ValorNoTexto(std::string_view ATexto, std::string_view ASecao,
                         std::string_view AChave) {
  TLocal local = Localizar(ATexto, ASecao, AChave);
  if (!local.LinhaChave)
    return {};
  auto [inicio, fim] = Aparado(ATexto, local.PosIgual + 1, local.LinhaChave->FimConteudo);
  return std::string(ATexto.substr(inicio, fim - inicio));
}

std::string TextoComValor(std::string_view ATexto, std::string_view ASecao, std::string_view AChave,
                          std::string_view AValor) {
  Validar(ASecao, AChave, AValor);
  TLocal local = Localizar(ATexto, ASecao, AChave);
  std::string resultado;
  resultado.reserve(ATexto.size() + ASecao.size() + AChave.size() + AValor.size() + 8);

  if (local.LinhaChave) {
    // In "P = COM1" the range is 4 to 8, so writing COM10 gives "P = COM10". For "P =  " Aparado
    // returns 5 and 5, after the spaces; moving both to 3 gives "P =COM1  ", which still reads
    // back trimmed.
    auto [inicio, fim] = Aparado(ATexto, local.PosIgual + 1, local.LinhaChave->FimConteudo);
    if (inicio == fim) // empty value: write right after the '='
      inicio = fim = local.PosIgual + 1;
    resultado.append(ATexto.substr(0, inicio));
    resultado.append(AValor);
    resultado.append(ATexto.substr(fim));
    return resultado;
  }

  const std::string_view fimDeLinha = FimDeLinhaDominante(ATexto);
  std::string linhaChave =
      std::string(AChave) + "=" + std::string(AValor) + std::string(fimDeLinha);

  if (local.SecaoAchada) {
    const TLinha& ultima = local.UltimaDaSecao;
    resultado.append(ATexto.substr(0, ultima.Fim));
    if (ultima.FimConteudo == ultima.Fim) // the text's last line, without a line end
      resultado.append(fimDeLinha);
    resultado.append(linhaChave);
    resultado.append(ATexto.substr(ultima.Fim));
    return resultado;
  }

  resultado.append(ATexto);
  // A text that is only the byte order mark counts as empty here; a line end after it would leave
  // a blank first line.
  if (!ATexto.empty() && ATexto.back() != '\n' && ATexto != MarcaDeOrdem)
    resultado.append(fimDeLinha);
  resultado.append("[").append(ASecao).append("]").append(fimDeLinha);
  resultado.append(linhaChave);
  return resultado;
}

std::string TextoSemChave(std::string_view ATexto, std::string_view ASecao,
                          std::string_view AChave) {
  const TLocal local = Localizar(ATexto, ASecao, AChave);
  if (!local.LinhaChave)
    return std::string(ATexto);
  // A found key line holds at least a one-character key and its '=', so removal always shrinks the
  // text. RemoverIni relies on this when it compares sizes to decide whether anything was removed.
  std::string resultado(ATexto.substr(0, local.LinhaChave->Inicio));
  resultado.append(ATexto.substr(local.LinhaChave->Fim));
  return resultado;
}

} // namespace Balanca
