#!/usr/bin/env bash
# Two named scales started by run.sh, headless, from the programs already
# built: each answers on its own pair with its own reading, and its window
# says its name; a second start of a running name is refused at once and
# leaves the first answering; a run killed outright leaves nothing that
# blocks the next start of its name.
set -uo pipefail
PROGRAMAS=$(realpath "$1")
RAIZ=$(realpath "$2")
for programa in socat flock; do
  command -v "$programa" >/dev/null || { echo "$programa is missing"; exit 77; }
done

export BALANCA_PROGRAMAS=$PROGRAMAS
# As run.sh is used in a pipeline: no display, the window on a virtual one.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/balancas.XXXXXX")
export XDG_RUNTIME_DIR
chmod 0700 "$XDG_RUNTIME_DIR"
SAIDAS=$XDG_RUNTIME_DIR/saidas
mkdir -p "$SAIDAS"

A=teste${$}a B=teste${$}b
declare -A PID_RUN=()
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

encerrar() {
  local nome
  for nome in "${!PID_RUN[@]}"; do
    kill -TERM "${PID_RUN[$nome]}" 2>/dev/null
    wait "${PID_RUN[$nome]}" 2>/dev/null
  done
  for nome in "$A" "$B"; do
    # A tool that outlived its run (it must not) still holds the lock; it
    # goes all the same, so that a failed run leaves nothing behind.
    if ! flock -w 30 "$PROGRAMAS/balancas/$nome/.balanca.trava" true 2>/dev/null; then
      echo "FALHA: $nome still held after the end"
      kill -KILL $(pids_de "$nome") 2>/dev/null
    fi
    rm -rf "${PROGRAMAS:?}/balancas/$nome"
  done
  rmdir "$PROGRAMAS/balancas" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
}
trap encerrar EXIT

# esperar_ate, the same wait run.sh uses.
source "$RAIZ/scripts/par_virtual.sh"

ini_de() { echo "$PROGRAMAS/balancas/$1/balanca-virtual.INI"; }
host_de() { echo "$PROGRAMAS/balancas/$1/portas/host"; }

# Starts run.sh NOME in the background and waits (60 s at most) until it
# says the scale answers.
iniciar() {
  local nome=$1
  "$RAIZ/run.sh" "$nome" >"$SAIDAS/$nome" 2>&1 &
  PID_RUN[$nome]=$!
  if ! esperar_ate 60 grep -q "A balança responde aos pedidos" "$SAIDAS/$nome"; then
    falhar "run.sh $nome did not get its scale answering: $(cat "$SAIDAS/$nome")"
    return 1
  fi
}

controlar() { "$PROGRAMAS/balanca-controle" --ini "$(ini_de "$1")" "${@:2}"; }

# The host's side asks twice and expects PAYLOAD each time.
responde() {
  "$PROGRAMAS/balanca-consulta" "$(host_de "$1")" --count 2 --timeout 5000 --espera "$2" >/dev/null
}

pid_de() { grep -o "$2 pid [0-9]*" "$PROGRAMAS/balancas/$1/.balanca.trava" 2>/dev/null | cut -d' ' -f3; }
ferramenta_de() { pid_de "$1" ferramenta; }
pids_de() { echo "$(pid_de "$1" ferramenta) $(pid_de "$1" socat)"; }

# The scale's own options, as its process got them: with no display it runs
# with no window, so its name shows in no caption.
opcoes_de() {
  local pid
  pid=$(ferramenta_de "$1") && [ -n "$pid" ] || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline"
}

iniciar "$A" || exit 1
iniciar "$B" || exit 1

controlar "$A" peso 1,234 >/dev/null || falhar "peso for $A"
controlar "$B" peso 5,678 >/dev/null || falhar "peso for $B"
responde "$A" 01234 || falhar "$A did not answer its own reading"
responde "$B" 05678 || falhar "$B did not answer its own reading"
[[ "$(opcoes_de "$A")" == *"--sem-janela"*"--ini $PROGRAMAS/balancas/$A/balanca-virtual.INI --nome $A "* ]] ||
  falhar "options of $A: '$(opcoes_de "$A")'"

# A second start of A: refused at once, naming the running one.
saida=$(timeout 30 "$RAIZ/run.sh" "$A" 2>&1)
estado=$?
[ "$estado" -eq 1 ] || falhar "second start of $A ended with $estado: $saida"
[[ $saida == *"já está em execução"*"$(host_de "$A")"* ]] ||
  falhar "second start of $A did not name the running one: $saida"
responde "$A" 01234 || falhar "$A stopped answering after the refused start"
controlar "$A" estado | grep -qx 'monitoracao=ligada' || falhar "$A is not monitoring any more"

# Killed outright: what it started goes too, its /dev name included, and
# the name is free again.
nome_dev_de_a=$(sed -n 's|^O host abre: \(/dev/ttyV[0-9]*\)$|\1|p' "$SAIDAS/$A")
kill -KILL "${PID_RUN[$A]}"
wait "${PID_RUN[$A]}" 2>/dev/null
unset "PID_RUN[$A]"
esperar_ate 30 flock -n "$PROGRAMAS/balancas/$A/.balanca.trava" true ||
  falhar "the lock of $A outlived its killed run"
if [ -n "$nome_dev_de_a" ]; then
  esperar_ate 30 test ! -L "$nome_dev_de_a" || falhar "$nome_dev_de_a outlived the killed run of $A"
fi
iniciar "$A" && { responde "$A" 01000 || falhar "$A did not answer after a restart"; }
responde "$B" 05678 || falhar "$B stopped answering while $A came and went"

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
