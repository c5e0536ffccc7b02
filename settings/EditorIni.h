#pragma once
// The INI text itself, with no file involved: finding a value and writing one
// into a copy of the text while every other byte stays as it was. Pure
// functions of their arguments, so that tests and fuzzers can drive them
// directly.
//
// The grammar they share, line by line (a line ends with "\n" or "\r\n"; a
// lone "\r" is no line end; a UTF-8 byte order mark at the start of the text
// is skipped):
// - Whitespace (space, tab, CR, VT, FF) around names and values is ignored.
// - An empty line, or one whose first visible character is ';' or '#', is
//   no entry (a comment). There are no comments after a value: in
//   "Chave=COM2 ; x" the value is "COM2 ; x", as in Windows' INI files.
// - A line whose first visible character is '[' starts a section when it
//   holds a ']': the name is what lies between the '[' and the first ']'.
//   Whatever follows that ']' is ignored. Without ']' the line is no entry.
// - Any other line holding a '=' is a key line: the key is what stands before
//   the first '=', the value what follows it. A key line with an empty key,
//   or one before the first section header, belongs to no section.
// - Section and key names match without regard to case (ASCII letters only).
// - When a section name appears more than once, only its first appearance is
//   the section (as in Windows' own reader); when a key appears more than once
//   in it, only its first line counts. Reading and writing agree on that.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Balanca {

// Equal texts when ASCII letters are compared without regard to case; every
// other byte must match exactly.
bool MesmoNome(std::string_view A, std::string_view B);

// The value of AChave in ASecao, trimmed; the empty text when the section or
// the key is missing. Never throws (other than std::bad_alloc).
std::string ValorNoTexto(std::string_view ATexto, std::string_view ASecao, std::string_view AChave);

// A name or value that cannot be written into an INI text so that it reads
// back the same. The message says why, in Portuguese.
class ENomeOuValorInvalido : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// ATexto with AValor under AChave in ASecao:
// - When the key is there, only its value changes: the bytes between the old
//   value's first and last visible character are replaced by AValor (right
//   after the '=' when the old value is empty); the key's spelling, the
//   spaces around it and the line end stay.
// - When the section is there without the key, the line "AChave=AValor" is
//   inserted right after the section's last key line (after its header when
//   it has none), so that blank lines and comments that end the section stay
//   in front of the next section.
// - When the section is missing, "[ASecao]" and "AChave=AValor" are added at
//   the end of the text.
// Added lines end with the text's dominant line end ("\r\n" when at least as
// many lines end with it as with a bare "\n", else "\n"); a last line without
// a line end gets one before anything is added after it.
// Throws ENomeOuValorInvalido when ASecao is empty, has a line break or a ']'
// or space at its ends; when AChave is empty, has a line break or a '=',
// starts with '[', ';' or '#' or has space at its ends; when AValor has a line
// break or space at its ends. Then ValorNoTexto(result, ASecao, AChave) is
// always AValor.
std::string TextoComValor(std::string_view ATexto, std::string_view ASecao, std::string_view AChave,
                          std::string_view AValor);

// ATexto without the line of AChave in ASecao, the one ValorNoTexto reads: the
// whole line with its line end goes, every other byte stays. ATexto as it is
// when the section or the key is missing. Never throws (other than
// std::bad_alloc).
std::string TextoSemChave(std::string_view ATexto, std::string_view ASecao,
                          std::string_view AChave);

} // namespace Balanca
