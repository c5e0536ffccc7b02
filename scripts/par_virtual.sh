#!/usr/bin/env bash
# A virtual serial pair (socat, two linked pseudo-terminals) and the "PORTAS"
# entry that leads COM1 to the tool's end. Sourced by run.sh and the bench.

PID_SOCAT=""

# Starts socat with the links PASTA/balanca (the tool's end) and PASTA/host
# (the host's end), and returns once both exist. Sets PID_SOCAT.
iniciar_par_virtual() {
  local pasta
  pasta=$(realpath -m "$1")
  mkdir -p "$pasta"
  rm -f "$pasta/balanca" "$pasta/host" # left dangling by a socat that was killed
  # Its own session: a Ctrl+C in the terminal is for run.sh, which ends
  # everything in order.
  local acesso
  acesso=$(acesso_de_porta_serial)
  setsid socat "pty,raw,echo=0,$acesso,link=$pasta/balanca" "pty,raw,echo=0,$acesso,link=$pasta/host" &
  PID_SOCAT=$!
  if ! esperar_ate 10 test -e "$pasta/balanca" -a -e "$pasta/host"; then
    echo "O socat não criou o par virtual em $pasta." >&2
    parar_par_virtual
    return 1
  fi
}

# Both ends open to the group dialout, as a serial port is, so that a host
# running as another user can open them; giving a file to that group takes
# root or being in it, and otherwise the ends stay the user's own.
acesso_de_porta_serial() {
  if ! getent group dialout >/dev/null; then
    echo "mode=0660"
  elif [ "$(id -u)" -eq 0 ] || id -nG | tr ' ' '\n' | grep -qx dialout; then
    echo "group=dialout,mode=0660"
  else
    echo "mode=0660"
  fi
}

# SIGTERM, so that socat removes its links, and waits for its end.
parar_par_virtual() {
  [ -n "$PID_SOCAT" ] || return 0
  kill -TERM "$PID_SOCAT" 2>/dev/null || true
  wait "$PID_SOCAT" 2>/dev/null || true
  PID_SOCAT=""
}

# Leads COM1 to DISPOSITIVO in the settings file INI unless it already has a
# "PORTAS" entry for COM1; nothing else in the file changes. Prints where
# COM1 leads now.
ligar_com1() {
  local balanca_ini=$1 ini=$2 dispositivo=$3 atual
  atual=$("$balanca_ini" "$ini" PORTAS COM1)
  if [ -z "$atual" ]; then
    "$balanca_ini" "$ini" PORTAS COM1 "$dispositivo"
    echo "COM1 leva a $dispositivo (entrada [PORTAS] gravada em $ini)."
  else
    echo "COM1 leva a $atual (entrada [PORTAS] que já estava em $ini)."
    [ "$atual" = "$dispositivo" ] || echo "  Atenção: o par virtual fica sem uso; para usá-lo, apague essa entrada: \"$balanca_ini\" --remover \"$ini\" PORTAS COM1"
  fi
}

# Runs COMANDO every tenth of a second until it succeeds or SEGUNDOS pass.
esperar_ate() {
  local segundos=$1 i
  shift
  for ((i = 0; i < segundos * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
