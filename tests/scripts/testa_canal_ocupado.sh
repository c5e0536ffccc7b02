#!/usr/bin/env bash
# A control channel that is full says so: with every place the tool keeps
# for connections taken by followers of the log, clients in parallel loops
# are each told the channel is busy (status 1), and none is told that no
# tool runs (status 2), whichever moment the tool closes their connection
# at; once a place is free again, a command is answered. A tool that really
# ended is still "no tool".
set -uo pipefail
BALANCA_VIRTUAL=$1
BALANCA_CONTROLE=$2
source "$3/par_virtual.sh"

readonly SEGUIDORES=64 LACOS=6 VEZES=100 LIMITE=60 # seconds: generous for a loaded machine
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/canal-ocupado.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime
INI=$PASTA/balanca-virtual.INI
PID_TOOL="" SEGUIDORES_PIDS=()
parar_tudo() {
  [ "${#SEGUIDORES_PIDS[@]}" -eq 0 ] || kill "${SEGUIDORES_PIDS[@]}" 2>/dev/null
  [ -z "$PID_TOOL" ] || encerrar_processo "$PID_TOOL" 10
}
trap 'parar_tudo; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
controle() { "$BALANCA_CONTROLE" --ini "$INI" "$@"; }

"$BALANCA_VIRTUAL" --sem-janela --ini "$INI" 2>"$PASTA/trafego.log" &
PID_TOOL=$!
esperar_ate "$LIMITE" sh -c '"$1" --ini "$2" estado >/dev/null 2>&1' sh "$BALANCA_CONTROLE" "$INI" ||
  { echo "FALHA: the tool did not start"; exit 1; }

# Each follower holds its place until killed. Nothing else connects until
# all hold one: the tool's descriptors tell when they do.
descritores() { local d=(/proc/"$PID_TOOL"/fd/*); echo "${#d[@]}"; }
antes=$(descritores)
for ((i = 0; i < SEGUIDORES; i++)); do
  "$BALANCA_CONTROLE" --ini "$INI" trafego >/dev/null 2>>"$PASTA/seguidores.err" &
  SEGUIDORES_PIDS+=($!)
done
seguem_todos() { [ "$(descritores)" -ge $((antes + SEGUIDORES)) ]; }
esperar_ate "$LIMITE" seguem_todos || falhar "only $(($(descritores) - antes)) followers connected"
controle estado >/dev/null 2>&1
[ $? -eq 1 ] || falhar "the channel did not fill up: $(cat "$PASTA/seguidores.err")"

# Every client's status and message, one line each.
LACOS_PIDS=()
for ((l = 0; l < LACOS; l++)); do
  (
    for ((v = 0; v < VEZES; v++)); do
      erro=$(controle estado 2>&1 >/dev/null)
      echo "$? ${erro//$'\n'/ }"
    done
  ) >"$PASTA/laco.$l" &
  LACOS_PIDS+=($!)
done
wait "${LACOS_PIDS[@]}"
cat "$PASTA"/laco.* >"$PASTA/todos"
[ "$(wc -l <"$PASTA/todos")" -eq $((LACOS * VEZES)) ] || falhar "$(wc -l <"$PASTA/todos") clients ran"
outros=$(grep -v '^1 ' "$PASTA/todos" | sort | uniq -c | head -5)
[ -z "$outros" ] || falhar "clients not told busy: $outros"
grep -q '^1 .*ocupado' "$PASTA/todos" || falhar "no client was told why: $(head -1 "$PASTA/todos")"

# A place freed is a command answered.
kill "${SEGUIDORES_PIDS[0]}"
livre() { controle estado >/dev/null 2>&1; }
esperar_ate "$LIMITE" livre || falhar "a freed place did not answer"

kill "${SEGUIDORES_PIDS[@]}" 2>/dev/null
SEGUIDORES_PIDS=()
encerrar_processo "$PID_TOOL" 10
PID_TOOL=""
controle estado >/dev/null 2>"$PASTA/sem.err"
fim=$?
[ "$fim" -eq 2 ] && grep -q "nenhuma balança" "$PASTA/sem.err" ||
  falhar "a tool that ended: status $fim, $(cat "$PASTA/sem.err")"

[ "$FALHAS" -eq 0 ] && echo "ok"
exit "$FALHAS"
