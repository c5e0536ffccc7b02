#!/usr/bin/env bash
# What balanca-host costs a host: 10,000 TIOCMGET on a pseudo-terminal under
# it (each one a round trip to the supervisor), and 1,000,000 other system
# calls with and without it (each one passes the filter only). Each figure
# is the median of five runs. Writes the table into bench/RESULTS.md under
# its own heading, leaving the rest of the file as it is. Not a test: the
# numbers depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly PASTA=build/bench-host RESULTADOS=bench/RESULTS.md
readonly TITULO="## balanca-host"

compilar_programas() {
  mkdir -p "$PASTA"
  cc -O2 -o "$PASTA/chamadas" bench/chamadas.c
  cmake --build build --target balanca-host >/dev/null
}

# The median, in ns per call, of five runs of COMANDO.
mediana() {
  local i
  for i in 1 2 3 4 5; do "$@"; done | sort -n | sed -n 3p
}

escrever_resultados() {
  local tiocmget=$1 sem=$2 com=$3
  local antes
  antes=$(awk -v t="$TITULO" '$0 == t { exit } { print }' "$RESULTADOS")
  {
    printf '%s\n\n' "$antes"
    echo "$TITULO"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)."
    echo "Produced by \`bench/host.sh\`; medians of five runs. A modem-line call under"
    echo "balanca-host is a round trip to the supervisor; any other call only passes the filter."
    echo
    echo "| Measure | Result |"
    echo "|---|---|"
    echo "| 10,000 TIOCMGET on a pty under balanca-host | $tiocmget ns per call |"
    echo "| 1,000,000 getppid without balanca-host | $sem ns per call |"
    echo "| 1,000,000 getppid under balanca-host | $com ns per call |"
  } >"$RESULTADOS.novo"
  mv "$RESULTADOS.novo" "$RESULTADOS"
  sed -n "/^$TITULO\$/,\$p" "$RESULTADOS"
}

principal() {
  compilar_programas
  local tiocmget sem com
  tiocmget=$(mediana build/balanca-host -- "$PASTA/chamadas" tiocmget 10000)
  sem=$(mediana "$PASTA/chamadas" outras 1000000)
  com=$(mediana build/balanca-host -- "$PASTA/chamadas" outras 1000000)
  escrever_resultados "$tiocmget" "$sem" "$com"
}

principal
