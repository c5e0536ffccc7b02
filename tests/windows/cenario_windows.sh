#!/usr/bin/env bash
# --cenario in the Windows window, under Wine on a virtual display of its
# own, with the host's end of the pair read from Linux: a refused file ends
# the program with status 2 and the reason before any window shows; a good
# one plays from the moment monitoring is on and the port open, each step
# tied to a request read by the host. Sourced after windows.sh and
# janela_windows.sh; CTest runs testar_cenario_windows.

readonly QUADRO_1110=' 02 30 31 31 31 30 03 ' QUADRO_2220=' 02 30 32 32 32 30 03 '

# A refused file: status 2, the line and why on standard error, no window.
# With no display, so that the box the same words show in (for a user with
# no console) does not wait for a click.
conferir_cenario_recusado_win() {
  local exe=$1 estado=0 erros
  printf 'p1 peso 1\r\np0 peso segredo\r\n' >ruim.txt
  LC_ALL=pt_BR.UTF-8 timeout 120 env -u DISPLAY wine "$exe" --cenario ruim.txt </dev/null \
    >"$PASTA_JANELA/saida" 2>"$PASTA_JANELA/crlf" || estado=$?
  erros=$(tr -d '\r' <"$PASTA_JANELA/crlf")
  conferir_win "the refused scenario's status" 2 "$estado" || return 1
  grep -qF 'linha 2: pedido inválido' <<<"$erros" ||
    { echo "FALHA: no reason for the refused scenario: [$erros]" >&2; return 1; }
  ! grep -qF segredo <<<"$erros" ||
    { echo "FALHA: the refusal quotes the file: [$erros]" >&2; return 1; }
}

# True once the program's log says the scenario started.
cenario_comecou_win() {
  tr -d '\r' <"$PASTA_JANELA/wine.log" | grep -q 'cenario: .* começa'
}

# A good file with immediate replies: each request reads the weight its own
# step set, whatever the moment the window started.
conferir_cenario_tocado_win() {
  local host=$1 exe=$2 falhas=0
  printf '[CONFIG]\r\nPortaComunicacao=COM1\r\n' >"$PASTA_JANELA/balanca-virtual.INI"
  printf 'p1 peso 1,110\r\np2 peso 2,220\r\n' >pedidos.txt
  mostrar_janela_win "$host" "$exe" --monitorar --resposta-imediata --cenario pedidos.txt ||
    return 1
  if ! esperar_ate 120 cenario_comecou_win; then
    echo "FALHA: the scenario never started; log:" >&2
    cat "$PASTA_JANELA/wine.log" >&2
    fechar_janela_win || true
    return 1
  fi
  printf '\005' >&3
  conferir_win "request 1" "$QUADRO_1110" "$(ler_quadro_win)" || falhas=$((falhas + 1))
  printf '\005' >&3
  conferir_win "request 2" "$QUADRO_2220" "$(ler_quadro_win)" || falhas=$((falhas + 1))
  fechar_janela_win || { echo "FALHA: the close ended with status $?" >&2; falhas=$((falhas + 1)); }
  return "$falhas"
}

# PORTAS: where COM1 and COM2 lead; EXE: balanca-virtual.exe; HOST: the
# launcher balanca-host. A subshell, so that its trap and its folder are
# its own.
testar_cenario_windows() (
  local portas=$1 exe=$2 host=$3 copia falhas=0
  usar_utf8_no_wine
  export WINEDEBUG=-all
  if [ ! -x "$host" ]; then
    echo "balanca-host is missing at $host: build the Linux tree first (cmake --build build --target balanca-host)." >&2
    return 1
  fi
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/cenario windows.XXXXXX")
  trap limpar_janela_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  copia=$PASTA_JANELA/balanca-virtual.exe
  cp "$exe" "$copia"
  # The scenario's name is relative, as a user types it: the working folder
  # is the one Wine hands the program.
  cd "$PASTA_JANELA" || return 1
  conferir_cenario_recusado_win "$copia" || falhas=$((falhas + 1))
  iniciar_tela_win || return 1
  iniciar_par_das_portas "$portas" || return 1
  exec 3<>"$portas/host"
  conferir_cenario_tocado_win "$host" "$copia" || falhas=$((falhas + $?))
  [ "$falhas" -eq 0 ]
)
