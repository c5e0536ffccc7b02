#!/usr/bin/env bash
# Starts the virtual pair, leads COM1 to it in a settings file that already
# has content of its own, sends bytes across, and stops the pair: nothing may
# be left behind, and no byte of the file but the new entry may change.
set -uo pipefail
BALANCA_INI=$1
source "$2/par_virtual.sh"
source "$2/nome_dev.sh"
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/par virtual ç.XXXXXX")
OCUPADO="" VIVA=""
trap 'remover_nome_dev; rm -f ${OCUPADO:+"$OCUPADO"} ${VIVA:+"$VIVA"}; parar_par_virtual; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

INI=$PASTA/balanca-virtual.INI
ORIGINAL=$'; the user\'s comment\r\n[CONFIG]\r\nPortaComunicacao=COM2\r\n\r\n[OUTRA]\r\nchave = valor com  espaços\r\n'
printf '%s' "$ORIGINAL" >"$INI"

iniciar_par_virtual "$PASTA/portas" || { echo "FALHA: the pair did not start"; exit 1; }
[ -c "$(readlink -f "$PASTA/portas/balanca")" ] || falhar "the tool's end is no device"
[ -c "$(readlink -f "$PASTA/portas/host")" ] || falhar "the host's end is no device"
PID=$PID_SOCAT
for ponta in balanca host; do
  acesso=$(stat -L -c '%G %a' "$PASTA/portas/$ponta")
  [ "$acesso" = "dialout 660" ] || falhar "the $ponta end is '$acesso', not group dialout mode 660"
done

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

# The /dev name: as root it is made, first among the paths, at the first
# free n (one taken before us stays as it is), and removed at the end.
HOST_REAL=$(readlink -f "$PASTA/portas/host")
if [ "$(id -u)" -eq 0 ]; then
  # Dangling names a killed run left are cleared first, as run.sh does.
  apagar_nomes_dev_abandonados
  OCUPADO=$(primeiro_nome_dev_livre)
  ln -s /dev/null "$OCUPADO"
  esperado=$(primeiro_nome_dev_livre)
  mostrar_caminhos_do_host "$PASTA/portas/host" >"$PASTA/caminhos"
  [ "$NOME_DEV" = "$esperado" ] || falhar "the /dev name is '$NOME_DEV', not the first free one, $esperado"
  [ "$(readlink "$esperado")" = "$HOST_REAL" ] || falhar "$esperado does not lead to the host's end"
  [ "$(head -n 1 "$PASTA/caminhos")" = "O host abre: $esperado" ] || falhar "not first: $(cat "$PASTA/caminhos")"
  grep -q 'build/balanca-host -- <seu programa>' "$PASTA/caminhos" || falhar "no launcher line: $(cat "$PASTA/caminhos")"
  remover_nome_dev
  [ -e "$esperado" ] || [ -L "$esperado" ] && falhar "$esperado is left"
  [ "$(readlink "$OCUPADO")" = /dev/null ] || falhar "the name taken before us was touched"
  rm -f "$OCUPADO" && OCUPADO=""
fi
# Hosts' lock files: a name whose host still runs is passed over; the lock
# of a host that is gone is removed, with a word, and its name taken.
if [ "$(id -u)" -eq 0 ]; then
  apagar_nomes_dev_abandonados
  VIVA=$(trava_de_host "$(primeiro_nome_dev_livre)")
  printf '%10d\n' "$$" >"$VIVA" # as Synapse writes it
  true & morto=$!
  wait "$morto"
  esperado=$(primeiro_nome_dev_livre)
  MORTA=$(trava_de_host "$esperado")
  [ ! -e "$MORTA" ] || falhar "$MORTA was there before the test"
  printf '%10d\n' "$morto" >"$MORTA"
  mostrar_caminhos_do_host "$PASTA/portas/host" >"$PASTA/caminhos"
  [ "$NOME_DEV" = "$esperado" ] || falhar "took '$NOME_DEV', not $esperado whose host is gone"
  [ -e "$MORTA" ] && falhar "the dead host's lock $MORTA is left"
  grep -qx "Trava abandonada removida: $MORTA (o processo $morto não existe mais)." "$PASTA/caminhos" ||
    falhar "the removal was not told: $(cat "$PASTA/caminhos")"
  [ "$(tr -d ' ' <"$VIVA")" = "$$" ] || falhar "the live host's lock $VIVA was touched"
  remover_nome_dev
  rm -f "$VIVA" "$MORTA" && VIVA=""
fi
# Without the rights (an ordinary user, no password-less sudo) nothing is
# made, and the command that makes it is shown.
if [ "$(id -u)" -eq 0 ]; then
  livre=$(primeiro_nome_dev_livre)
  # Our folder is closed to that user: it gets the device itself. The
  # clone may sit in a folder closed to it as well (root's home, mode 0700),
  # so the script's text reaches it on its standard input, not by its path.
  sem_direitos=$(setpriv --reuid=65534 --regid=65534 --clear-groups bash -s "$HOST_REAL" \
    < <(cat "$2/nome_dev.sh" && echo 'mostrar_caminhos_do_host "$1"') 2>&1)
  [[ $sem_direitos == *"sudo ln -s $HOST_REAL $livre"* ]] || falhar "no command to make the name: $sem_direitos"
  [ -e "$livre" ] || [ -L "$livre" ] && falhar "a user without rights made $livre"
fi

parar_par_virtual
kill -0 "$PID" 2>/dev/null && falhar "socat still runs"
[ -e "$PASTA/portas/balanca" ] || [ -L "$PASTA/portas/balanca" ] && falhar "the tool's link is left"
[ -e "$PASTA/portas/host" ] || [ -L "$PASTA/portas/host" ] && falhar "the host's link is left"

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
