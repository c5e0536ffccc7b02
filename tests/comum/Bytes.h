#pragma once
// Bytes as the tests write and read them: in a protocol trace, in a frame,
// and as whole files.

#include <string>
#include <string_view>

namespace Balanca::Testes {

// Bytes written out as in a protocol trace: "02 30 31 03".
std::string Hex(std::string_view ABytes);

// APayload between STX and ETX, spelled out here and not built by the code
// under test.
std::string Quadro(std::string_view APayload);

// The whole file as bytes; empty when it cannot be read.
std::string LerBytes(const std::string& ACaminho);

// Writes ABytes as the whole file; false when it could not.
bool GravarBytes(const std::string& ACaminho, std::string_view ABytes);

} // namespace Balanca::Testes
