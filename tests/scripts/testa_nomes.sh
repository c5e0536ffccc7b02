#!/usr/bin/env bash
# The names run.sh takes for a scale: a bad one is refused whole, before
# anything is made, by run.sh itself; a good one gets its folder under
# balancas/ and nowhere else.
set -uo pipefail
RAIZ=$(realpath "$1")
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/nomes.XXXXXX")
trap 'rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

# run.sh from a copy of the programs' folder that holds nothing yet: what a
# refused name leaves would show up there, or beside it.
PROGRAMAS=$PASTA/raiz/build
mkdir -p "$PROGRAMAS"
RUINS=(
  $'abc\n../../../escapou' # a second line that climbs out
  $'abc\n'                 # a good first line
  '../escapou' 'a/b' 'a b' 'a*' '[a]' '-a' 'ção' "$(printf 'x%.0s' {1..33})"
)
for nome in "${RUINS[@]}"; do
  saida=$(BALANCA_PROGRAMAS=$PROGRAMAS timeout 30 "$RAIZ/run.sh" "$nome" 2>&1)
  estado=$?
  [ "$estado" -eq 2 ] || falhar "$(printf '%q' "$nome") ended with $estado: $saida"
  [[ $saida == "Nome de balança inválido: "* ]] || falhar "$(printf '%q' "$nome") was not refused by name: $saida"
  deixado=$(find "$PASTA/raiz" -mindepth 1 -not -path "$PROGRAMAS")
  [ -z "$deixado" ] || falhar "$(printf '%q' "$nome") left: $deixado"
  rm -rf "$PASTA/raiz" && mkdir -p "$PROGRAMAS"
done

# The good ones, at both ends of the length allowed.
source "$RAIZ/scripts/balancas.sh"
for nome in a caixa2 Z9 "$(printf 'x%.0s' {1..32})"; do
  escolher_balanca "$nome" "$PROGRAMAS" || falhar "refused '$nome'"
  [ "$PASTA_BALANCA" = "$PROGRAMAS/balancas/$nome" ] || falhar "'$nome' goes to $PASTA_BALANCA"
done

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
