#!/usr/bin/env bash
# The Windows build: the parts without Qt cross-built with mingw-w64 into
# build/windows/ and their tests run under Wine, in a private prefix there
# (build/windows/wine). Sourced by test.sh; CTest calls the Wine steps below.
#
# The serial tests reach a socat pair through Wine's COM ports: COM1 leads to
# the scale's end, COM2 to the host's, COM3 to a device that never exists.
# The leads are values under HKLM\Software\Wine\Ports; a hand-made
# dosdevices link would be rewritten to /dev/ttyS0 at the next start, and a
# test would then write to a real port. Before any serial test runs, the
# links Wine made are checked.

PASTA_WINDOWS=${PASTA_WINDOWS:-build/windows}

source "$(dirname "${BASH_SOURCE[0]}")/par_virtual.sh"

# Wine turns Unix file names into Windows ones in the charset of the
# locale: under C (LANG unset, as root on a fresh machine) a folder's "ç"
# reaches a program as "C'", and a program started under UTF-8 names the
# same file otherwise. Every Wine step of ours runs under UTF-8, then.
usar_utf8_no_wine() {
  [ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
}

compilar_windows() {
  cmake -S cmake/windows -B "$PASTA_WINDOWS" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$PASTA_WINDOWS" -j "$(nproc)"
}

# The tests run under a persistent Wine server, which the last test stops;
# it is stopped here too, should ctest end early.
testar_windows() {
  local estado=0
  ctest --test-dir "$PASTA_WINDOWS" --output-on-failure -j "$(nproc)" || estado=$?
  parar_wine "$PWD/$PASTA_WINDOWS/wine"
  return "$estado"
}

compilar_e_testar_windows() {
  compilar_windows
  testar_windows
}

# Where each test port leads, one "COMn destination" a line.
destinos_das_portas() {
  local portas=$1
  echo "COM1 $portas/balanca"
  echo "COM2 $portas/host"
  echo "COM3 $portas/nenhuma"
}

# True when every test port of PREFIXO leads where it should.
portas_ligadas() {
  local prefixo=$1 portas=$2 nome destino
  while read -r nome destino; do
    [ "$(readlink "$prefixo/dosdevices/${nome,,}")" = "$destino" ] || return 1
  done < <(destinos_das_portas "$portas")
}

# Makes the prefix PREFIXO when missing, leads the test ports to PORTAS/...
# and starts a persistent Wine server for the tests.
preparar_wine() {
  local prefixo=$1 portas=$2 registro="$1.log" nome destino
  export WINEPREFIX=$prefixo WINEDEBUG=-all
  usar_utf8_no_wine
  mkdir -p "$portas"
  if [ ! -f "$prefixo/system.reg" ]; then
    wineboot -i </dev/null >"$registro" 2>&1 || { cat "$registro"; return 1; }
  fi
  if ! portas_ligadas "$prefixo" "$portas"; then
    while read -r nome destino; do
      wine reg add 'HKLM\Software\Wine\Ports' /v "$nome" /d "$destino" /f </dev/null >>"$registro" 2>&1
    done < <(destinos_das_portas "$portas")
    # Wine's mount manager reads the ports when its server starts, and makes
    # the links a moment later.
    wineserver -k >>"$registro" 2>&1 || true
    wine cmd /c exit </dev/null >>"$registro" 2>&1
  fi
  if ! esperar_ate 60 portas_ligadas "$prefixo" "$portas"; then
    echo "Wine did not lead the test ports to $portas:" >&2
    ls -l "$prefixo/dosdevices" >&2
    return 1
  fi
  # The server that made the links is not persistent: a persistent one
  # takes its place. Wine's service processes start with a session's first
  # program, as its children, and last as long as the server: started here,
  # they stay out of the launcher of the serial tests, which would wait for
  # them to end.
  wineserver -k >>"$registro" 2>&1 || true
  wineserver -p </dev/null >>"$registro" 2>&1
  wine cmd /c exit </dev/null >>"$registro" 2>&1
}

parar_wine() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
}

# Starts the socat pair at PORTAS/balanca and PORTAS/host once the test
# ports are seen to lead there.
iniciar_par_das_portas() {
  local portas=$1
  if ! portas_ligadas "$WINEPREFIX" "$portas"; then
    echo "The test ports do not lead to $portas: no serial test runs." >&2
    return 1
  fi
  iniciar_par_virtual "$portas"
}

# Runs the serial tests' EXE with the pair up for the length of the run,
# under LANCADOR (balanca-host), so that Wine's modem-line calls succeed on
# the pair's pseudo-terminals. Wine makes those calls (TIOCMGET, TIOCMSET) in
# the program's own process, not in the server: strace shows them there, and
# none in the persistent server, which therefore stays outside the launcher.
# The variables tell EXE that the ports were checked and that the launcher
# is in use.
testar_serial_windows() {
  local portas=$1 exe=$2 lancador=$3 estado=0
  usar_utf8_no_wine
  if [ ! -x "$lancador" ]; then
    echo "The launcher $lancador is missing: the serial tests run under it." >&2
    echo "Build it first: cmake --build build --target balanca-host" >&2
    return 1
  fi
  iniciar_par_das_portas "$portas" || return 1
  BALANCA_PORTAS_VERIFICADAS=1 BALANCA_SOB_O_LANCADOR=1 \
    "$lancador" "$(dirname "${BASH_SOURCE[0]}")/wine_teste.sh" "$exe" || estado=$?
  parar_par_virtual
  return "$estado"
}

# The host's end read from Linux: RESPONDEDOR (resposta_unica.exe) answers
# one ENQ on COM1 with payload 01000, and the bytes that reach the other end
# of the pair must be exactly that frame. ENQ is repeated until the answer
# comes, since one written before the port opened is purged.
testar_quadro_no_linux() {
  local portas=$1 respondedor=$2 estado=0 pid_respondedor pid_pedidos recebido
  usar_utf8_no_wine
  iniciar_par_das_portas "$portas" || return 1
  "$(dirname "${BASH_SOURCE[0]}")/wine_teste.sh" "$respondedor" '\\.\COM1' 01000 &
  pid_respondedor=$!
  exec 3<>"$portas/host"
  (for ((i = 0; i < 240; i++)); do printf '\005' >&3 || exit 0; sleep 0.5; done) &
  pid_pedidos=$!
  recebido=$(timeout 120 head -c 7 <&3 | od -An -tx1 | tr -s ' \n' ' ') || true
  kill "$pid_pedidos" 2>/dev/null || true
  wait "$pid_pedidos" 2>/dev/null || true
  wait "$pid_respondedor" || estado=$?
  exec 3>&-
  parar_par_virtual
  if [ "$recebido" != " 02 30 31 30 30 30 03 " ]; then
    echo "The host's end read [$recebido], not [ 02 30 31 30 30 30 03 ]." >&2
    return 1
  fi
  return "$estado"
}
