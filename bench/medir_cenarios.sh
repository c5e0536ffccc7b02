#!/usr/bin/env bash
# How close what a host's test asks for lands to what was asked, in both
# reply modes: estabilizar's switch from IIIII to the weight, and the delay
# of "falha atraso". Prints a table and writes it into bench/RESULTS.md, in
# a section of its own. Not a test: the numbers depend on the machine and on
# what else runs on it. The run is bounded: about two to three minutes a
# run, RODADAS (3) runs.
#
# The switch is timed by the tool's own JSON log, from the command's arrival
# to the "estabilizado" event (both to the millisecond). The delay is timed
# on the host's side (bench/medidor.c): the time from ENQ written to ETX
# read, less the delay asked. With the 500 ms tick a delayed reply goes at
# the first tick after its delay, so there it lands up to a tick late by
# design, and that mode gets fewer requests.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/comum.sh

readonly ESTABILIZAR=${ESTABILIZAR:-300} ESTABILIZAR_MS=${ESTABILIZAR_MS:-50}
readonly ATRASOS=${ATRASOS:-300} ATRASOS_PADRAO=${ATRASOS_PADRAO:-60} ATRASO_MS=${ATRASO_MS:-50}
readonly LIMITE_MS=3000 # a request without its reply by then is missed
readonly PASTA=$PWD/build/bench-cenarios
readonly RESULTADOS=${BALANCA_RESULTADOS:-bench/RESULTS.md}
PID_FERRAMENTA='' PID_XVFB=''

controle() { build/balanca-controle --ini "$PASTA/balanca-virtual.INI" "$@"; }

# OPCOES: nothing for the tick, --resposta-imediata for immediate replies.
iniciar_ferramenta() {
  rm -f "$PASTA/trafego.jsonl"
  LC_ALL=pt_BR.UTF-8 "$PASTA/balanca-virtual" --sem-janela --ini "$PASTA/balanca-virtual.INI" \
    --log-json "$PASTA/trafego.jsonl" "$@" 2>>"$PASTA/trafego.log" &
  PID_FERRAMENTA=$!
  controle aguardar 30 >/dev/null
}

