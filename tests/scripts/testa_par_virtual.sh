#!/usr/bin/env bash
# Starts the virtual pair, leads COM1 to it in a settings file that already
# has content of its own, sends bytes across, and stops the pair: nothing may
# be left behind, and no byte of the file but the new entry may change.
set -uo pipefail
BALANCA_INI=$1
source "$2/par_virtual.sh"
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/par virtual ç.XXXXXX")
trap 'parar_par_virtual; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

INI=$PASTA/balanca-virtual.INI
ORIGINAL=$'; the user\'s comment\r\n[CONFIG]\r\nPortaComunicacao=COM2\r\n\r\n[OUTRA]\r\nchave = valor com  espaços\r\n'
printf '%s' "$ORIGINAL" >"$INI"

iniciar_par_virtual "$PASTA/portas" || { echo "FALHA: the pair did not start"; exit 1; }
[ -c "$(readlink -f "$PASTA/portas/balanca")" ] || falhar "the tool's end is no device"
[ -c "$(readlink -f "$PASTA/portas/host")" ] || falhar "the host's end is no device"
PID=$PID_SOCAT

# Bytes written at the host's end come out at the tool's end unchanged.
exec 3<>"$PASTA/portas/balanca"
printf '\005' >"$PASTA/portas/host"
recebido=$(timeout 10 head -c 1 <&3 | od -An -tx1 | tr -d ' ')
exec 3>&-
[ "$recebido" = 05 ] || falhar "ENQ crossed the pair as '$recebido'"

saida=$(ligar_com1 "$BALANCA_INI" "$INI" "$PASTA/portas/balanca")
[[ $saida == *"leva a $PASTA/portas/balanca"* ]] || falhar "did not tell where COM1 leads: $saida"
[ "$("$BALANCA_INI" "$INI" PORTAS COM1)" = "$PASTA/portas/balanca" ] || falhar "no PORTAS entry"
conteudo=$(cat "$INI"; echo x)
[ "${conteudo:0:${#ORIGINAL}}" = "$ORIGINAL" ] || falhar "the file's own bytes changed: $(cat -A "$INI")"
depois=$(cat "$INI"; echo x)

# An entry that is there already wins, and the file stays as it is.
saida=$(ligar_com1 "$BALANCA_INI" "$INI" /dev/ttyUSB0)
[[ $saida == *"já estava"*"Atenção"* ]] || falhar "did not warn that the pair goes unused: $saida"
[ "$(cat "$INI"; echo x)" = "$depois" ] || falhar "an existing entry was rewritten"

# The command the warning gives removes that entry and only it; the pair is
# then led to again.
comando=${saida#*apague essa entrada: }
[ "$comando" != "$saida" ] || falhar "the warning gives no command: $saida"
eval "$comando" || falhar "the command it gives failed: $comando"
[ "$(cat "$INI"; echo x)" = "$ORIGINAL"$'[PORTAS]\r\nx' ] || falhar "removing the entry changed more: $(cat -A "$INI")"
saida=$(ligar_com1 "$BALANCA_INI" "$INI" "$PASTA/portas/balanca")
[[ $saida == *"gravada"* ]] || falhar "the pair was not led to after the removal: $saida"

parar_par_virtual
kill -0 "$PID" 2>/dev/null && falhar "socat still runs"
[ -e "$PASTA/portas/balanca" ] || [ -L "$PASTA/portas/balanca" ] && falhar "the tool's link is left"
[ -e "$PASTA/portas/host" ] || [ -L "$PASTA/portas/host" ] && falhar "the host's link is left"

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
