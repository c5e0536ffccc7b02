#!/usr/bin/env bash
# The tool on a display: the user's own, or a virtual one (xvfb-run) where a
# script clicks for the user. Sourced by run.sh and the bench; needs
# esperar_ate and encerrar_processo from par_virtual.sh.

readonly LEGENDA_JANELA='^Tarvessa \(Filizola / Toledo\)$'
# The check box "Monitorar porta...", in window coordinates: its group box
# sits at 8,217 and the box at 153,43 inside it, 17 pixels high.
readonly X_MONITORAR=169 Y_MONITORAR=268

PID_FERRAMENTA="" PID_XVFB="" TELA="" AUTORIDADE_X="" JANELA="" INICIO_FERRAMENTA=""

tem_tela() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

# A user without a locale (a container, a CI job) gets the one of the
# scale's market: Qt needs a UTF-8 locale, and the system's messages then
# speak the tool's language. The weights need none: the tool writes them as
# a Brazilian scale under every locale.
escolher_locale_da_balanca() {
  case "${LC_ALL:-${LC_NUMERIC:-${LANG:-}}}" in
    "" | C | POSIX | C.*)
      export LC_ALL=pt_BR.UTF-8
      echo "Sem locale definido: a ferramenta usa LC_ALL=pt_BR.UTF-8."
      ;;
  esac
}

# Starts EXECUTAVEL [ARGUMENTOS...] on the user's display. Sets PID_FERRAMENTA.
iniciar_na_tela() {
  setsid "$@" &
  PID_FERRAMENTA=$!
  TELA=${DISPLAY:-} AUTORIDADE_X=${XAUTHORITY:-}
}

# Starts EXECUTAVEL [ARGUMENTOS...] under xvfb-run and learns, through the file ESTADO, the
# tool's pid, its display, the display's key and when it started (ns since
# the epoch). Sets PID_XVFB, PID_FERRAMENTA, TELA, AUTORIDADE_X and
# INICIO_FERRAMENTA.
iniciar_na_tela_virtual() {
  local executavel=$1 estado=$2
  shift 2
  rm -f "$estado"
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR
    XDG_RUNTIME_DIR=$(dirname "$estado")/.runtime
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 0700 "$XDG_RUNTIME_DIR"
  fi
  # The inner shell writes what we need, then becomes the tool (same pid).
  # shellcheck disable=SC2016
  setsid xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
    'printf "%s\n%s\n%s\n%s\n" "$$" "$DISPLAY" "$XAUTHORITY" "$(date +%s%N)" >"$1.tmp" && mv "$1.tmp" "$1"; shift; exec "$@"' \
    sh "$estado" "$executavel" "$@" &
  PID_XVFB=$!
  if ! esperar_ate 30 test -s "$estado"; then
    echo "O xvfb-run não iniciou a ferramenta." >&2
    return 1
  fi
  # shellcheck disable=SC2034 # INICIO_FERRAMENTA is for bench/medir.sh
  { read -r PID_FERRAMENTA; read -r TELA; read -r AUTORIDADE_X; read -r INICIO_FERRAMENTA; } <"$estado"
  rm -f "$estado"
}

xdotool_na_tela() { DISPLAY=$TELA XAUTHORITY=$AUTORIDADE_X timeout 30 xdotool "$@"; }

# Waits (30 s at most) until the window is mapped. Sets JANELA.
esperar_janela() {
  JANELA=$(xdotool_na_tela search --sync --onlyvisible --name "$LEGENDA_JANELA" | head -n 1)
  [ -n "$JANELA" ] || { echo "A janela da ferramenta não apareceu." >&2; return 1; }
}

ligar_monitoracao() {
  xdotool_na_tela mousemove --window "$JANELA" "$X_MONITORAR" "$Y_MONITORAR" click 1
}

# SIGTERM, which the tool takes as a close of its window (the settings are
# saved and the port released), then waits for its end; SIGKILL only when
# it has not ended after 20 s (a modal dialog can hold it open). Then
# xvfb-run, which ends its display once the tool has gone.
encerrar_ferramenta() {
  [ -n "$PID_FERRAMENTA" ] || return 0
  if ! { kill -TERM "$PID_FERRAMENTA" 2>/dev/null; esperar_ate 20 processo_terminou "$PID_FERRAMENTA"; }; then
    echo "A ferramenta não fechou em 20 s; forçando o fim." >&2
  fi
  encerrar_processo "$PID_FERRAMENTA" 0
  PID_FERRAMENTA=""
  [ -z "$PID_XVFB" ] || esperar_ate 10 processo_terminou "$PID_XVFB" || true
  encerrar_processo "$PID_XVFB" 5
  PID_XVFB=""
}

# Waits (20 s at most) until the tool holds DISPOSITIVO open: it opens its
# end at the first tick of the monitor, and a request that comes before that
# is purged at the opening.
esperar_porta_aberta() {
  local real
  real=$(readlink -f "$1")
  esperar_ate 20 ferramenta_tem_aberto "$real"
}

ferramenta_tem_aberto() {
  local fd
  for fd in /proc/"$PID_FERRAMENTA"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}

# Blocks until the tool ends by itself (its window closed). A signal cuts
# it short; the clean-up then waits with bounds of its own.
aguardar_ferramenta() {
  if [ -n "$PID_XVFB" ]; then
    wait "$PID_XVFB" 2>/dev/null || true
  else
    wait "$PID_FERRAMENTA" 2>/dev/null || true
  fi
}
