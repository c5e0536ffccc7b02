#pragma once
// What the settings tests share: a fresh folder of their own for each test,
// whole-file bytes, and running a step as an unprivileged user (the tests run
// as root, whom permission bits do not stop).

#include "PastaDeTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace TestesSettings {

using Balanca::Testes::TPastaTemporaria;

class TTesteComPasta : public ::testing::Test {
protected:
  // ANome inside the test's own folder.
  std::string Caminho(std::string_view ANome) const;
  TPastaTemporaria FPasta{"balanca-settings"};
};

std::string LerBytes(const std::string& APath);
void EscreverBytes(const std::string& APath, std::string_view ABytes);
struct stat Estado(const std::string& APath); // lstat; fails the test when it fails
std::string Bytes(std::initializer_list<unsigned char> ALista);
// Names in a folder, sorted: to see that a failed save left nothing behind.
std::vector<std::string> NomesNaPasta(const std::string& APasta);
// ATamanho bytes of reproducible noise with no '[' (so no section starts in it).
std::string Lixo(std::size_t ATamanho, unsigned ASemente);

// The user that permission bits apply to.
inline constexpr unsigned UidNinguem = 65534;
inline constexpr unsigned GidNinguem = 65534;

// Runs AAcao as the user "nobody" in a child process when we are root (as
// ourselves otherwise) and returns what it returned; nullopt when the
// privileges could not be dropped or APreparado() said no (the test is then
// to be skipped).
std::optional<std::string> ComoUsuarioComum(const std::function<bool()>& APreparado,
                                            const std::function<std::string()>& AAcao);

} // namespace TestesSettings
