#!/usr/bin/env bash
# Builds the Debian package in one command: a release build of the programs
# in build/pacote, then CPack's DEB generator, whose dependencies
# dpkg-shlibdeps works out. Prints the package's path; install it with
#   sudo apt install ./build/pacote/balanca-virtual_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dependencias.sh
instalar_dependencias_do_run
PASTA=build/pacote
cmake -S . -B "$PASTA" -DCMAKE_BUILD_TYPE=Release -DBALANCA_TESTES=OFF >/dev/null
cmake --build "$PASTA" -j "$(nproc)" >/dev/null
(cd "$PASTA" && cpack -G DEB >/dev/null)
ls "$PWD/$PASTA"/balanca-virtual_*.deb
