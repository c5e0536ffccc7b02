#!/usr/bin/env bash
# balanca-controle.exe driving the Windows window under Wine, as a script
# beside it would: both .exe copied into one folder with a settings file,
# the window on a virtual display of its own (janela_windows.sh), the host
# at the Linux end of the socat pair. Commands change what the host gets;
# trafego follows the host's requests; a second window on the same file,
# an unknown command and a client with no window left each end as the
# Linux programs end, with the Linux programs' words (the second window in
# a message box as well); a refused scenario names its path as written;
# the window's logs end with its end.
# Sourced after windows.sh, janela_windows.sh and mensagens_windows.sh;
# CTest runs testar_controle_windows.

readonly QUADRO_2500=' 02 30 32 35 30 30 03 '

PID_TRAFEGO=""

# balanca-controle.exe with ARGS; its output in PASTA_JANELA/saida and
# /erros (through files, as wine_teste.sh explains); returns its status.
controle_win() {
  wine "$PASTA_JANELA/balanca-controle.exe" "$@" </dev/null >"$PASTA_JANELA/saida" \
    2>"$PASTA_JANELA/erros"
}

# Says what differs, and fails, when the last client did not end with
# STATUS and with SAIDA on standard output and ERROS on standard error.
conferir_controle_win() {
  local o_que=$1 status=$2 esperado=$3 saida=$4 erros=$5 falhas=0
  conferir_win "$o_que: status" "$esperado" "$status" || falhas=1
  conferir_win "$o_que: output" "$saida" "$(cat "$PASTA_JANELA/saida")" || falhas=1
  conferir_win "$o_que: errors" "$erros" "$(cat "$PASTA_JANELA/erros")" || falhas=1
  return "$falhas"
}

# The value of NAME in the last estado's output.
campo_win() {
  sed -n "s/^$1=//p" "$PASTA_JANELA/saida"
}

# True once the trafego client's output shows a request from the host.
trafego_mostra_pedido() {
  grep -q 'pedido de peso' "$PASTA_JANELA/trafego"
}

# ENQ every second until the follower has logged the host's request (its
# first ENQ may come before the follower is in place), reading each answer.
pedir_ate_o_trafego_mostrar() {
  local i
  for ((i = 0; i < 60; i++)); do
    printf '\005' >&3
    timeout 1 head -c 7 <&3 >/dev/null || true
    trafego_mostra_pedido && return 0
  done
  return 1
}

# A second window on the same settings file, refused before it shows: on
# standard error, as on Linux, and in a message box with the same words,
# which holds the program until it is closed (CAIXA, caixa_de_mensagem.exe,
# reads and closes it). The window program writes its standard error in
# text mode, as every Windows program does, so its line ends are CRLF
# there: the words are compared.
testar_segunda_janela_win() {
  local arquivo=$1 caixa=$2 estado=0 pid falhas=0
  LC_ALL=pt_BR.UTF-8 wine "$PASTA_JANELA/balanca-virtual.exe" </dev/null \
    >"$PASTA_JANELA/saida" 2>"$PASTA_JANELA/crlf" &
  pid=$!
  if ! esperar_segundos_win 120 ler_caixa_win "$caixa"; then
    echo "FALHA: second window: no message box within 120 s" >&2
    falhas=1
  fi
  if ! esperar_ate 60 processo_terminou "$pid"; then
    echo "FALHA: second window: still running 60 s after its box" >&2
    kill "$pid" 2>/dev/null || true
  fi
  wait "$pid" || estado=$?
  tr -d '\r' <"$PASTA_JANELA/crlf" >"$PASTA_JANELA/erros"
  conferir_controle_win "second window" "$estado" 1 "" \
    "balanca-virtual: já há uma balança em execução para $arquivo" || falhas=1
  conferir_win "second window: the box's words" "$(cat "$PASTA_JANELA/erros")" \
    "$(cat "$PASTA_JANELA/caixa.txt")" || falhas=1
  return "$falhas"
}

