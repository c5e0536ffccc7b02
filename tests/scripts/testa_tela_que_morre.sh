#!/usr/bin/env bash
# `xvfb-run -a ./run.sh` ended with Ctrl+C: the virtual display gets the
# same SIGINT as run.sh and dies first, so the window loses its display
# before run.sh asks it to close. The port chosen must still be saved, and
# the log must still end with its last line.
set -uo pipefail
PROGRAMAS=$(realpath "$1")
RAIZ=$(realpath "$2")
for programa in socat xvfb-run Xvfb; do
  command -v "$programa" >/dev/null || { echo "$programa is missing"; exit 77; }
done
export BALANCA_PROGRAMAS=$PROGRAMAS
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
NOME=tela$$
PASTA=$PROGRAMAS/balancas/$NOME
SAIDA=$(mktemp)
GRUPO=""
limpar() {
  [ -z "$GRUPO" ] || kill -KILL -- "-$GRUPO" 2>/dev/null
  rm -rf "$PASTA" "$SAIDA"
}
trap limpar EXIT
falhar() { echo "FALHA: $*"; echo "--- run.sh said:"; cat "$SAIDA"; exit 1; }

# A group of its own, as a terminal's foreground job has.
setsid xvfb-run -a -s "-screen 0 1024x768x24" bash "$RAIZ/run.sh" "$NOME" >"$SAIDA" 2>&1 &
GRUPO=$!
for _ in $(seq 300); do grep -q '^Para comandar: ' "$SAIDA" && break; sleep 0.1; done
grep -q '^Para comandar: ' "$SAIDA" || falhar "run.sh never printed its control line"
"$PROGRAMAS/balanca-controle" --ini "$PASTA/balanca-virtual.INI" porta COM2 ||
  falhar "porta COM2 was refused"

kill -INT -- "-$GRUPO"
for _ in $(seq 400); do kill -0 "$GRUPO" 2>/dev/null || break; sleep 0.1; done
kill -0 "$GRUPO" 2>/dev/null && falhar "run.sh did not end within 40 s of Ctrl+C"
GRUPO=""
porta=$("$PROGRAMAS/balanca-ini" "$PASTA/balanca-virtual.INI" CONFIG PortaComunicacao)
[ "$porta" = COM2 ] || falhar "the port chosen was not saved: PortaComunicacao=$porta"
tail -n 1 "$PASTA/balanca-virtual.log" | grep -q ' fim' ||
  falhar "the log does not end with its last line: $(tail -n 3 "$PASTA/balanca-virtual.log")"
echo ok
