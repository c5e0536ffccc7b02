#!/usr/bin/env bash
# Installs what is missing, builds and starts the tool.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/dependencias.sh

instalar_dependencias
compilar build
exec build/balanca-virtual
