#!/usr/bin/env bash
# What the benchmarks share: the project's scripts, a folder of the run's
# own with the tool and a virtual pair, and the start that builds and sets
# the clean-up. Sourced from the project's root.

source scripts/dependencias.sh
source scripts/par_virtual.sh
source scripts/tela_virtual.sh

# The tool runs from PASTA, a folder of its own, so the user's settings stay
# as they are and COM1 surely leads to the pair in PASTA/portas.
preparar_pasta_da_ferramenta() {
  local pasta=$1
  rm -rf "$pasta" && mkdir -p "$pasta"
  cp build/balanca-virtual "$pasta/"
  iniciar_par_virtual "$pasta/portas"
  build/balanca-ini "$pasta/balanca-virtual.INI" PORTAS COM1 "$pasta/portas/balanca"
}

# Installs what is missing and builds; whatever happens next, the tool and
# the pair end with the run.
iniciar_medicao() {
  instalar_dependencias
  compilar build >/dev/null
  trap 'encerrar_ferramenta; parar_par_virtual' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}
