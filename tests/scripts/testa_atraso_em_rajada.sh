#!/usr/bin/env bash
# Immediate replies delayed by the fault "atraso" under a burst bigger than
# the requests the tool keeps, through socat as run.sh sets it up: while the
# replies wait, the control channel answers within the client's limit and
# the tool's memory stays within bounds (the delayed replies count against
# the requests kept, past which the tool stops reading); then every reply
# comes, in order, and each is counted once.
set -uo pipefail
BALANCA_VIRTUAL=$1
BALANCA_INI=$2
BALANCA_CONTROLE=$3
source "$4/par_virtual.sh"
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }

# More ENQs than the 1 MiB of requests kept; the delay long enough for the
# tool to read up to that limit well before the first reply is due.
readonly QUANTOS=1200000 ATRASO_MS=10000 LIMITE=300 # seconds: generous for a loaded machine
readonly CRESCIMENTO_MAXIMO_KB=$((32 * 1024))
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/atraso-em-rajada.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime
INI=$PASTA/balanca-virtual.INI
PID_TOOL=""
trap 'exec 3>&-; [ -z "$PID_TOOL" ] || encerrar_processo "$PID_TOOL" 10; parar_par_virtual; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

estado() { "$BALANCA_CONTROLE" --ini "$INI" estado | sed -n "s/^$1=//p"; }
monitoracao_e() { [ "$(estado monitoracao 2>/dev/null)" = "$1" ]; }
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$PID_TOOL/status"; }
tamanho() { stat -c %s "$PASTA/lido"; }

iniciar_par_virtual "$PASTA/portas" || { echo "FALHA: the pair did not start"; exit 1; }
"$BALANCA_INI" "$INI" PORTAS COM1 "$PASTA/portas/balanca"
# The sanitizer build keeps freed memory aside for a while (256 MiB by
# default), which would hide what the tool itself holds; other builds
# ignore the setting.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=4 \
  "$BALANCA_VIRTUAL" --sem-janela --ini "$INI" --resposta-imediata 2>"$PASTA/trafego.log" &
PID_TOOL=$!
esperar_ate 60 monitoracao_e ligada || { echo "FALHA: monitoring did not start"; exit 1; }
exec 3<>"$PASTA/portas/host"
"$BALANCA_CONTROLE" --ini "$INI" falha atraso "$ATRASO_MS" >/dev/null || falhar "falha atraso was refused"
rss_antes=$(rss_kb)

: >"$PASTA/lido"
timeout "$LIMITE" head -c $((QUANTOS * 7)) <&3 >"$PASTA/lido" &
leitor=$!
timeout "$LIMITE" sh -c 'head -c "$1" /dev/zero | tr "\0" "\005"' sh "$QUANTOS" >&3 &
escritor=$!

# While nothing is due yet: the state answers within the client's own
# limit, and memory stays put, however many requests come.
rss_maior=$rss_antes perguntas=0
while [ "$(tamanho)" -eq 0 ] && [ "$perguntas" -lt 8 ]; do
  "$BALANCA_CONTROLE" --ini "$INI" --tempo-limite 5 estado >/dev/null ||
    falhar "estado failed (status $?) while the replies waited"
  perguntas=$((perguntas + 1))
  rss=$(rss_kb)
  [ "$rss" -le "$rss_maior" ] || rss_maior=$rss
  sleep 1
done
[ "$perguntas" -ge 2 ] || falhar "the replies came before the delay: after $perguntas questions"
[ $((rss_maior - rss_antes)) -le "$CRESCIMENTO_MAXIMO_KB" ] ||
  falhar "memory grew by $((rss_maior - rss_antes)) kB while the replies waited"

wait "$escritor" || falhar "the host could not write the whole burst"
wait "$leitor" || falhar "the host did not read all replies: $(tamanho) bytes of $((QUANTOS * 7))"
erro=$(od -An -v -tx1 -w7 "$PASTA/lido" | uniq -c | awk -v quantos="$QUANTOS" '
  NR > 1 || $2 != "02" || $8 != "03" { print "not one kind of frame: " $0; exit }
  $1 != quantos { print $1 " frames, not " quantos }')
[ -z "$erro" ] || falhar "$erro"
[ "$(estado monitoracao)" = ligada ] || falhar "monitoring: $(estado monitoracao), $(estado ultimo_erro)"
[ "$(estado pedidos_respondidos)" = "$QUANTOS" ] || falhar "answered: $(estado pedidos_respondidos)"

[ "$FALHAS" -eq 0 ] && echo "ok"
exit "$FALHAS"