# A scenario refused names its Windows path as the user wrote it: its
# backslashes and its accents as they are.
testar_cenario_recusado_win() {
  local cenario estado=0
  printf '0 pesar 2\r\n' >"$PASTA_JANELA/cenário ruim.txt"
  cenario=$(winepath -w "$PASTA_JANELA/cenário ruim.txt" 2>/dev/null)
  controle_win cenario "$cenario" || estado=$?
  conferir_win "refused scenario: status" 1 "$estado" || return 1
  grep -qF "cenário recusado, nada foi tocado: $cenario: linha 1: comando desconhecido" \
    "$PASTA_JANELA/erros" && return 0
  echo "FALHA: the refusal does not name $cenario as written: $(cat "$PASTA_JANELA/erros")" >&2
  return 1
}

# The last line of the log FILE is the end's: "fim" in the text log, a
# "fim" message in the JSON one.
conferir_fim_dos_registros_win() {
  local falhas=0
  conferir_win "the log's last line" fim \
    "$(tail -n 1 "$PASTA_JANELA/trafego.log" | tr -d '\r' | sed -E 's/^[0-9-]+ [0-9:.]+ //')" ||
    falhas=1
  conferir_win "the JSON log's last line" '"significado":"fim"' \
    "$(tail -n 1 "$PASTA_JANELA/trafego.json" | grep -o '"significado":"[^"]*"')" || falhas=1
  return "$falhas"
}

# An unknown command: the client's own refusal, word for word the Linux
# client's (LINUX), with Windows' line ends nowhere. The usage names the
# settings file each client would use, which is each system's own: that
# line is the one left out, on both sides.
testar_comando_desconhecido_win() {
  local linux=$1 estado=0 sem_arquivo='/^(sem --ini, /{n;d}'
  controle_win voar || estado=$?
  "$linux" voar 2>&1 | sed "$sem_arquivo" >"$PASTA_JANELA/esperado" || true
  sed "$sem_arquivo" "$PASTA_JANELA/erros" >"$PASTA_JANELA/erros.sem_arquivo"
  mv "$PASTA_JANELA/erros.sem_arquivo" "$PASTA_JANELA/erros"
  conferir_controle_win "unknown command" "$estado" 2 "" "$(cat "$PASTA_JANELA/esperado")"
}

# The trafego client too, should the test end before the window does.
limpar_controle_win() {
  [ -z "$PID_TRAFEGO" ] || encerrar_processo "$PID_TRAFEGO" 10
  limpar_janela_win
}

# The trafego client's end once the window has closed: the Linux client's,
# status 0 when the tool closes the channel.
conferir_fim_do_trafego_win() {
  local estado=0
  if ! esperar_ate 60 processo_terminou "$PID_TRAFEGO"; then
    echo "FALHA: trafego did not end within 60 s of the window's close" >&2
    return 1
  fi
  wait "$PID_TRAFEGO" || estado=$?
  PID_TRAFEGO=""
  conferir_win "trafego's status after the close" 0 "$estado"
}

# What the window's weight box shows, as PESO (peso_na_janela.exe) reads it.
peso_na_janela_win() {
  local peso=$1
  wine "$peso" </dev/null >"$PASTA_JANELA/peso.txt" 2>/dev/null || true
  tr -d '\r\n' <"$PASTA_JANELA/peso.txt"
}

janela_mostra_peso_win() {
  [ "$(peso_na_janela_win "$1")" = "$2" ]
}

# PORTAS: where COM1 and COM2 lead; VIRTUAL and CONTROLE: the two .exe;
# HOST: the launcher balanca-host; LINUX: the Linux balanca-controle; PESO:
# peso_na_janela.exe; CAIXA: caixa_de_mensagem.exe. A subshell, so that
# its trap is its own.
testar_controle_windows() (
  local portas=$1 virtual=$2 controle=$3 host=$4 linux=$5 peso=$6 caixa=$7 arquivo falhas=0 estado
  usar_utf8_no_wine
  export WINEDEBUG=-all
  for programa in "$host" "$linux"; do
    if [ ! -x "$programa" ]; then
      echo "$programa is missing: build the Linux tree first (cmake --build build)." >&2
      return 1
    fi
  done
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/controle windows ç.XXXXXX")
  trap limpar_controle_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  cp "$virtual" "$PASTA_JANELA/balanca-virtual.exe"
  cp "$controle" "$PASTA_JANELA/balanca-controle.exe"
  ini_com_porta_win COM1 >"$PASTA_JANELA/balanca-virtual.INI"
  arquivo=$(winepath -w "$PASTA_JANELA/balanca-virtual.INI" 2>/dev/null)

  iniciar_tela_win || return 1
  iniciar_par_das_portas "$portas" || return 1
  exec 3<>"$portas/host"
  mostrar_janela_win "$host" "$PASTA_JANELA/balanca-virtual.exe" \
    --log "$(winepath -w "$PASTA_JANELA/trafego.log" 2>/dev/null)" \
    --log-json "$(winepath -w "$PASTA_JANELA/trafego.json" 2>/dev/null)" || return 1

  # The log names the settings file at start, as on Linux.
  if ! esperar_ate 30 grep -qF "início: configuração $arquivo" "$PASTA_JANELA/wine.log"; then
    echo "FALHA: no start line for $arquivo in the window's log:" >&2
    cat "$PASTA_JANELA/wine.log" >&2
    falhas=$((falhas + 1))
  fi
  # Without --ini: the settings file beside balanca-controle.exe.
  estado=0; controle_win peso 2,5 || estado=$?
  conferir_controle_win "peso 2,5" "$estado" 0 "leitura=2,500" "" || falhas=$((falhas + 1))
  estado=0; controle_win estado || estado=$?
  conferir_win "estado: status" 0 "$estado" || falhas=$((falhas + 1))
  conferir_win "estado: leitura" 2,500 "$(campo_win leitura)" || falhas=$((falhas + 1))
  conferir_win "estado: configuracao" "$arquivo" "$(campo_win configuracao)" ||
    falhas=$((falhas + 1))
  # The window redraws from the core once the command is done.
  if ! esperar_ate 30 janela_mostra_peso_win "$peso" 2,500; then
    echo "FALHA: the window's weight box: [$(peso_na_janela_win "$peso")], not [2,500]" >&2
    falhas=$((falhas + 1))
  fi
  # The window's weight is the core's: the host gets it.
  controle_win --ini "$arquivo" enviar || falhas=$((falhas + 1))
  conferir_win "enviar after peso 2,5" "$QUADRO_2500" "$(ler_quadro_win)" || falhas=$((falhas + 1))

  controle_win monitorar liga || falhas=$((falhas + 1))
  estado=0; controle_win --tempo-limite 60 aguardar 60 || estado=$?
  conferir_controle_win "aguardar" "$estado" 0 "" "" || falhas=$((falhas + 1))
  wine "$PASTA_JANELA/balanca-controle.exe" trafego </dev/null >"$PASTA_JANELA/trafego" 2>&1 &
  PID_TRAFEGO=$!
  if ! pedir_ate_o_trafego_mostrar; then
    echo "FALHA: trafego did not show the host's requests:" >&2
    cat "$PASTA_JANELA/trafego" >&2
    falhas=$((falhas + 1))
  fi

  testar_segunda_janela_win "$arquivo" "$caixa" || falhas=$((falhas + 1))
  testar_comando_desconhecido_win "$linux" || falhas=$((falhas + 1))
  testar_cenario_recusado_win || falhas=$((falhas + 1))

  fechar_janela_win || { echo "FALHA: the close ended with status $?" >&2; falhas=$((falhas + 1)); }
  conferir_fim_do_trafego_win || falhas=$((falhas + 1))
  conferir_fim_dos_registros_win || falhas=$((falhas + 1))
  estado=0; controle_win estado || estado=$?
  conferir_controle_win "no window" "$estado" 2 "" \
    "balanca-controle: nenhuma balança em execução para $arquivo" || falhas=$((falhas + 1))
  [ "$falhas" -eq 0 ]
)
