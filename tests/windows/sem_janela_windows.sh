#!/usr/bin/env bash
# The scale with no window on Windows (balanca-virtual.exe --sem-janela)
# under Wine, with no display at all: its folder holds the two .exe and a
# settings file, the host is at the Linux end of the socat pair, and
# balanca-controle.exe drives it through the pipe. It answers from the
# start, obeys the client, refuses a second scale on its file, and Ctrl+C
# (Wine hands a terminal's SIGINT to the console's handlers, as Windows
# hands them the key) closes it as the window's close does: the port saved,
# the log's last line in both logs, status 0, the channel gone; the same
# when a console program started it in a process group of its own.
# Sourced after windows.sh, janela_windows.sh and controle_windows.sh;
# CTest runs testar_sem_janela_windows.

# The program's own process under Wine: its command line starts with the
# copy in the test's folder (balanca-host's and lancador_em_grupo's name it
# later). Not by session: Wine gives a process group of its own a session
# of its own.
processo_da_balanca_win() {
  pgrep -a -f 'balanca-virtual\.exe' | grep -F "${PASTA_JANELA##*/}" |
    awk '$2 ~ /^(\/|Z:)/ && $2 !~ /balanca-host$/ && $0 !~ /lancador_em_grupo/ { print $1; exit }'
}

