#!/usr/bin/env bash
# run.sh's reading of the traffic log, against the real tool started as
# run.sh starts it (--monitorar --log): it must say that the port opened when
# it did, and give the tool's own error when it did not.
set -uo pipefail
BALANCA_VIRTUAL=$1
BALANCA_INI=$2
source "$3/par_virtual.sh"
source "$3/registro.sh"
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/registro ç.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime QT_QPA_PLATFORM=offscreen
PID_TOOL=""
parar_ferramenta() {
  [ -n "$PID_TOOL" ] || return 0
  kill -TERM "$PID_TOOL" 2>/dev/null
  wait "$PID_TOOL" 2>/dev/null
  PID_TOOL=""
}
trap 'parar_ferramenta; parar_par_virtual; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

INI=$PASTA/balanca-virtual.INI
REGISTRO=$PASTA/trafego.log
iniciar_par_virtual "$PASTA/portas" || { echo "FALHA: the pair did not start"; exit 1; }

# A port that leads nowhere: the reason is the tool's own message.
"$BALANCA_INI" "$INI" PORTAS COM1 "$PASTA/ausente"
desde=$(linhas_do_registro "$REGISTRO")
"$BALANCA_VIRTUAL" --ini "$INI" --monitorar --log "$REGISTRO" 2>/dev/null &
PID_TOOL=$!
if saida=$(relatar_porta "$REGISTRO" "$desde" 2>&1); then
  falhar "said the port opened: $saida"
fi
[[ $saida == "Atenção: a ferramenta não abriu a porta: "*"$PASTA/ausente"* ]] ||
  falhar "did not give the tool's reason: $saida"
parar_ferramenta

# The same log, appended by a second start: only the new lines count.
"$BALANCA_INI" "$INI" PORTAS COM1 "$PASTA/portas/balanca"
desde=$(linhas_do_registro "$REGISTRO")
"$BALANCA_VIRTUAL" --ini "$INI" --monitorar --log "$REGISTRO" 2>/dev/null &
PID_TOOL=$!
saida=$(relatar_porta "$REGISTRO" "$desde" 2>&1) || falhar "said the port did not open: $saida"
[ "$saida" = "Porta aberta: COM1 -> $PASTA/portas/balanca" ] || falhar "unexpected: $saida"

[ "$FALHAS" -eq 0 ] && echo "ok"
exit "$FALHAS"
