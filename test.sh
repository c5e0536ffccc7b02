#!/usr/bin/env bash
# Proves the tool in five stages, stopping at the first failure (the README
# says what each proves and roughly how long it takes):
#   1. the packages of run.sh and of the tests, installed when missing;
#   2. the normal build in build/, the tests included, and every test;
#   3. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#      in build/asan;
#   4. each fuzz target for a bounded time (FUZZ_SEGUNDOS, 15 s by default),
#      when clang++ is present;
#   5. the Windows programs cross-built in build/windows and their tests run
#      under Wine.
# Each stage prints how long it took, and the last line the verdict and the
# whole run's time.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/dependencias.sh
source scripts/windows.sh

ETAPA_EM_CURSO=""
etapa() {
  local nome=$1 inicio=$SECONDS
  shift
  ETAPA_EM_CURSO=$nome
  echo "=== $nome"
  "$@"
  echo "=== $nome: $((SECONDS - inicio)) s"
  ETAPA_EM_CURSO=""
}

# The last line says how the whole run ended, whatever ended it: a reader of
# a CI log finds the verdict without scrolling back to the failing stage.
veredito() {
  local status=$?
  if [ "$status" -eq 0 ]; then
    echo "=== test.sh: passed, every stage, in $SECONDS s"
  else
    echo "=== test.sh: FAILED${ETAPA_EM_CURSO:+ in stage \"$ETAPA_EM_CURSO\"} (status $status) after $SECONDS s"
  fi
}

testar() {
  ctest --test-dir "$1" --output-on-failure -j "$(nproc)"
}

build_normal() {
  compilar build
  testar build
}

build_com_sanitizers() {
  # -O1 and line tables only: the reports keep their file and line, and the
  # tree builds in about two thirds of the time -O2 -g takes.
  cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALANCA_TESTES=ON -DBALANCA_SANITIZERS=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
  cmake --build build/asan -j "$(nproc)"
  # Leaks are checked too; tests/lsan.supp names the few that third-party
  # libraries leave at exit. Any report ends the test that caused it.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    testar build/asan
}

main() {
  trap veredito EXIT
  etapa "dependencies" instalar_dependencias
  etapa "build and tests" build_normal
  etapa "sanitizer build and tests" build_com_sanitizers
  etapa "fuzzing" scripts/fuzz.sh
  etapa "windows build and tests" compilar_e_testar_windows
}

main "$@"