# "count lateness_median lateness_p99 lateness_max" of the switches in the
# JSON log, in ms: each from an estabilizar command to the next settling.
atrasos_da_estabilizacao() {
  /usr/bin/python3 - "$PASTA/trafego.jsonl" "$ESTABILIZAR_MS" <<'PY'
import datetime, json, sys
pedido, atrasos = None, []
for linha in open(sys.argv[1], encoding="utf-8"):
    evento = json.loads(linha)
    momento = datetime.datetime.strptime(evento["momento"], "%Y-%m-%d %H:%M:%S.%f")
    if evento["tipo"] == "comando" and evento["significado"].startswith("estabilizar "):
        pedido = momento
    elif evento["tipo"] == "estabilizado" and pedido:
        atrasos.append((momento - pedido).total_seconds() * 1000 - int(sys.argv[2]))
        pedido = None
atrasos.sort()
n = len(atrasos)
print(n, "%.0f" % atrasos[n // 2], "%.0f" % atrasos[min(n - 1, n * 99 // 100)], "%.0f" % atrasos[-1])
PY
}

medir_estabilizar() {
  local nome=$1
  echo "Medindo estabilizar ($nome): $ESTABILIZAR vezes de $ESTABILIZAR_MS ms..." >&2
  local pausa
  pausa=$(awk -v ms="$ESTABILIZAR_MS" 'BEGIN { print (ms + 20) / 1000 }')
  for _ in $(seq "$ESTABILIZAR"); do
    controle estabilizar 0,100 "$ESTABILIZAR_MS" >/dev/null
    sleep "$pausa"
  done
  controle aguardar 5 >/dev/null
  echo "estabilizar|$nome|$(atrasos_da_estabilizacao)"
}

# "count median p99 max missed" of medidor's figures, less the delay asked.
medir_atraso() {
  local nome=$1 quantos=$2
  echo "Medindo falha atraso ($nome): $quantos pedidos de $ATRASO_MS ms..." >&2
  controle falha atraso "$ATRASO_MS" >/dev/null
  "$PASTA/medidor" "$PASTA/portas/host" "$quantos" 0 "$LIMITE_MS" |
    awk -v ms="$ATRASO_MS" -v nome="$nome" '{
      printf "atraso|%s|%d %.0f %.0f %.0f %d\n", nome, $1, $4 - ms, $5 - ms, $6 - ms, $2 }'
  controle falha nenhuma >/dev/null
}

medir_modo() {
  local nome=$1 quantos=$2
  shift 2
  iniciar_ferramenta "$@"
  medir_estabilizar "$nome"
  medir_atraso "$nome" "$quantos"
  encerrar_ferramenta
}

# One line per measure and mode out of the RODADAS runs' lines in CRU: each
# figure the median of the runs, the missed replies all the runs' together.
combinar_rodadas() {
  local cru=$1 chave figuras perdidos
  awk -F'|' '!visto[$1 "|" $2]++ { print $1 "|" $2 }' "$cru" | while IFS= read -r chave; do
    figuras=$(awk -F'|' -v k="$chave" '$1 "|" $2 == k { print $3 }' "$cru")
    perdidos=$(awk '{ s += $5 } END { print s + 0 }' <<<"$figuras")
    echo "$chave|$(mediana_por_coluna <<<"$figuras" | awk -v p="$perdidos" 'NF >= 5 { $5 = p } { print }')"
  done
}

tabela() {
  awk -F'|' -v rodadas="$RODADAS" '{
    split($3, f, " ")
    o = ($1 == "estabilizar") ? "`estabilizar 0,100 '"$ESTABILIZAR_MS"'`: IIIII to the weight" \
                              : "`falha atraso '"$ATRASO_MS"'`: ENQ to the reply"
    extra = ($1 == "atraso") ? " (" f[5] " missed)" : ""
    printf "| %s | %s | %d x %s%s | %s ms | %s ms | %s ms |\n", o, $2, rodadas, f[1], extra, f[2], f[3], f[4] }' "$1"
}

escrever_resultados() {
  local linhas=$1 secao
  secao=$(
    echo "## How close settling and delays land"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), load $(cut -d' ' -f1 /proc/loadavg)."
    echo "Produced by \`bench/medir_cenarios.sh\` with \`--sem-janela\` on one socat pair. Lateness is the time taken beyond what was asked (negative: early). The switch of \`estabilizar\` is timed by the tool's JSON log, from the command's arrival to the \`estabilizado\` event, both to the whole millisecond. The delay of \`falha atraso\` is timed on the host's side (\`bench/medidor.c\`, requests back to back), from ENQ written to ETX read, less the delay; with the 500 ms tick the reply goes at the first tick after its delay, so there it is up to a tick late by design (a request is read at a tick, and its reply waits for a later one). Each figure is the median of $RODADAS runs in this one sitting, each with a tool of its own; the missed replies are all the runs' together. No bare responder is measured here: it has no scenario to play."
    echo
    echo "| What | Mode | Runs | Lateness: median | p99 | max |"
    echo "|---|---|---|---|---|---|"
    tabela "$linhas"
  )
  gravar_secao "$RESULTADOS" cenarios <<<"$secao"
  echo "$secao"
}

principal() {
  compilar_programas build balanca-virtual balanca-controle balanca-ini
  trap 'encerrar_ferramenta; parar_par_virtual' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  preparar_pasta_da_ferramenta "$PASTA"
  cc -O2 -Wall -Wextra -o "$PASTA/medidor" bench/medidor.c
  local linhas=$PASTA/linhas.txt r
  for ((r = 1; r <= RODADAS; r++)); do
    echo "Rodada $r de $RODADAS" >&2
    medir_modo "immediate replies" "$ATRASOS" --resposta-imediata
    medir_modo "default (500 ms tick)" "$ATRASOS_PADRAO"
  done >"$linhas.cru"
  combinar_rodadas "$linhas.cru" >"$linhas"
  escrever_resultados "$linhas"
}

principal
