#!/usr/bin/env bash
# balanca-ini as scripts use it: help, usage errors, and removing a key
# without touching any other byte.
set -uo pipefail
BALANCA_INI=$1

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/balanca ini ç.XXXXXX")
trap 'rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

# Help: on standard output, status 0, naming every form.
for pedido in --help -h; do
  ajuda=$("$BALANCA_INI" "$pedido" 2>/dev/null)
  status=$?
  [ "$status" -eq 0 ] || falhar "$pedido ended with status $status"
  [[ $ajuda == *"uso: balanca-ini ARQUIVO SECAO CHAVE [VALOR]"*"--remover ARQUIVO SECAO CHAVE"* ]] ||
    falhar "$pedido shows no usage: $ajuda"
done

# A wrong call: usage on standard error, status 2, nothing on standard output.
for argumentos in "" "a" "a b" "--remover a b" "--remover a b c d" "--ajuda a b c" "a b c d e"; do
  # shellcheck disable=SC2086
  saida=$("$BALANCA_INI" $argumentos 2>"$PASTA/erro")
  status=$?
  [ "$status" -eq 2 ] || falhar "'$argumentos' ended with status $status"
  [ -z "$saida" ] || falhar "'$argumentos' wrote to standard output: $saida"
  grep -q '^uso: ' "$PASTA/erro" || falhar "'$argumentos' gave no usage"
done

# Removing: only that line goes; a second removal, or one from a file that
# is not there, changes nothing and creates nothing.
INI=$PASTA/balanca-virtual.INI
printf '; mine\r\n[PORTAS]\r\nCOM2 = /dev/b\r\nCOM1=/dev/a\r\n\r\n[CONFIG]\r\nPortaComunicacao=COM1' >"$INI"
"$BALANCA_INI" --remover "$INI" portas com1 || falhar "removing failed"
esperado=$'; mine\r\n[PORTAS]\r\nCOM2 = /dev/b\r\n\r\n[CONFIG]\r\nPortaComunicacao=COM1'
[ "$(cat "$INI"; echo x)" = "${esperado}x" ] || falhar "removing changed more: $(cat -A "$INI")"
[ -z "$("$BALANCA_INI" "$INI" PORTAS COM1)" ] || falhar "the key is still read"
antes=$(stat -c %i:%Y "$INI")
"$BALANCA_INI" --remover "$INI" PORTAS COM1 || falhar "removing a missing key failed"
[ "$(stat -c %i:%Y "$INI")" = "$antes" ] || falhar "removing a missing key rewrote the file"
"$BALANCA_INI" --remover "$PASTA/nada.INI" PORTAS COM1 || falhar "removing from no file failed"
[ -e "$PASTA/nada.INI" ] && falhar "removing from no file created it"

# A file that cannot be written: status 1 and the reason, for both changes.
mkdir "$PASTA/pasta.INI"
falha_ao_gravar() {
  "$BALANCA_INI" "$@" 2>"$PASTA/erro"
  local status=$?
  [ "$status" -eq 1 ] || falhar "'$*' ended with status $status"
  grep -q 'balanca-ini: Não foi possível gravar' "$PASTA/erro" || falhar "no reason: $(cat "$PASTA/erro")"
}
falha_ao_gravar --remover "$PASTA/pasta.INI" PORTAS COM1
falha_ao_gravar "$PASTA/pasta.INI" PORTAS COM1 /dev/x

# Root and another user's link in a sticky folder anyone may write (as in
# /tmp): refused as the kernel's fs.protected_symlinks refuses it, so root's
# own file is neither replaced nor created; the user's own link there is
# followed. Only root can give a link to another user.
if [ "$(id -u)" -eq 0 ]; then
  COMPARTILHADA=$PASTA/compartilhada
  mkdir "$COMPARTILHADA" && chmod 1777 "$COMPARTILHADA"
  printf '[CONFIG]\nPortaComunicacao=COM1\n' >"$PASTA/de-root.INI"
  antes=$(stat -c %i "$PASTA/de-root.INI")
  ln -s "$PASTA/de-root.INI" "$COMPARTILHADA/alheio.INI"
  ln -s "$PASTA/criado.INI" "$COMPARTILHADA/pendente.INI"
  chown -h 65534:65534 "$COMPARTILHADA/alheio.INI" "$COMPARTILHADA/pendente.INI"
  for ligacao in alheio pendente; do
    "$BALANCA_INI" "$COMPARTILHADA/$ligacao.INI" CONFIG PortaComunicacao COM2 2>"$PASTA/erro"
    status=$?
    [ "$status" -eq 1 ] || falhar "root wrote through another user's link $ligacao (status $status)"
    grep -q 'balanca-ini: Não foi possível gravar.*owned by another user' "$PASTA/erro" ||
      falhar "no reason for the refused link $ligacao: $(cat "$PASTA/erro")"
  done
  [ "$(stat -c %i "$PASTA/de-root.INI")" = "$antes" ] || falhar "root's file was replaced"
  [ "$(cat "$PASTA/de-root.INI")" = $'[CONFIG]\nPortaComunicacao=COM1' ] ||
    falhar "root's file changed: $(cat "$PASTA/de-root.INI")"
  [ -e "$PASTA/criado.INI" ] && falhar "a dangling link made root create its target"
  [ -z "$("$BALANCA_INI" "$COMPARTILHADA/alheio.INI" CONFIG PortaComunicacao)" ] ||
    falhar "root read through another user's link"
  ln -s "$PASTA/de-root.INI" "$COMPARTILHADA/proprio.INI"
  "$BALANCA_INI" "$COMPARTILHADA/proprio.INI" CONFIG PortaComunicacao COM3 ||
    falhar "root's own link in the shared folder was refused"
  [ "$("$BALANCA_INI" "$PASTA/de-root.INI" CONFIG PortaComunicacao)" = COM3 ] ||
    falhar "root's own link was not written through"
fi

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
