#!/usr/bin/env bash
# Measures the tool on a virtual pair with monitoring on: reply latency over
# 200 requests sent at random moments, CPU while watching an idle port, peak
# memory, and the time from start to a mapped window. Prints a table and
# writes it into bench/RESULTS.md, in a section of its own. Not a test: the
# numbers depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/comum.sh

readonly PEDIDOS=${PEDIDOS:-200} SEGUNDOS_OCIOSO=${SEGUNDOS_OCIOSO:-10}
readonly PASTA=$PWD/build/bench
readonly RESULTADOS=${BALANCA_RESULTADOS:-bench/RESULTS.md}

agora_ns() { date +%s%N; }

# Polls every 20 ms, finer than xdotool's own --sync. A tool that never
# shows its window ends the run instead of keeping it waiting for ever.
readonly LIMITE_JANELA_S=60
medir_janela_ms() {
  local prazo=$((SECONDS + LIMITE_JANELA_S))
  until xdotool_na_tela search --onlyvisible --name "$LEGENDA_JANELA" >/dev/null 2>&1; do
    if ((SECONDS >= prazo)); then
      echo "A janela não apareceu em $LIMITE_JANELA_S s." >&2
      return 1
    fi
    sleep 0.02
  done
  echo $((($(agora_ns) - INICIO_FERRAMENTA) / 1000000))
}

# CPU time of all the tool's threads in nanoseconds: the scheduler's count,
# finer than the 10 ms ticks of utime and stime in /proc/PID/stat.
cpu_ns() { cat /proc/"$PID_FERRAMENTA"/task/*/schedstat | awk '{ t += $1 } END { printf "%d", t }'; }

medir_cpu_ociosa() {
  local antes depois
  antes=$(cpu_ns)
  sleep "$SEGUNDOS_OCIOSO"
  depois=$(cpu_ns)
  awk -v ns=$((depois - antes)) -v s="$SEGUNDOS_OCIOSO" 'BEGIN { printf "%.3f", 100 * ns / 1e9 / s }'
}

# One line per request: the milliseconds, or "-" when no reply came.
medir_latencias() {
  local i linha
  for ((i = 0; i < PEDIDOS; i++)); do
    sleep "0.$(printf '%03d' $((RANDOM % 600)))"
    linha=$(build/balanca-consulta "$PASTA/portas/host" --count 1 --timeout 2000 || true)
    if [[ $linha =~ \|\ ([0-9]+)\ ms$ ]]; then echo "${BASH_REMATCH[1]}"; else echo -; fi
  done
}

# min, median, p95, max and missed replies of the lines medir_latencias wrote.
resumir_latencias() {
  grep -c '^-$' "$1" || true
  grep -v '^-$' "$1" | sort -n | awk '{ v[NR] = $1 }
    END { if (NR == 0) { print "- - - -"; exit }
          p = int(NR * 0.95 + 0.999); printf "%d %d %d %d\n", v[1], v[int((NR + 1) / 2)], v[p], v[NR] }'
}

pico_de_memoria() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$PID_FERRAMENTA/status"; }

escrever_resultados() {
  local janela=$1 cpu=$2 perdidos=$3 min=$4 mediana=$5 p95=$6 max=$7 memoria=$8 secao
  secao=$(
    echo "$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)."
    echo "Produced by \`bench/medir.sh\`; the tool on a socat pair under Xvfb, monitoring on. Each figure is the median of $RODADAS runs in this one sitting, each with a tool of its own; the missed replies are all the runs' together."
    echo
    echo "| Measure | Result | Aim |"
    echo "|---|---|---|"
    echo "| Reply latency, $RODADAS x $PEDIDOS requests at random moments (whole ms): min | $min ms | under 5 ms |"
    echo "| median | $mediana ms | near 250 ms |"
    echo "| p95 | $p95 ms | |"
    echo "| max | $max ms | under 510 ms |"
    echo "| Missed replies (2000 ms limit) | $perdidos | 0 |"
    echo "| CPU while monitoring an idle port for $SEGUNDOS_OCIOSO s | $cpu % of one core | under 0.5 % |"
    echo "| Peak resident memory after the requests | $memoria MiB | |"
    echo "| Start to a mapped window | $janela ms | |"
  )
  echo "$secao"
  gravar_secao "$RESULTADOS" medir <<<"$secao"
}

# One run, with a tool of its own: "janela cpu perdidos min mediana p95 max
# memoria" on one line.
medir_uma_rodada() {
  # The scale's own locale for the tool only: the figures below keep dots.
  LC_ALL=pt_BR.UTF-8 iniciar_na_tela_virtual "$PASTA/balanca-virtual" "$PASTA/.tela_virtual"
  local janela cpu latencias perdidos estatisticas memoria
  janela=$(medir_janela_ms)
  esperar_janela
  ligar_monitoracao
  esperar_porta_aberta "$PASTA/portas/balanca"
  echo "Medindo a CPU com a porta ociosa por $SEGUNDOS_OCIOSO s..." >&2
  cpu=$(medir_cpu_ociosa)
  echo "Enviando $PEDIDOS pedidos..." >&2
  latencias=$PASTA/latencias.txt
  medir_latencias >"$latencias"
  { read -r perdidos; read -r estatisticas; } < <(resumir_latencias "$latencias")
  memoria=$(pico_de_memoria)
  encerrar_ferramenta
  echo "$janela $cpu $perdidos $estatisticas $memoria"
}

principal() {
  iniciar_medicao
  preparar_pasta_da_ferramenta "$PASTA"
  local rodadas=() r perdidos=0 figuras
  for ((r = 1; r <= RODADAS; r++)); do
    echo "Rodada $r de $RODADAS" >&2
    rodadas+=("$(medir_uma_rodada)")
    perdidos=$((perdidos + $(cut -d' ' -f3 <<<"${rodadas[-1]}")))
  done
  figuras=$(printf '%s\n' "${rodadas[@]}" | mediana_por_coluna | awk -v p="$perdidos" '{ $3 = p; print }')
  # shellcheck disable=SC2086
  escrever_resultados $figuras
}

principal
