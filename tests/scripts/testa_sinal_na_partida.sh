#!/usr/bin/env bash
# SIGTERM while the tool is still starting, in both faces: it closes in
# order and ends with status 0, never killed halfway by the signal. One
# signal comes before the tool's own code runs (held by the program that
# starts it, and pending across the exec); the others at moments spread
# over the start-up, from the first thread the tool makes, which only its
# own code makes.
set -uo pipefail
BALANCA_VIRTUAL=$1
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/sinal-na-partida.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime
INI=$PASTA/balanca-virtual.INI
# Only this shell's own end: a child signalled before its exec runs the
# trap too.
trap '[ "$BASHPID" = $$ ] && rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

readonly LIMITE=30 # seconds for one start and close: generous for a loaded machine
FACES=(
  "sem janela|$BALANCA_VIRTUAL --sem-janela --ini $INI"
  "janela|env QT_QPA_PLATFORM=offscreen $BALANCA_VIRTUAL --ini $INI"
)

# FIM: the status the tool ended with, or "still running" when it outlived
# the limit (then it is killed).
esperar_fim() {
  local pid=$1 i
  for ((i = 0; i < LIMITE * 20; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      FIM=$?
      return
    fi
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  FIM="still running"
}

# Waits, without a pause, until the process has two threads or more; false
# when it ended first or never got there within a bounded number of looks.
esperar_segunda_thread() {
  local pid=$1 i chave valor
  for ((i = 0; i < 2000000; i++)); do
    exec 4<"/proc/$pid/status" 2>/dev/null || return 1
    while read -r chave valor <&4; do
      [ "$chave" = "Threads:" ] && [ "$valor" -ge 2 ] && { exec 4<&-; return 0; }
    done
    exec 4<&-
  done
  return 1
}

for face in "${FACES[@]}"; do
  nome=${face%%|*}
  read -ra comando <<<"${face#*|}"

  # Sent before the exec, held there: it reaches the tool at its first
  # instant.
  python3 -c '
import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM})
os.kill(os.getpid(), signal.SIGTERM)
os.execvp(sys.argv[1], sys.argv[1:])' "${comando[@]}" 2>>"$PASTA/erros.log" &
  esperar_fim $!
  [ "$FIM" = 0 ] || falhar "$nome, SIGTERM pending at start: ended with $FIM"

  # Sent at moments spread over the start-up.
  for espera in 0 0.001 0.002 0.004 0.008 0.016 0.032 0.064; do
    "${comando[@]}" 2>>"$PASTA/erros.log" &
    pid=$!
    if esperar_segunda_thread "$pid"; then
      [ "$espera" = 0 ] || sleep "$espera"
    fi
    kill -TERM "$pid" 2>/dev/null
    esperar_fim "$pid"
    [ "$FIM" = 0 ] || falhar "$nome, SIGTERM after ${espera} s: ended with $FIM"
  done
done

[ "$FALHAS" -eq 0 ] && echo "ok"
exit "$FALHAS"
