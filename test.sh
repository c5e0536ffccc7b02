#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/dependencias.sh

instalar_dependencias
compilar build
ctest --test-dir build --output-on-failure -j "$(nproc)"
