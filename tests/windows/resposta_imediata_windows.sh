#!/usr/bin/env bash
# Immediate replies in the Windows window, under Wine on a virtual display of
# its own, with the host's end of the pair read from Linux. Asked for on the
# command line or in the settings file, the window answers every ENQ of a
# burst written at once, in order, each with the reading of that moment: the
# 500 ms tick could not, since it answers one request a turn and purges the
# rest. The traffic log says what the Linux program says for the same bytes.
# Sourced after windows.sh and janela_windows.sh; CTest runs
# testar_resposta_imediata_windows.

readonly QUADRO_1000_BYTES=$'\x0201000\x03' QUADRO_SOBREPESO_BYTES=$'\x02SSSSS\x03'

# The ways to ask for it, one "arguments|settings lines" a line; the
# settings go in [CONFIG], one a word.
readonly MODOS_IMEDIATOS_WIN=(
  "--resposta-imediata --monitorar|PortaComunicacao=COM1"
  "--monitorar|PortaComunicacao=COM1 RespostaImediata=1"
)

# The lines the Linux program logs for two ENQs in one write and for its
# start in this mode, without their time.
readonly LINHAS_DE_DOIS_PEDIDOS_WIN="recebido 05 05 | 2 pedidos de peso
enviado 02 30 31 30 30 30 03 | peso 1,000 kg | causa: pedido de peso
enviado 02 30 31 30 30 30 03 | peso 1,000 kg | causa: pedido de peso"
readonly LINHA_DO_MODO_WIN="resposta imediata: cada ENQ é respondido assim que chega"

# The settings file with the lines given, one a word, in [CONFIG].
ini_imediato_win() {
  local linha
  printf '[CONFIG]\r\n'
  for linha in "$@"; do printf '%s\r\n' "$linha"; done
}

# Reads and drops what the host's end gets until a second passes with
# nothing: answers to requests the wait for the first one repeated.
descartar_ate_silencio_win() {
  while [ -n "$(timeout 1 head -c 1 <&3 | od -An -tx1)" ]; do :; done
}

# Writes PEDIDOS (bytes) at once, reads back QUANTOS frames and then a
# second of silence; fails, saying what came, unless they are QUANTOS
# copies of QUADRO and nothing after.
conferir_rajada_win() {
  local o_que=$1 pedidos=$2 quantos=$3 quadro=$4 esperado=$PASTA_JANELA/esperado.bin
  local lido=$PASTA_JANELA/lido.bin i
  for ((i = 0; i < quantos; i++)); do printf '%s' "$quadro"; done >"$esperado"
  printf '%s' "$pedidos" >&3
  timeout 120 head -c "$(stat -c %s "$esperado")" <&3 >"$lido"
  timeout 1 head -c 1 <&3 >>"$lido"
  cmp -s "$esperado" "$lido" && return 0
  echo "FALHA: $o_que: $(stat -c %s "$lido") bytes came back, not $quantos frames of $(printf '%s' "$quadro" | od -An -tx1)" >&2
  od -An -tx1 "$lido" | head -n 20 >&2
  return 1
}

# QUANTOS ENQs as bytes, written together.
enqs_win() {
  local i
  for ((i = 0; i < $1; i++)); do printf '\005'; done
}

# The program's processor time so far, in clock ticks, all its threads. In
# the session of the launcher, whose own command line names the program too.
tempo_de_processador_win() {
  local pid
  pid=$(pgrep -s "$PID_JANELA" -f 'balanca-virtual\.exe' | grep -vx "$PID_JANELA" | head -n 1)
  [ -n "$pid" ] && awk '{ print $14 + $15 }' "/proc/$pid/stat"
}

# With no request coming, the window must wait, not spin: an event left
# signalled would call the monitor over and over. Wine's own wait for bytes
# polls the port: measured idle, 7 to 10% of a core, two busy loops beside
# it or not; such a spin took 30% and more, the rest going to the Wine
# server. Under a fifth of the time that passed, then: a busier machine
# gives a spin less, and lets a waiting window pass all the same.
conferir_ocioso_win() {
  local antes depois passou=5 limite
  antes=$(tempo_de_processador_win) || { echo "FALHA: the program is not running" >&2; return 1; }
  sleep "$passou"
  depois=$(tempo_de_processador_win) || { echo "FALHA: the program is not running" >&2; return 1; }
  limite=$(($(getconf CLK_TCK) * passou / 5))
  [ $((depois - antes)) -lt "$limite" ] && return 0
  echo "FALHA: idle, the program used $((depois - antes)) clock ticks in $passou s (limit $limite)" >&2
  return 1
}

