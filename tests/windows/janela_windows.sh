#!/usr/bin/env bash
# The Windows window as a user meets it, under Wine on a virtual display of
# its own: the .exe copied into a folder with a settings file of the test's
# own, clicks at the controls' places (xdotool), the bytes a host reads at
# the Linux end of the socat pair, and the settings file after the close.
# Then the port list in play when the program ends: dropped and closed with
# Escape, or a port chosen in it while it is dropped, before taskkill; a port
# chosen with the keyboard before the session ends. Each must leave the
# chosen port in the file.
# Sourced after windows.sh; CTest runs testar_janela_windows. When
# BALANCA_PASTA_FOTO names a folder, the window's picture is left there as
# janela-windows.png.

readonly LEGENDA_JANELA_WIN='^Tarvessa \(Filizola / Toledo\)$'

# Centres of the controls in client coordinates, which are the X window's
# own: without a window manager Wine maps a top-level window as an X window
# that covers only its client area (measured with Wine 8.0: position 3,22 and
# geometry 801x477, the frame and caption left to a manager that is absent).
readonly CENTRO_ENVIAR_PESO=(380 350) CENTRO_SOBREPESO=(90 424) CAIXA_MONITORAR=(169 268)
readonly CENTRO_LISTA_PORTAS=(87 268)

readonly QUADRO_1000=' 02 30 31 30 30 30 03 ' QUADRO_SOBREPESO=' 02 53 53 53 53 53 03 '

# The settings file's bytes around the line the close must add, which goes
# right after the section's last key; CRLF as Windows editors write it.
readonly INI_ANTES=$'; Balança do caixa 3, não apagar\r\n[CONFIG]\r\nTema=claro\r\n'
readonly INI_DEPOIS=$'\r\n[CAIXA]\r\nModelo = Prix 3 ; sem porta\r\n'

# The tooltips, as the Qt window has them: the device behind the chosen
# port (COM1, with no [PORTAS] in the file) and how the scale answers. One
# "x y|text" a line: where the mouse rests, and what must show.
readonly DICAS_WIN=(
  "${CENTRO_LISTA_PORTAS[*]}|\\\\.\\COM1"
  "${CAIXA_MONITORAR[*]}|A porta é lida a cada 500 ms; só um ENQ sozinho recebe resposta.
Com RespostaImediata=1 em [CONFIG], cada ENQ é respondido
assim que chega."
)

# The ends with the port list in play, one "keys|list after|end|port|last
# line" a line: the keys typed once a click has dropped the list, whether it
# is dropped after them, how the program ends (a function below), the port
# the settings file must say then and the log's last line.
readonly FECHAMENTOS_COM_A_LISTA=(
  "Escape|fechada|fechar_janela_win|COM1|fim"
  "Down Down|aberta|fechar_janela_win|COM3|fim"
  "Escape Down Down|fechada|encerrar_sessao_win|COM3|fim (fim da sessão)"
)

PASTA_JANELA="" PID_XVFB_WIN="" PID_JANELA="" JANELA_WIN=""

# Starts Xvfb on the first free display and returns once it takes clients:
# it writes the display's number then. Sets PID_XVFB_WIN and DISPLAY.
iniciar_tela_win() {
  local numero=$PASTA_JANELA/tela
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$numero" >"$PASTA_JANELA/xvfb.log" 2>&1 &
  PID_XVFB_WIN=$!
  if ! esperar_ate 60 grep -q '^[0-9][0-9]*$' "$numero"; then
    echo "Xvfb did not start:" >&2
    cat "$PASTA_JANELA/xvfb.log" >&2
    return 1
  fi
  DISPLAY=:$(cat "$numero")
  export DISPLAY
}

