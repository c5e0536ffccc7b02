#!/usr/bin/env bash
# Every small program answers --help and --version with status 0, on
# standard output and nothing on standard error; its help names the program
# and lists each of its exit statuses, and --version says the build's one.
set -uo pipefail
PASTA=$1   # where the programs were built
VERSAO=$2  # the project's version

FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
ERROS=$(mktemp)
trap 'rm -f "$ERROS"' EXIT

# program           the exit statuses its help must list
PROGRAMAS=(
  "balanca-ini      0 1 2"
  "balanca-consulta 0 1 2"
  "balanca-controle 0 1 2 3"
)

for linha in "${PROGRAMAS[@]}"; do
  read -r programa statuses <<<"$linha"
  for opcao in --help -h --version; do
    saida=$("$PASTA/$programa" "$opcao" 2>"$ERROS")
    status=$?
    [ "$status" -eq 0 ] || falhar "$programa $opcao ended with status $status"
    [ -s "$ERROS" ] && falhar "$programa $opcao wrote to standard error: $(cat "$ERROS")"
    if [ "$opcao" = --version ]; then
      [ "$saida" = "$programa $VERSAO" ] || falhar "$programa $opcao said: $saida"
      continue
    fi
    [[ $saida == "uso: $programa "* ]] || falhar "$programa $opcao gives no usage: $saida"
    [[ $saida == *"--version"* ]] || falhar "$programa $opcao does not name --version"
    # The statuses: everything from "Saída:" on.
    saidas=${saida#*Saída:}
    [ "$saidas" != "$saida" ] || { falhar "$programa $opcao lists no exit status"; continue; }
    for n in $statuses; do
      grep -Eq "(^|[ ;,])$n " <<<"$saidas" || falhar "$programa $opcao does not list status $n: $saidas"
    done
  done
done

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
