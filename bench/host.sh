#!/usr/bin/env bash
# What balanca-host costs a host, beside what any seccomp filter costs, all
# in the same run: getppid (a call the filter lets by at once) and FIONREAD
# on a pseudo-terminal (an ioctl whose request the filter checks, then lets
# by), each without a filter, under a filter that allows everything (the
# floor any filter costs) and under balanca-host; and TIOCMGET on a
# pseudo-terminal, a round trip to the supervisor, with 0, 100 and 1,000
# other threads waiting in TIOCMIWAIT on the same port. Each figure is the
# median of five runs of bench/chamadas.c, itself the median of 1,000
# batches (see there why). Writes the table into bench/RESULTS.md, in a
# section of its own. Not a test: the numbers depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/comum.sh

readonly PASTA=build/bench-host RESULTADOS=${BALANCA_RESULTADOS:-bench/RESULTS.md}
readonly VEZES=1000000 MODEM=10000 MODEM_COM_ESPERAS=2000

compilar_programas() {
  mkdir -p "$PASTA"
  cc -O2 -pthread -o "$PASTA/chamadas" bench/chamadas.c
  cmake --build build --target balanca-host >/dev/null
}

# One run of COMANDO, in ns per call; stops the bench when it fails.
medir() {
  local saida
  saida=$("$@")
  [[ $saida =~ ^[0-9]+$ ]] || { echo "falhou: $* -> $saida" >&2; exit 1; }
  echo "$saida"
}

# The third of five numbers.
terceiro() {
  printf '%s\n' "$@" | sort -n | sed -n 3p
}

# The median, in ns per call, of five runs of COMANDO.
mediana() {
  local i valores=()
  for i in 1 2 3 4 5; do valores+=("$(medir "$@")"); done
  terceiro "${valores[@]}"
}

lancador() { mediana build/balanca-host -- "$PASTA/chamadas" "$@"; }

# "A ns (xR)": A against the base B.
comparado() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%d ns (x%.2f)", a, a / b }'
}

# The three ways to run MEDIDA take turns, five rounds, so that the load of
# a shared machine, which drifts, weighs on the three alike.
linha_filtrada() {
  local nome=$1 medida=$2 i s v l sem=() vazio=() com=()
  for i in 1 2 3 4 5; do
    sem+=("$(medir "$PASTA/chamadas" "$medida" "$VEZES")")
    vazio+=("$(medir "$PASTA/chamadas" "$medida" "$VEZES" vazio)")
    com+=("$(medir build/balanca-host -- "$PASTA/chamadas" "$medida" "$VEZES")")
  done
  s=$(terceiro "${sem[@]}")
  v=$(terceiro "${vazio[@]}")
  l=$(terceiro "${com[@]}")
  echo "| $nome | $s ns | $(comparado "$v" "$s") | $(comparado "$l" "$s") | $((l - v)) ns |"
}

linha_do_modem() {
  local nome=$1 vezes=$2 esperas=$3
  echo "| $nome | refused by the kernel (ENOTTY) | | $(lancador tiocmget "$vezes" esperas "$esperas") ns | |"
}

tabela() {
  echo "| Call | Without a filter | Allow-all filter (the floor) | Under balanca-host | balanca-host's own share |"
  echo "|---|---|---|---|---|"
  linha_filtrada "getppid" getppid
  linha_filtrada "ioctl FIONREAD on a pty" fionread
  linha_do_modem "TIOCMGET on a pty (a round trip to the supervisor)" "$MODEM" 0
  linha_do_modem "the same, 100 threads waiting in TIOCMIWAIT" "$MODEM_COM_ESPERAS" 100
  linha_do_modem "the same, 1,000 threads waiting" "$MODEM_COM_ESPERAS" 1000
}

# When, where, and how busy the machine was as the run began.
inicio() {
  echo "$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load average $(cut -d' ' -f1 /proc/loadavg) at the start."
}

escrever_resultados() {
  local cabecalho=$1 tabela=$2 secao
  secao=$(
    echo "## balanca-host"
    echo
    echo "$cabecalho"
    echo "Produced by \`bench/host.sh\`; nanoseconds per call, the median of five runs, each the"
    echo "median of 1,000 batches; every column measured in this one run. A modem-line call"
    echo "under balanca-host is a round trip to the supervisor; any other call only passes the"
    echo "filter. The launcher's own share is what it adds beyond the allow-all filter; a"
    echo "negative one is a difference smaller than this run could tell apart. The kernel"
    echo "skips a filter's program for a call the filter allows whatever its arguments"
    echo "(getppid under both filters), so there the two should match; an ioctl runs"
    echo "balanca-host's program, which checks the request."
    echo
    echo "$tabela"
    echo
    echo "With threads waiting, the supervisor's own work per call stays the same; what grows"
    echo "is the kernel's: each poll, receive, validity check and answer on the seccomp"
    echo "listener walks its list of pending notifications, where the waits sit."
  )
  gravar_secao "$RESULTADOS" host <<<"$secao"
  echo "$secao"
}

principal() {
  compilar_programas
  local comeco
  comeco=$(inicio)
  escrever_resultados "$comeco" "$(tabela)"
}

principal