# Runs EXE, with the ARGUMENTS that follow, under Wine and under the
# launcher HOST, which lets Wine set and read the modem lines of a
# pseudo-terminal. Its own session, so that the clean-up can end the whole
# tree. Sets PID_JANELA.
iniciar_janela_win() {
  local host=$1 exe=$2
  shift 2
  # The first program of a Wine session starts the service processes as its
  # own; under the launcher they would keep it running until the server
  # stops. A program that ends at once starts them first.
  wine cmd /c exit </dev/null >"$PASTA_JANELA/servicos.log" 2>&1
  # Windows open on the desktop of the prefix, whose driver its first
  # program chose: one started without a display (any console test) leaves
  # it without one, and the window could not be created. Such a desktop
  # closes shortly after its last program; none other runs beside this test.
  if ! esperar_ate 60 sem_area_de_trabalho; then
    echo "A Wine desktop of $WINEPREFIX is still open after 60 s; the window would not get this display." >&2
    return 1
  fi
  # The user's number format comes from the locale: the scale's market reads
  # the first reading, "1,000", as one kilogram; elsewhere it is no number.
  LC_ALL=pt_BR.UTF-8 setsid "$host" -- wine "$exe" "$@" </dev/null >"$PASTA_JANELA/wine.log" 2>&1 &
  PID_JANELA=$!
}

