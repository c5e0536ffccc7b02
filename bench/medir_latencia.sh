#!/usr/bin/env bash
# Reply latency of the tool in both modes, and of a bare C responder as the
# floor, all on the same socat pair in one run. For each: requests sent back
# to back (the next as soon as the reply came) and requests at random
# moments. Prints a table and writes it into bench/RESULTS.md, in a section of
# its own that bench/medir.sh keeps. Not a test: the numbers depend on the
# machine and on what else runs on it.
#
# The default mode answers at its next 500 ms tick, so a request costs up to
# half a second there: it gets fewer requests (SEGUIDOS_PADRAO,
# ALEATORIOS_PADRAO) than the immediate mode and the floor (SEGUIDOS,
# ALEATORIOS).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/comum.sh

readonly SEGUIDOS=${SEGUIDOS:-10000} ALEATORIOS=${ALEATORIOS:-1000}
readonly SEGUIDOS_PADRAO=${SEGUIDOS_PADRAO:-100} ALEATORIOS_PADRAO=${ALEATORIOS_PADRAO:-100}
# The rest before a request at a random moment lies below this: 100 ms for
# the responders that answer at once, a whole tick and more for the default
# mode, so that its requests fall anywhere in the tick.
readonly PAUSA_MS=100 PAUSA_PADRAO_MS=600
readonly LIMITE_MS=2000 # a request without its reply by then is missed
readonly PASTA=$PWD/build/bench-latencia
readonly RESULTADOS=${BALANCA_RESULTADOS:-bench/RESULTS.md}

preparar_pasta() {
  preparar_pasta_da_ferramenta "$PASTA"
  cc -O2 -Wall -Wextra -o "$PASTA/respondedor" bench/respondedor.c
  cc -O2 -Wall -Wextra -o "$PASTA/medidor" bench/medidor.c
}

# Prints "count missed min median p99 max" for QUANTOS requests, each after a
# random rest below PAUSA ms (0: back to back).
medir() {
  local quantos=$1 pausa=$2
  "$PASTA/medidor" "$PASTA/portas/host" "$quantos" "$pausa" "$LIMITE_MS"
}