# The program's log without the time before each line.
registro_win() {
  tr -d '\r' <"$PASTA_JANELA/wine.log" | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ //'
}

conferir_registro_imediato_win() {
  local registro
  registro=$(registro_win)
  grep -qxF "$LINHA_DO_MODO_WIN" <<<"$registro" ||
    { echo "FALHA: no [$LINHA_DO_MODO_WIN] in the log:" >&2; echo "$registro" >&2; return 1; }
  grep -A2 -xF "recebido 05 05 | 2 pedidos de peso" <<<"$registro" | head -n 3 |
    conferir_win "the log of two ENQs at once" "$LINHAS_DE_DOIS_PEDIDOS_WIN" "$(cat)"
}

# One way of asking for immediate replies, on a fresh program: ARGUMENTOS
# (words) for the program, CONFIG (words) for the settings file. The number
# of checks that failed.
testar_modo_imediato_win() {
  local host=$1 exe=$2 argumentos=$3 config=$4 falhas=0 escritor
  # shellcheck disable=SC2086 # one setting a word
  ini_imediato_win $config >"$PASTA_JANELA/balanca-virtual.INI"
  # shellcheck disable=SC2086 # one argument a word
  mostrar_janela_win "$host" "$exe" $argumentos || return 1
  # Listening once a request is answered; the answers to those sent before
  # that go, so that every frame from now on answers a request below.
  conferir_win "the first answer" "$QUADRO_1000" "$(pedir_quadro_win)" || falhas=$((falhas + 1))
  descartar_ate_silencio_win
  conferir_ocioso_win || falhas=$((falhas + 1))
  conferir_rajada_win "two ENQs in one write" $'\005\005' 2 "$QUADRO_1000_BYTES" ||
    falhas=$((falhas + 1))
  conferir_rajada_win "300 ENQs in one write" "$(enqs_win 300)" 300 "$QUADRO_1000_BYTES" ||
    falhas=$((falhas + 1))
  # Several writes of three, one right after another.
  (for ((i = 0; i < 40; i++)); do printf '\005\005\005' >&3; done) &
  escritor=$!
  conferir_rajada_win "40 writes of three ENQs" "" 120 "$QUADRO_1000_BYTES" ||
    falhas=$((falhas + 1))
  wait "$escritor"
  # A new reading reaches the requests that follow it.
  clicar_win "$JANELA_WIN" "${CENTRO_SOBREPESO[@]}"
  conferir_win "Sobrepeso" "$QUADRO_SOBREPESO" "$(ler_quadro_win)" || falhas=$((falhas + 1))
  conferir_rajada_win "20 ENQs after Sobrepeso" "$(enqs_win 20)" 20 "$QUADRO_SOBREPESO_BYTES" ||
    falhas=$((falhas + 1))
  fechar_janela_win || { echo "FALHA: the close ended with status $?" >&2; falhas=$((falhas + 1)); }
  conferir_registro_imediato_win || falhas=$((falhas + 1))
  return "$falhas"
}

# PORTAS: where COM1 and COM2 lead; EXE: balanca-virtual.exe; HOST: the
# launcher balanca-host. A subshell, so that its trap is its own.
testar_resposta_imediata_windows() (
  local portas=$1 exe=$2 host=$3 copia caso argumentos config falhas=0
  usar_utf8_no_wine
  export WINEDEBUG=-all
  if [ ! -x "$host" ]; then
    echo "balanca-host is missing at $host: build the Linux tree first (cmake --build build --target balanca-host)." >&2
    return 1
  fi
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/resposta imediata windows.XXXXXX")
  trap limpar_janela_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  copia=$PASTA_JANELA/balanca-virtual.exe
  cp "$exe" "$copia"
  iniciar_tela_win || return 1
  iniciar_par_das_portas "$portas" || return 1
  exec 3<>"$portas/host"
  for caso in "${MODOS_IMEDIATOS_WIN[@]}"; do
    IFS='|' read -r argumentos config <<<"$caso"
    echo "-- $argumentos / $config" >&2
    testar_modo_imediato_win "$host" "$copia" "$argumentos" "$config" || falhas=$((falhas + $?))
  done
  [ "$falhas" -eq 0 ]
)