# True when no desktop process of this prefix is running.
sem_area_de_trabalho() {
  local pid
  for pid in $(pgrep -f 'explorer\.exe /desktop'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 1
  done
  return 0
}

# Gone, or a zombie waiting to be reaped.
processo_terminou() {
  local estado
  estado=$(ps -o stat= -p "$1" 2>/dev/null) || true
  [ -z "$estado" ] || [[ $estado == Z* ]]
}

# True once the window is mapped (its id in JANELA_WIN) or the program ended.
janela_ou_fim() {
  JANELA_WIN=$(timeout 10 xdotool search --onlyvisible --name "$LEGENDA_JANELA_WIN" | head -n 1)
  [ -n "$JANELA_WIN" ] || processo_terminou "$PID_JANELA"
}

# Starts EXE, with the ARGUMENTS that follow, under HOST and waits for its
# window, whose id it leaves in JANELA_WIN; says why when none shows.
mostrar_janela_win() {
  iniciar_janela_win "$@" || return 1
  esperar_ate 120 janela_ou_fim
  [ -n "$JANELA_WIN" ] && return 0
  if processo_terminou "$PID_JANELA"; then
    wait "$PID_JANELA"
    echo "FALHA: the program ended with status $? before its window showed" >&2
    PID_JANELA=""
  else
    echo "FALHA: no window captioned Tarvessa (Filizola / Toledo) within 120 s" >&2
    mostrar_janelas_win
  fi
  cat "$PASTA_JANELA/wine.log" >&2
  return 1
}

# Like esperar_ate, but bounded by the clock: each try starts a program
# under Wine, which takes its own while.
esperar_segundos_win() {
  local fim=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$fim" ] || return 1
    sleep 0.5
  done
}

# What the tool's message box shows, as CAIXA (caixa_de_mensagem.exe, with
# the ARGUMENTS that follow) reads it before it clicks OK, in
# PASTA_JANELA/caixa.txt without the CR that its text-mode output adds;
# fails while no box is up. Through a file, as wine_teste.sh explains.
ler_caixa_win() {
  local caixa=$1
  shift
  wine "$caixa" "$@" </dev/null >"$PASTA_JANELA/caixa.crlf" 2>/dev/null || return 1
  tr -d '\r' <"$PASTA_JANELA/caixa.crlf" >"$PASTA_JANELA/caixa.txt"
}

clicar_win() {
  timeout 30 xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The next 7 bytes at the host's end (descriptor 3) in hex, " 02 ... 03 ".
ler_quadro_win() {
  timeout 30 head -c 7 <&3 | od -An -tx1 | tr -s ' \n' ' '
}

# ENQ once a second until the answer's first byte is there: the monitor's
# first tick may come after the first request. Then the rest of the answer.
# Not bash's read: on a terminal it changes the line's settings.
pedir_quadro_win() {
  local i primeiro
  for ((i = 0; i < 60; i++)); do
    printf '\005' >&3
    primeiro=$(timeout 1 head -c 1 <&3 | od -An -tx1)
    if [ -n "$primeiro" ]; then
      { echo "$primeiro"; timeout 30 head -c 6 <&3 | od -An -tx1; } | tr -s ' \n' ' '
      return 0
    fi
  done
}

# Says what differs, and fails, when LIDO is not ESPERADO.
conferir_win() {
  local o_que=$1 esperado=$2 lido=$3
  [ "$lido" = "$esperado" ] && return 0
  echo "FALHA: $o_que: [$lido], not [$esperado]" >&2
  return 1
}

mostrar_janelas_win() {
  echo "Windows on the display:" >&2
  timeout 10 xdotool search --name . 2>/dev/null | while read -r id; do
    echo "  $id $(timeout 10 xdotool getwindowname "$id" 2>/dev/null)" >&2
  done
}

fotografar_janela_win() {
  local janela=$1 foto=$PASTA_JANELA/janela-windows.png
  import -window "$janela" "$foto" || return 1
  conferir_win "picture size" 801x477 "$(identify -format %wx%h "$foto")" || return 1
  [ -z "${BALANCA_PASTA_FOTO:-}" ] || cp "$foto" "$BALANCA_PASTA_FOTO/janela-windows.png"
}

# The tooltip the window shows now, as DICA (dica_na_janela.exe) reads it,
# in PASTA_JANELA/dica.txt; fails while none shows.
ler_dica_win() {
  wine "$1" </dev/null >"$PASTA_JANELA/dica.crlf" 2>/dev/null || return 1
  tr -d '\r' <"$PASTA_JANELA/dica.crlf" >"$PASTA_JANELA/dica.txt"
}

dica_mostra_win() {
  ler_dica_win "$1" && [ "$(cat "$PASTA_JANELA/dica.txt")" = "$2" ]
}

# Each tooltip of DICAS_WIN, the mouse resting on its control; the number
# that did not show what they should.
testar_dicas_win() {
  local dica=$1 caso lugar texto falhas=0
  for caso in "${DICAS_WIN[@]}"; do
    lugar=${caso%%|*} texto=${caso#*|}
    # shellcheck disable=SC2086 # x and y
    timeout 30 xdotool mousemove --window "$JANELA_WIN" $lugar
    if ! esperar_segundos_win 60 dica_mostra_win "$dica" "$texto"; then
      echo "FALHA: the tooltip at $lugar: [$(cat "$PASTA_JANELA/dica.txt" 2>/dev/null)], not [$texto]" >&2
      falhas=$((falhas + 1))
    fi
  done
  return "$falhas"
}

# WM_CLOSE (taskkill without /f), then the end of the program within a
# generous limit; returns its exit status.
fechar_janela_win() {
  local estado=0
  wine taskkill /im balanca-virtual.exe </dev/null >"$PASTA_JANELA/taskkill.log" 2>&1 ||
    { cat "$PASTA_JANELA/taskkill.log" >&2; return 1; }
  if ! esperar_ate 60 processo_terminou "$PID_JANELA"; then
    echo "FALHA: the program did not end within 60 s of WM_CLOSE" >&2
    return 1
  fi
  wait "$PID_JANELA" || estado=$?
  PID_JANELA=""
  return "$estado"
}

# The session's end as a logoff or shutdown brings it (WM_QUERYENDSESSION,
# WM_ENDSESSION, no WM_CLOSE), then the end of the program; returns its exit
# status.
encerrar_sessao_win() {
  local estado=0
  wine wineboot --end-session </dev/null >"$PASTA_JANELA/wineboot.log" 2>&1 ||
    { cat "$PASTA_JANELA/wineboot.log" >&2; return 1; }
  if ! esperar_ate 60 processo_terminou "$PID_JANELA"; then
    echo "FALHA: the program did not end within 60 s of the session's end" >&2
    return 1
  fi
  wait "$PID_JANELA" || estado=$?
  PID_JANELA=""
  return "$estado"
}

# What the port list shows, as ESTADO (estado_da_lista.exe) reads it from the
# window: "2 aberta" is COM3 selected and the list dropped. Through a file,
# as wine_teste.sh explains.
lista_win() {
  local estado=$1 lido=$PASTA_JANELA/lista.txt
  wine "$estado" </dev/null >"$lido" 2>/dev/null || true
  tr -d '\r\n' <"$lido"
}

lista_mostra_win() {
  [ "$(lista_win "$1")" = "$2" ]
}

# Drops the list, waits for it, types the keys and waits for the list to
# show what they lead to, so that the end comes after them.
usar_lista_win() {
  local estado=$1 teclas=$2 esperado=$3
  clicar_win "$JANELA_WIN" "${CENTRO_LISTA_PORTAS[@]}"
  if ! esperar_ate 30 lista_mostra_win "$estado" "0 aberta"; then
    echo "FALHA: the port list did not drop with COM1 selected on a click" >&2
    return 1
  fi
  # shellcheck disable=SC2086 # one key a word
  timeout 30 xdotool key $teclas
  if ! esperar_ate 30 lista_mostra_win "$estado" "$esperado"; then
    echo "FALHA: after $teclas the list shows [$(lista_win "$estado")], not [$esperado]" >&2
    return 1
  fi
}

# The settings file as the test writes it, with APORTA saved when given.
ini_com_porta_win() {
  printf '%s' "$INI_ANTES"
  [ -z "${1:-}" ] || printf 'PortaComunicacao=%s\r\n' "$1"
  printf '%s' "$INI_DEPOIS"
}

# Each end of FECHAMENTOS_COM_A_LISTA on a fresh program and settings file;
# the number of cases that failed.
testar_fechamentos_win() {
  local host=$1 exe=$2 estado=$3 caso teclas lista fim porta ultima falhas=0 indice
  for caso in "${FECHAMENTOS_COM_A_LISTA[@]}"; do
    IFS='|' read -r teclas lista fim porta ultima <<<"$caso"
    indice=$((${porta#COM} - 1))
    ini_com_porta_win >"$PASTA_JANELA/balanca-virtual.INI"
    mostrar_janela_win "$host" "$exe" || { falhas=$((falhas + 1)); continue; }
    if ! usar_lista_win "$estado" "$teclas" "$indice $lista"; then
      falhas=$((falhas + 1))
      fechar_janela_win || true
      continue
    fi
    "$fim" || { echo "FALHA: $fim ended with status $?" >&2; falhas=$((falhas + 1)); }
    conferir_win "settings file after [$teclas] and $fim" \
      "$(ini_com_porta_win "$porta" | od -An -c)" \
      "$(od -An -c "$PASTA_JANELA/balanca-virtual.INI")" || falhas=$((falhas + 1))
    conferir_win "the log's last line after $fim" "$ultima" \
      "$(tail -n 1 "$PASTA_JANELA/wine.log" | tr -d '\r' | sed -E 's/^[0-9-]+ [0-9:.]+ //')" ||
      falhas=$((falhas + 1))
  done
  return "$falhas"
}

# A close whose save fails, its error box up, when taskkill's WM_CLOSE
# reaches every top-level window of the program, the port list's drop-down
# among them: the list must go on showing the port chosen, COM3. The
# settings file is made immutable, which refuses the save to root too.
# Then the box's OK ends the program. The number of checks that failed.
testar_fechar_com_caixa_win() {
  local host=$1 exe=$2 estado=$3 caixa=$4 falhas=0 fim=0 arquivo=$PASTA_JANELA/balanca-virtual.INI
  ini_com_porta_win COM3 >"$arquivo"
  mostrar_janela_win "$host" "$exe" || return 1
  if ! chattr +i "$arquivo" 2>/dev/null; then
    echo "The immutable flag cannot be set here: the close with a failed save is not tried." >&2
    fechar_janela_win
    return 0
  fi
  wine taskkill /im balanca-virtual.exe </dev/null >"$PASTA_JANELA/taskkill.log" 2>&1 || true
  if ! esperar_segundos_win 120 ler_caixa_win "$caixa" --deixar; then
    echo "FALHA: no error box within 120 s of the close whose save fails" >&2
    chattr -i "$arquivo"
    return 1
  fi
  grep -q "Não foi possível gravar o arquivo de configuração" "$PASTA_JANELA/caixa.txt" || {
    echo "FALHA: the box says [$(cat "$PASTA_JANELA/caixa.txt")]" >&2
    falhas=$((falhas + 1))
  }
  # Not a bound on anything: time for the box's loop to take the other
  # WM_CLOSEs taskkill posted, after which the list is read.
  sleep 1
  conferir_win "the port list with the box up" "2 fechada" "$(lista_win "$estado")" ||
    falhas=$((falhas + 1))
  ler_caixa_win "$caixa" || falhas=$((falhas + 1))
  chattr -i "$arquivo"
  if ! esperar_ate 60 processo_terminou "$PID_JANELA"; then
    echo "FALHA: the program did not end within 60 s of the box's OK" >&2
    return $((falhas + 1))
  fi
  wait "$PID_JANELA" || fim=$?
  PID_JANELA=""
  conferir_win "the status after the failed save" 0 "$fim" || falhas=$((falhas + 1))
  conferir_win "the settings file after the failed save" "$(ini_com_porta_win COM3 | od -An -c)" \
    "$(od -An -c "$arquivo")" || falhas=$((falhas + 1))
  return "$falhas"
}

# Ends whatever is still running, on every way out: the program's whole tree,
# the pair, the display. The Wine server is the fixture's, and stays.
limpar_janela_win() {
  chattr -i "$PASTA_JANELA/balanca-virtual.INI" 2>/dev/null || true
  if [ -n "$PID_JANELA" ]; then
    kill -TERM -- "-$PID_JANELA" 2>/dev/null || true
    esperar_ate 10 processo_terminou "$PID_JANELA" || kill -KILL -- "-$PID_JANELA" 2>/dev/null || true
    wait "$PID_JANELA" 2>/dev/null || true
  fi
  exec 3>&-
  parar_par_virtual
  if [ -n "$PID_XVFB_WIN" ]; then
    kill -TERM "$PID_XVFB_WIN" 2>/dev/null || true
    wait "$PID_XVFB_WIN" 2>/dev/null || true
  fi
  [ -n "${BALANCA_MANTER_PASTA:-}" ] || rm -rf "$PASTA_JANELA"
}

# PORTAS: where COM1 and COM2 lead; EXE: balanca-virtual.exe; HOST: the
# launcher balanca-host; ESTADO: estado_da_lista.exe; DICA: dica_na_janela.exe;
# CAIXA: caixa_de_mensagem.exe. A subshell, so that its trap is its own.
testar_janela_windows() (
  local portas=$1 exe=$2 host=$3 estado=$4 dica=$5 caixa=$6 janela copia falhas=0
  usar_utf8_no_wine
  export WINEDEBUG=-all
  if [ ! -x "$host" ]; then
    echo "balanca-host is missing at $host: build the Linux tree first (cmake --build build --target balanca-host)." >&2
    return 1
  fi
  PASTA_JANELA=$(mktemp -d "${TMPDIR:-/tmp}/janela windows ç.XXXXXX")
  trap limpar_janela_win EXIT
  trap 'exit 1' INT TERM HUP PIPE
  copia=$PASTA_JANELA/balanca-virtual.exe
  cp "$exe" "$copia"
  ini_com_porta_win >"$PASTA_JANELA/balanca-virtual.INI"

  iniciar_tela_win || return 1
  iniciar_par_das_portas "$portas" || return 1
  exec 3<>"$portas/host"
  mostrar_janela_win "$host" "$copia" || return 1
  janela=$JANELA_WIN
  conferir_win "client size" 801x477 \
    "$(timeout 30 xdotool getwindowgeometry "$janela" | sed -n 's/^ *Geometry: //p')" ||
    falhas=$((falhas + 1))

  clicar_win "$janela" "${CENTRO_ENVIAR_PESO[@]}"
  conferir_win "Enviar peso" "$QUADRO_1000" "$(ler_quadro_win)" || falhas=$((falhas + 1))
  # A window that has answered a click has been painted: the picture now.
  fotografar_janela_win "$janela" || falhas=$((falhas + 1))
  testar_dicas_win "$dica" || falhas=$((falhas + $?))
  clicar_win "$janela" "${CENTRO_SOBREPESO[@]}"
  conferir_win "Sobrepeso" "$QUADRO_SOBREPESO" "$(ler_quadro_win)" || falhas=$((falhas + 1))
  clicar_win "$janela" "${CAIXA_MONITORAR[@]}"
  conferir_win "the monitor's answer to ENQ" "$QUADRO_SOBREPESO" "$(pedir_quadro_win)" ||
    falhas=$((falhas + 1))
  [ "$falhas" -eq 0 ] || mostrar_janelas_win

  fechar_janela_win || { echo "FALHA: the close ended with status $?" >&2; falhas=$((falhas + 1)); }
  conferir_win "settings file after the close" "$(ini_com_porta_win COM1 | od -An -c)" \
    "$(od -An -c "$PASTA_JANELA/balanca-virtual.INI")" || falhas=$((falhas + 1))
  testar_fechamentos_win "$host" "$copia" "$estado" || falhas=$((falhas + $?))
  testar_fechar_com_caixa_win "$host" "$copia" "$estado" "$caixa" || falhas=$((falhas + $?))
  [ "$falhas" -eq 0 ]
)
