#!/usr/bin/env bash
# A virtual serial pair (socat, two linked pseudo-terminals) and the "PORTAS"
# entry that leads COM1 to the tool's end. Sourced by run.sh and the bench.

PID_SOCAT="" PASTA_DO_PAR="" PTS_BALANCA="" PTS_HOST=""

# Starts socat with the links PASTA/balanca (the tool's end) and PASTA/host
# (the host's end), and returns once both lead to its terminals. Sets
# PID_SOCAT, PASTA_DO_PAR, PTS_BALANCA and PTS_HOST.
#
# socat is told to leave its links alone when it ends (unlink-close=0):
# removing them by name at its exit, a socat that ends late would take away
# the links of the pair started after it in the same folder. They are
# removed here instead, and only while they still lead to this pair.
iniciar_par_virtual() {
  local pasta
  pasta=$(realpath -m "$1")
  mkdir -p "$pasta"
  rm -f "$pasta/balanca" "$pasta/host" # left dangling by a pair that ended
  # Its own session: a Ctrl+C in the terminal is for run.sh, which ends
  # everything in order.
  local acesso
  acesso=$(acesso_de_porta_serial)
  setsid socat "pty,raw,echo=0,$acesso,unlink-close=0,link=$pasta/balanca" \
    "pty,raw,echo=0,$acesso,unlink-close=0,link=$pasta/host" &
  PID_SOCAT=$! PASTA_DO_PAR=$pasta
  if ! esperar_ate 10 test -e "$pasta/balanca" -a -e "$pasta/host"; then
    echo "O socat não criou o par virtual em $pasta." >&2
    parar_par_virtual
    return 1
  fi
  PTS_BALANCA=$(readlink "$pasta/balanca") PTS_HOST=$(readlink "$pasta/host")
}

# Whether both links still lead to the terminals of the running socat.
par_no_lugar() {
  ! processo_terminou "$PID_SOCAT" &&
    [ "$(readlink "$PASTA_DO_PAR/balanca")" = "$PTS_BALANCA" ] &&
    [ "$(readlink "$PASTA_DO_PAR/host")" = "$PTS_HOST" ]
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

# Ends socat, then removes the links that still lead to its terminals.
parar_par_virtual() {
  [ -n "$PID_SOCAT" ] || return 0
  encerrar_processo "$PID_SOCAT" 10
  PID_SOCAT=""
  remover_ligacao_se_leva_a "$PASTA_DO_PAR/balanca" "$PTS_BALANCA"
  remover_ligacao_se_leva_a "$PASTA_DO_PAR/host" "$PTS_HOST"
}

remover_ligacao_se_leva_a() {
  [ -n "$2" ] && [ "$(readlink "$1" 2>/dev/null)" = "$2" ] && rm -f "$1"
  return 0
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

# Gone, or a zombie waiting to be reaped. Reads /proc, starting nothing.
processo_terminou() {
  local estado
  { read -r estado <"/proc/$1/stat"; } 2>/dev/null || return 0
  estado=${estado##*) } # after the name, which may hold anything
  [ "${estado:0:1}" = Z ]
}

# Ends PID: SIGTERM (and SIGCONT, should it be stopped), SIGKILL once
# SEGUNDOS have passed, and reaps it when it is our child. Every wait has a
# bound: bash's own wait, once a trapped signal has interrupted a wait (a
# Ctrl+C), can miss a child's end and then wait for any other child, the
# tool among them, which nobody would end any more.
encerrar_processo() {
  local pid=$1 segundos=$2
  [ -n "$pid" ] || return 0
  if kill -TERM "$pid" 2>/dev/null; then kill -CONT "$pid" 2>/dev/null || true; fi
  if ! esperar_ate "$segundos" processo_terminou "$pid"; then
    kill -KILL "$pid" 2>/dev/null || true
    esperar_ate 5 processo_terminou "$pid" || true
  fi
  # A zombie now: wait returns at once (or says it is no child of ours).
  [ -e "/proc/$pid" ] && processo_terminou "$pid" && { wait "$pid" 2>/dev/null || true; }
  return 0
}
