#!/usr/bin/env bash
# What the window program tells its user before any window, under Wine on
# a virtual display of its own: the program has no console, so each message
# it writes to a stream shows in a message box too, with the same words, and
# the program ends once the box is closed. The scale with no window has its
# console, and no box: its refusal ends it at once.
# Sourced after windows.sh and janela_windows.sh; CTest runs
# testar_mensagens_windows.

# One "arguments|status|first line|box" a line: how the program is started,
# its exit status, the first line it writes, and whether a box shows.
readonly MENSAGENS_WIN=(
  "--help|0|uso: balanca-virtual [OPÇÕES]|caixa"
  "--version|0|balanca-virtual BALANCA_VERSAO|caixa"
  "--voar|2|balanca-virtual: opção desconhecida: --voar|caixa"
  "--sem-janela --voar|2|balanca-virtual: opção desconhecida: --voar|nenhuma"
)

# The program's stream (both, as the launcher merges them), without
# Windows' line ends and the last one.
fluxo_win() {
  tr -d '\r' <"$PASTA_JANELA/wine.log"
}

# One case on a fresh program; the number of checks that failed.
testar_mensagem_win() {
  local host=$1 exe=$2 caixa=$3 argumentos=$4 status=$5 primeira=$6 com_caixa=$7 estado=0 falhas=0
  # shellcheck disable=SC2086 # one argument a word
  iniciar_janela_win "$host" "$exe" $argumentos || return 1
  if [ "$com_caixa" = caixa ]; then
    # The box holds the program until someone closes it.
    if ! esperar_segundos_win 120 ler_caixa_win "$caixa"; then
      echo "FALHA: [$argumentos]: no message box within 120 s" >&2
      return 1
    fi
  fi
  if ! esperar_ate 60 processo_terminou "$PID_JANELA"; then
    echo "FALHA: [$argumentos]: the program did not end within 60 s" >&2
    return 1
  fi
  wait "$PID_JANELA" || estado=$?
  PID_JANELA=""
  conferir_win "[$argumentos]: status" "$status" "$estado" || falhas=$((falhas + 1))
  conferir_win "[$argumentos]: first line" "$primeira" "$(fluxo_win | head -n 1)" ||
    falhas=$((falhas + 1))
  if [ "$com_caixa" = caixa ]; then
    conferir_win "[$argumentos]: the box's words" "$(fluxo_win)" "$(cat "$PASTA_JANELA/caixa.txt")" ||
      falhas=$((falhas + 1))
  fi
  return "$falhas"
}

# EXE: balanca-virtual.exe; HOST: the launcher balanca-host; CAIXA:
# caixa_de_mensagem.exe; VERSAO: the version the build gives. A subshell,
# so that its trap is its own.
testar_mensagens_windows() (
  local exe=$1 host=$2 caixa=$3 versao=$4 caso argumentos status primeira com_caixa falhas=0
  usar_utf8_no_wine
  export WINEDEBUG=-all
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/mensagens windows ç.XXXXXX")
  trap limpar_janela_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  cp "$exe" "$PASTA_JANELA/balanca-virtual.exe"
  iniciar_tela_win || return 1
  for caso in "${MENSAGENS_WIN[@]}"; do
    IFS='|' read -r argumentos status primeira com_caixa <<<"$caso"
    testar_mensagem_win "$host" "$PASTA_JANELA/balanca-virtual.exe" "$caixa" "$argumentos" \
      "$status" "${primeira/BALANCA_VERSAO/$versao}" "$com_caixa" || falhas=$((falhas + $?))
  done
  [ "$falhas" -eq 0 ]
)
