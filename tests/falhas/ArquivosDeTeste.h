#pragma once
// Whole files as bytes, and reproducible random bytes.

#include <QString>

#include <string>

// The files of Bytes.h, named as Qt names them.
std::string LerBytes(const QString& ACaminho);
// Writes ABytes as the whole file; false when it could not.
bool GravarBytes(const QString& ACaminho, const std::string& ABytes);

// ATamanho reproducible random bytes, none of them equal to AExcluido.
std::string BytesAleatorios(std::size_t ATamanho, unsigned ASemente, char AExcluido);