# CPU time PID has used so far, user and system, in nanoseconds: the time
# on a processor of each of its threads (/proc/PID/task/*/schedstat), finer
# than the clock ticks of /proc/PID/stat. A thread that ends meanwhile takes
# its time with it; the tool's and the responder's threads live as long as
# they do.
cpu_ns() {
  local tarefa tempo total=0
  for tarefa in /proc/"$1"/task/*/schedstat; do
    read -r tempo _ <"$tarefa" 2>/dev/null && total=$((total + tempo))
  done
  echo "$total"
}

# One table line per pattern, over RODADAS runs of both: NOME's figures back
# to back, then at random moments, each the median of the runs but the
# missed replies, which are all the runs' together; then the CPU time
# PID_FERRAMENTA took per request answered (the median of the runs) and the
# requests it answered in all.
medir_os_dois() {
  local nome=$1 seguidos=$2 aleatorios=$3 pausa=$4 antes depois f1 f2 r respondidos
  local -a linhas1=() linhas2=() cpus=()
  local falta1 falta2 perdidos1=0 perdidos2=0 total=0
  for ((r = 1; r <= RODADAS; r++)); do
    echo "Medindo $nome, rodada $r de $RODADAS: $seguidos seguidos, $aleatorios em momentos aleatórios..." >&2
    antes=$(cpu_ns "$PID_FERRAMENTA")
    f1=$(medir "$seguidos" 0)
    f2=$(medir "$aleatorios" "$pausa")
    depois=$(cpu_ns "$PID_FERRAMENTA")
    read -r _ falta1 _ <<<"$f1"
    read -r _ falta2 _ <<<"$f2"
    respondidos=$((seguidos - falta1 + aleatorios - falta2))
    linhas1+=("$f1") linhas2+=("$f2")
    cpus+=("$(((depois - antes) / (respondidos > 0 ? respondidos : 1)))")
    perdidos1=$((perdidos1 + falta1)) perdidos2=$((perdidos2 + falta2)) total=$((total + respondidos))
  done
  echo "$nome|seguidos|$(printf '%s\n' "${linhas1[@]}" | mediana_por_coluna | awk -v p="$perdidos1" '{ $2 = p; print }')"
  echo "$nome|aleatorios|$(printf '%s\n' "${linhas2[@]}" | mediana_por_coluna | awk -v p="$perdidos2" '{ $2 = p; print }')"
  echo "$nome|cpu|$(printf '%s\n' "${cpus[@]}" | mediana_por_coluna) $total"
}

medir_respondedor() {
  "$PASTA/respondedor" "$PASTA/portas/balanca" &
  # The helpers of tela_virtual.sh wait for and end whatever PID_FERRAMENTA
  # names; the responder ends at SIGTERM as the tool does.
  PID_FERRAMENTA=$!
  esperar_porta_aberta "$PASTA/portas/balanca"
  medir_os_dois "bare responder (C)" "$SEGUIDOS" "$ALEATORIOS" "$PAUSA_MS"
  encerrar_ferramenta
}

# MODO 1 is the immediate one. The tool runs under Xvfb with the box ticked,
# as run.sh does without a display.
medir_ferramenta() {
  local modo=$1 nome=$2 seguidos=$3 aleatorios=$4 pausa=$5
  build/balanca-ini "$PASTA/balanca-virtual.INI" CONFIG RespostaImediata "$modo"
  # Its traffic log, a line per request and reply, goes to a file.
  LC_ALL=pt_BR.UTF-8 iniciar_na_tela_virtual "$PASTA/balanca-virtual" "$PASTA/.tela_virtual" \
    2>>"$PASTA/trafego.log"
  esperar_janela
  ligar_monitoracao
  esperar_porta_aberta "$PASTA/portas/balanca"
  medir_os_dois "$nome" "$seguidos" "$aleatorios" "$pausa"
  encerrar_ferramenta
}

# The lines of medir_os_dois as a Markdown table, each of the tool's figures
# with its ratio to the bare responder's in the same pattern, then the aims
# for the immediate mode, each with whether this run met it.
tabela() {
  awk -F'|' -v rodadas="$RODADAS" '
    function ms(v, k) {
      if (v == "-") return "-"
      if (quem !~ /^bare/ && base[padrao, k] > 0) return sprintf("%s ms (x%.1f)", v, v / base[padrao, k])
      return v " ms"
    }
    $2 == "cpu" { split($3, c, " "); n++; nomes[n] = $1; ns[n] = c[1]; pedidos[n] = c[2]; next }
    { split($3, f, " ")
      quem = $1; padrao = $2
      if (quem ~ /^bare/) for (k = 3; k <= 6; k++) base[padrao, k] = f[k]
      printf "| %s | %d x %s %s | %s | %s | %s | %s | %s |\n", $1, rodadas, f[1],
        (padrao == "seguidos") ? "back to back" : "at random moments", f[2], ms(f[3], 3), ms(f[4], 4), ms(f[5], 5), ms(f[6], 6)
      if ($1 ~ /^bare/) chao[$2] = f[4]
      if ($1 ~ /immediate/) {
        falta += f[2]
        if (f[4] > mediana) mediana = f[4]
        if (f[5] > p99) p99 = f[5]
        if (chao[$2] > 0 && f[4] / chao[$2] > vezes) vezes = f[4] / chao[$2]
      } }
    END {
      print ""
      printf "Aims for the immediate mode, the worse of its two patterns against each: "
      printf "median under 1 ms: %s ms, %s; ", mediana, (mediana < 1 ? "met" : "NOT met")
      printf "p99 under 5 ms: %s ms, %s; ", p99, (p99 < 5 ? "met" : "NOT met")
      printf "none missed: %d missed, %s; ", falta, (falta == 0 ? "met" : "NOT met")
      printf "median within 3x of the bare responder'"'"'s in the same pattern: %.1fx, %s.\n", vezes, (vezes <= 3 ? "met" : "NOT met")
      print ""
      print "| Responder | CPU per request answered (user + system, all threads) | Requests answered | Against the bare responder |"
      print "|---|---|---|---|"
      for (i = 1; i <= n; i++) {
        us = ns[i] / 1000
        if (nomes[i] ~ /^bare/) cpu_base = us
        printf "| %s | %.1f µs | %d | %s |\n", nomes[i], us, pedidos[i], (cpu_base > 0 ? sprintf("%.1fx", us / cpu_base) : "-")
      }
    }' "$1"
}

escrever_resultados() {
  local linhas=$1 secao
  secao=$(
    echo "## Reply latency by mode"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)."
    echo "Produced by \`bench/medir_latencia.sh\`; one socat pair, the host's side in C (\`bench/medidor.c\`), the time from ENQ written to ETX read. Random moments: a rest below $PAUSA_MS ms before each request ($PAUSA_PADRAO_MS ms in the default mode, so that requests fall anywhere in its tick). The default mode gets fewer requests: at up to 500 ms each, 10,000 would take over an hour. CPU per request: the time on a processor of all the responder's threads (\`/proc/PID/task/*/schedstat\`) over both patterns, divided by the requests it answered. Every figure is the median of $RODADAS runs in this one sitting, and the tool's have beside them their ratio to the bare responder's in the same pattern; the missed replies are all the runs' together. The tool runs with its window under Xvfb and its traffic log to a file, and in the default mode its idle ticks count too."
    echo
    echo "| Responder | Requests | Missed ($LIMITE_MS ms limit) | min | median | p99 | max |"
    echo "|---|---|---|---|---|---|---|"
    tabela "$linhas"
  )
  gravar_secao "$RESULTADOS" latencia <<<"$secao"
  echo "$secao"
}

principal() {
  iniciar_medicao
  preparar_pasta
  local linhas=$PASTA/linhas.txt
  {
    medir_respondedor
    medir_ferramenta 1 "tool, immediate replies" "$SEGUIDOS" "$ALEATORIOS" "$PAUSA_MS"
    medir_ferramenta 0 "tool, default (500 ms tick)" "$SEGUIDOS_PADRAO" "$ALEATORIOS_PADRAO" "$PAUSA_PADRAO_MS"
  } >"$linhas"
  escrever_resultados "$linhas"
}

principal
