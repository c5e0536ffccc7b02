/*
 * Takes the process's own figures from getrusage and /proc, so that a test can compare them before
 * and after a fault.
 */
#include "Medidas.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

double TempoDeCpu() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto segundos = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return segundos(uso.ru_utime) + segundos(uso.ru_stime);
}

long MemoriaResidenteKiB() {
  std::ifstream estado("/proc/self/status");
  std::string linha;
  while (std::getline(estado, linha)) {
    // The prefix is 6 characters long and the stream skips the blanks after it, so "VmRSS:  5120
    // kB" gives 5120.
    if (linha.rfind("VmRSS:", 0) == 0) {
      std::istringstream campos(linha.substr(6));
      long kib = -1;
      campos >> kib;
      return kib;
    }
  }
  return -1;
}

int DescritoresAbertos() {
  DIR* pasta = ::opendir("/proc/self/fd");
  if (!pasta)
    return -1;
  int quantos = 0;
  while (const dirent* entrada = ::readdir(pasta))
    if (entrada->d_name[0] != '.')
      ++quantos;
  ::closedir(pasta);
  return quantos - 1; // the one opendir itself holds
}

long FolgaDeMemoriaKiB(long ANormal) {
#if defined(__SANITIZE_ADDRESS__)
  // Adds the quarantine's 256 MiB in KiB: 1024 becomes 263168.
  return ANormal + 256 * 1024;
#else
  return ANormal;
#endif
}
