#pragma once
// Whole files as bytes, and a step run as an ordinary user: the tests run as
// root, whom permission bits do not stop.

#include <QString>

#include <functional>
#include <string>

// The files of Bytes.h, named as Qt names them.
std::string LerBytes(const QString& ACaminho);
// Writes ABytes as the whole file; false when it could not.
bool GravarBytes(const QString& ACaminho, const std::string& ABytes);

// ATamanho reproducible random bytes, none of them equal to AExcluido.
std::string BytesAleatorios(std::size_t ATamanho, unsigned ASemente, char AExcluido);

// Runs AAcao with the effective user and group "nobody" (65534) when we are
// root, and as ourselves otherwise; false when the identity could not be
// taken (the test is then to be skipped). The identity is given back before
// it returns.
bool ComoUsuarioComum(const std::function<void()>& AAcao);