# The clean-up of the window tests, and a scale of the launcher's, which
# is in a session of its own, out of their reach.
limpar_sem_janela_win() {
  local pid
  pid=$(processo_da_balanca_win)
  [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true
  limpar_janela_win
}

# The last line of FILE without its time ("fim"), or its JSON "significado".
ultima_linha_win() {
  tail -n 1 "$1" | tr -d '\r' | sed -E 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+ //'
}

# A second scale on the same file: refused on standard error, status 1,
# with no box to wait for.
testar_segunda_sem_janela_win() {
  local arquivo=$1 estado=0
  timeout 120 wine "$PASTA_JANELA/balanca-virtual.exe" --sem-janela </dev/null \
    >"$PASTA_JANELA/saida" 2>"$PASTA_JANELA/crlf" || estado=$?
  tr -d '\r' <"$PASTA_JANELA/crlf" >"$PASTA_JANELA/erros"
  conferir_controle_win "second scale" "$estado" 1 "" \
    "balanca-virtual: já há uma balança em execução para $arquivo"
}

# Ctrl+C, then the end within a generous limit; returns the exit status.
interromper_sem_janela_win() {
  local pid estado=0
  pid=$(processo_da_balanca_win)
  [ -n "$pid" ] || { echo "FALHA: the scale is not running" >&2; return 1; }
  kill -INT "$pid"
  if ! esperar_ate 60 processo_terminou "$PID_JANELA"; then
    echo "FALHA: the scale did not end within 60 s of Ctrl+C" >&2
    return 1
  fi
  wait "$PID_JANELA" || estado=$?
  PID_JANELA=""
  return "$estado"
}

# Started by a console program, LANCADOR (lancador_em_grupo.exe), in a
# process group of its own, which Windows starts with Ctrl+C turned off:
# the scale takes the launcher's console, and Ctrl+C still closes it. The
# number of checks that failed.
testar_grupo_proprio_win() {
  local host=$1 lancador=$2 falhas=0
  ini_com_porta_win >"$PASTA_JANELA/balanca-virtual.INI"
  iniciar_janela_win "$host" "$lancador" \
    "$(winepath -w "$PASTA_JANELA/balanca-virtual.exe" 2>/dev/null)" --sem-janela || return 1
  if ! esperar_ate 120 grep -q 'sem janela: monitoração ligada' "$PASTA_JANELA/wine.log"; then
    echo "FALHA: the scale with no window did not start from the launcher:" >&2
    cat "$PASTA_JANELA/wine.log" >&2
    return 1
  fi
  conferir_win "the first answer, from the launcher" "$QUADRO_1000" "$(pedir_quadro_win)" ||
    falhas=$((falhas + 1))
  interromper_sem_janela_win ||
    { echo "FALHA: Ctrl+C ended the launcher's scale with status $?" >&2; falhas=$((falhas + 1)); }
  conferir_win "settings file after Ctrl+C, from the launcher" \
    "$(ini_com_porta_win COM1 | od -An -c)" "$(od -An -c "$PASTA_JANELA/balanca-virtual.INI")" ||
    falhas=$((falhas + 1))
  conferir_win "the log's last line, from the launcher" fim \
    "$(ultima_linha_win "$PASTA_JANELA/wine.log")" || falhas=$((falhas + 1))
  return "$falhas"
}

# PORTAS: where COM1 and COM2 lead; VIRTUAL and CONTROLE: the two .exe;
# HOST: the launcher balanca-host; LANCADOR: lancador_em_grupo.exe. A
# subshell, so that its trap is its own.
testar_sem_janela_windows() (
  local portas=$1 virtual=$2 controle=$3 host=$4 lancador=$5 arquivo log json falhas=0 estado
  usar_utf8_no_wine
  export WINEDEBUG=-all
  unset DISPLAY
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/sem janela windows ç.XXXXXX")
  trap limpar_sem_janela_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  cp "$virtual" "$PASTA_JANELA/balanca-virtual.exe"
  cp "$controle" "$PASTA_JANELA/balanca-controle.exe"
  # No port in the file: the close must write the one in use, COM1.
  ini_com_porta_win >"$PASTA_JANELA/balanca-virtual.INI"
  arquivo=$(winepath -w "$PASTA_JANELA/balanca-virtual.INI" 2>/dev/null)
  log=$(winepath -w "$PASTA_JANELA/trafego.log" 2>/dev/null)
  json=$(winepath -w "$PASTA_JANELA/trafego.json" 2>/dev/null)

  iniciar_par_das_portas "$portas" || return 1
  exec 3<>"$portas/host"
  iniciar_janela_win "$host" "$PASTA_JANELA/balanca-virtual.exe" --sem-janela --log "$log" \
    --log-json "$json" || return 1
  if ! esperar_ate 120 grep -q 'sem janela: monitoração ligada' "$PASTA_JANELA/wine.log"; then
    echo "FALHA: the scale with no window did not start:" >&2
    cat "$PASTA_JANELA/wine.log" >&2
    return 1
  fi
  conferir_win "the first answer" "$QUADRO_1000" "$(pedir_quadro_win)" || falhas=$((falhas + 1))
  estado=0; controle_win peso 2,5 || estado=$?
  conferir_controle_win "peso 2,5" "$estado" 0 "leitura=2,500" "" || falhas=$((falhas + 1))
  conferir_win "the answer after peso 2,5" "$QUADRO_2500" "$(pedir_quadro_win)" ||
    falhas=$((falhas + 1))
  testar_segunda_sem_janela_win "$arquivo" || falhas=$((falhas + 1))

  interromper_sem_janela_win || { echo "FALHA: Ctrl+C ended it with status $?" >&2; falhas=$((falhas + 1)); }
  conferir_win "settings file after Ctrl+C" "$(ini_com_porta_win COM1 | od -An -c)" \
    "$(od -An -c "$PASTA_JANELA/balanca-virtual.INI")" || falhas=$((falhas + 1))
  conferir_win "the log's last line" fim "$(ultima_linha_win "$PASTA_JANELA/trafego.log")" ||
    falhas=$((falhas + 1))
  conferir_win "the JSON log's last line" '"fim"' \
    "$(ultima_linha_win "$PASTA_JANELA/trafego.json" | grep -o '"significado":"[^"]*"' | cut -d: -f2)" ||
    falhas=$((falhas + 1))
  estado=0; controle_win estado || estado=$?
  conferir_controle_win "after Ctrl+C" "$estado" 2 "" \
    "balanca-controle: nenhuma balança em execução para $arquivo" || falhas=$((falhas + 1))
  testar_grupo_proprio_win "$host" "$lancador" || falhas=$((falhas + $?))
  [ "$falhas" -eq 0 ]
)
