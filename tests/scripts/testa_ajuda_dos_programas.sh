#!/usr/bin/env bash
# Every program answers --help, -h and --version with status 0, on standard
# output and nothing on standard error; its help names the program, lists
# each of its exit statuses and keeps within 80 columns, and --version says
# the build's one. An unknown option is refused with status 2, naming it,
# and the usage.
set -uo pipefail
PASTA=$1   # where the programs were built
VERSAO=$2  # the project's version

FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
ERROS=$(mktemp)
trap 'rm -f "$ERROS"' EXIT

# program           the exit statuses its help must list
PROGRAMAS=(
  "balanca-virtual  0 1 2"
  "balanca-host     0 2 126 127"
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
    # A line that names a file of this build is as long as the build's path.
    largas=$(printf '%s\n' "$saida" | grep -vF "$PASTA" | /usr/bin/python3 -c 'import sys; print(*[l for l in sys.stdin.read().splitlines() if len(l) > 80], sep="\n")')
    [ -z "$largas" ] || falhar "$programa $opcao has lines over 80 columns: $largas"
    # The statuses: everything from "Saída:" on.
    saidas=${saida#*Saída:}
    [ "$saidas" != "$saida" ] || { falhar "$programa $opcao lists no exit status"; continue; }
    for n in $statuses; do
      grep -Eq "(^|[ ;,])$n " <<<"$saidas" || falhar "$programa $opcao does not list status $n: $saidas"
    done
  done
  saida=$("$PASTA/$programa" --opcao-que-nao-existe 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || falhar "$programa --opcao-que-nao-existe ended with status $status"
  [[ $saida == *"opção desconhecida: --opcao-que-nao-existe"* && $saida == *"uso: $programa "* ]] ||
    falhar "$programa --opcao-que-nao-existe said: $saida"
done

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
