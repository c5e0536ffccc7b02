#pragma once
// Bytes written for a person to read: in hex for the traffic log and the
// probe's report, or as text with whatever cannot be shown escaped.

#include <string>
#include <string_view>

namespace Balanca {

// "02 30 31 30 30 30 03": each byte as two upper-case hex digits.
std::string EmHexadecimal(std::string_view ABytes);

// The bytes as text between quotes: printable ASCII as it is, a quote and a
// backslash after a backslash, and any other byte as \xNN. The one escaping
// rule of the project: a payload, a command line in an error, a probe's
// unexpected reply all read the same.
std::string TextoVisivel(std::string_view ABytes);

// Text as a terminal or a JSON parser may take it, for the traffic log:
// every whole UTF-8 character that is not a control character stays as it
// is, and every other byte (C0 and C1 controls, DEL, a byte of no valid
// character) becomes \xNN, as TextoVisivel writes it. So whatever came in,
// what goes out is valid UTF-8 with no control character. Past AMaximo
// bytes out, the rest is left out and said so: "... (N bytes cortados)",
// N counting the bytes of ATexto not shown; a character or an escape is
// never split.
std::string TextoLegivel(std::string_view ATexto, std::size_t AMaximo);

// ATexto as a JSON string, quotes included: a quote and a backslash escaped,
// and every control character as \u00NN. The rest goes as it is, so a text
// that is valid UTF-8 (TextoLegivel's) gives a valid string.
std::string TextoJson(std::string_view ATexto);

// A file's path as its user wrote it: any valid UTF-8 (accents, a Windows
// path's backslashes, quotes) as it is; control characters and bytes that
// are no UTF-8 as \xNN, so that a name cannot break the line it is on.
std::string CaminhoVisivel(std::string_view ABytes);

} // namespace Balanca
