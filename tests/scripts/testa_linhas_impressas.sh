#!/usr/bin/env bash
# What run.sh prints works as printed: the commands it gives to do first
# (switch monitoring on when a display starts it off; choose COM1 again when
# another port was chosen earlier), pasted in order, and then its probe line,
# get the scale answering, under a locale with a decimal point.
set -uo pipefail
PROGRAMAS=$(realpath "$1")
RAIZ=$(realpath "$2")
for programa in socat xvfb-run flock; do
  command -v "$programa" >/dev/null || { echo "$programa is missing"; exit 77; }
done

export BALANCA_PROGRAMAS=$PROGRAMAS
unset XDG_RUNTIME_DIR QT_QPA_PLATFORM
SAIDAS=$(mktemp -d "${TMPDIR:-/tmp}/linhas.XXXXXX")
source "$RAIZ/scripts/par_virtual.sh"
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
NOMES=() RUN=""

parar_run() {
  [ -n "$RUN" ] || return 0
  kill -TERM "$RUN" 2>/dev/null
  esperar_ate 60 processo_terminou "$RUN" || falhar "run.sh did not end on SIGTERM"
  wait "$RUN" 2>/dev/null
  RUN=""
}
encerrar() {
  local nome
  parar_run
  for nome in "${NOMES[@]}"; do
    flock -w 30 "$PROGRAMAS/balancas/$nome/.balanca.trava" true || echo "FALHA: $nome still held after the end"
    rm -rf "${PROGRAMAS:?}/balancas/$nome"
  done
  rmdir "$PROGRAMAS/balancas" 2>/dev/null
  rm -rf "$SAIDAS"
}
trap encerrar EXIT

# Starts run.sh NOME with the environment given before it (env's form), and
# waits until it has printed its probe line and said how it goes.
iniciar() {
  local nome=$1
  shift
  NOMES+=("$nome")
  env "$@" "$RAIZ/run.sh" "$nome" >"$SAIDAS/$nome" 2>&1 &
  RUN=$!
  esperar_ate 90 grep -q -e '^Para testar: ' "$SAIDAS/$nome" &&
    esperar_ate 60 grep -q -e 'encerra\.$' "$SAIDAS/$nome" ||
    falhar "run.sh $nome printed no probe line: $(cat "$SAIDAS/$nome")"
}

# Runs, in order, the indented commands run.sh printed, then its probe line.
executar_como_impresso() {
  local nome=$1 linha
  while IFS= read -r linha; do
    eval "$linha" >/dev/null 2>&1 || falhar "$nome: printed command failed: $linha"
  done < <(sed -n 's/^  \(.*balanca-controle.*\)$/\1/p' "$SAIDAS/$nome")
  linha=$(sed -n 's/^Para testar: //p' "$SAIDAS/$nome")
  eval "$linha" >/dev/null 2>&1 || falhar "$nome: the probe failed as printed: $linha
$(cat "$SAIDAS/$nome")"
}

# A user under a locale with a decimal point gets 1 kg at the first request
# all the same, with a window or without.
primeiro_pedido_da_1_kg() {
  "$PROGRAMAS/balanca-consulta" "$PROGRAMAS/balancas/$1/portas/host" --espera 01000 >"$SAIDAS/$1.consulta" 2>&1 ||
    falhar "$1: the first request did not get 01000: $(cat "$SAIDAS/$1.consulta")"
}
readonly EM_INGLES=(-u LC_ALL -u LC_NUMERIC LANG=en_US.UTF-8)

# With a display (as far as run.sh can tell; drawn offscreen) monitoring
# starts off.
nome=tela$$
iniciar "$nome" "${EM_INGLES[@]}" DISPLAY=:fora-da-tela QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$SAIDAS"
grep -q '^Para comandar: ' "$SAIDAS/$nome" || falhar "no control line with a display: $(cat "$SAIDAS/$nome")"
executar_como_impresso "$nome"
primeiro_pedido_da_1_kg "$nome"
parar_run

# Without a display, COM2 chosen earlier in the window.
nome=outra$$
mkdir -p "$PROGRAMAS/balancas/$nome"
"$PROGRAMAS/balanca-ini" "$PROGRAMAS/balancas/$nome/balanca-virtual.INI" CONFIG PortaComunicacao COM2
iniciar "$nome" -u DISPLAY -u WAYLAND_DISPLAY "${EM_INGLES[@]}"
executar_como_impresso "$nome"
primeiro_pedido_da_1_kg "$nome"
parar_run

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
