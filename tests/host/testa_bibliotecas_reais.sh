#!/usr/bin/env bash
# Real host libraries from Debian against the real tool on a socat pair, as a
# user meets them after ./run.sh: pyserial (Debian's interpreter) and Mono's
# System.IO.Ports open the host's end, set DTR, send ENQ and must read the
# tool's frame through balanca-host. Without it pyserial fails with errno
# 25, which is what makes the launcher needed.
set -uo pipefail
BALANCA_HOST=$1 BALANCA_VIRTUAL=$2 SCRIPTS=$3 AQUI=$4
source "$SCRIPTS/par_virtual.sh"
source "$SCRIPTS/tela_virtual.sh"

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/bibliotecas reais ç.XXXXXX")
trap 'encerrar_ferramenta; parar_par_virtual; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
readonly QUADRO="02 30 31 30 30 30 03" # 1,000 kg, the tool's first reading

iniciar_ferramenta() {
  cp "$BALANCA_VIRTUAL" "$PASTA/"
  printf '[PORTAS]\nCOM1=%s\n' "$PASTA/portas/balanca" >"$PASTA/balanca-virtual.INI"
  iniciar_par_virtual "$PASTA/portas" || return 1
  LC_ALL=pt_BR.UTF-8 QT_QPA_PLATFORM=xcb iniciar_na_tela_virtual "$PASTA/balanca-virtual" "$PASTA/.tela" || return 1
  esperar_janela || return 1
  ligar_monitoracao
  esperar_porta_aberta "$PASTA/portas/balanca"
}

testar_pyserial() {
  local saida
  saida=$(timeout 60 "$BALANCA_HOST" -- /usr/bin/python3 "$AQUI/host_pyserial.py" "$PASTA/portas/host" 2>&1)
  [ "$saida" = $'cd=True dsr=True cts=True\n'"$QUADRO" ] || falhar "pyserial under balanca-host: $saida"
  saida=$(timeout 60 /usr/bin/python3 "$AQUI/host_pyserial.py" "$PASTA/portas/host" 2>&1)
  [[ $saida == *"[Errno 25]"* ]] || falhar "pyserial without balanca-host did not fail with errno 25: $saida"
}

testar_mono() {
  local saida
  mcs -nologo -r:System.dll -out:"$PASTA/HostMono.exe" "$AQUI/HostMono.cs" || { falhar "mcs"; return; }
  saida=$(timeout 60 "$BALANCA_HOST" -- mono "$PASTA/HostMono.exe" "$PASTA/portas/host" 2>&1)
  [ "$saida" = "$QUADRO" ] || falhar "System.IO.Ports under balanca-host: $saida"
}

iniciar_ferramenta || { echo "FALHA: the tool did not start on the pair"; exit 1; }
testar_pyserial
testar_mono

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
