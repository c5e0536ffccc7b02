#pragma once
// A broken invariant ends the run the way a sanitizer would: libFuzzer keeps
// the input that did it.

#include <cstdio>
#include <cstdlib>

#define VERIFICAR(condicao)                                                                     \
  do {                                                                                          \
    if (!(condicao)) {                                                                          \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condicao);    \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)
