#!/usr/bin/env bash
# The build run.sh makes needs none of the test packages: with GoogleTest
# out of reach (as on a machine where only run.sh installed packages), the
# configure succeeds, offers the programs run.sh builds, and no test; asked
# for the tests (as test.sh does), it stops and says what is missing.
set -uo pipefail
RAIZ=$(realpath "$1")
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/sem testes.XXXXXX")
trap 'rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

if ! cmake -S "$RAIZ" -B "$PASTA/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$PASTA/saida" 2>&1; then
  falhar "the configure without GoogleTest failed: $(tail -20 "$PASTA/saida")"
else
  alvos=$(cmake --build "$PASTA/build" --target help)
  for alvo in balanca-virtual balanca-ini balanca-consulta balanca-host balanca-controle; do
    grep -q "\.\.\. $alvo\$" <<<"$alvos" || falhar "no target $alvo"
  done
  grep -q '\.\.\. testes_' <<<"$alvos" && falhar "tests are offered without GoogleTest"
fi

if cmake -S "$RAIZ" -B "$PASTA/pedidos" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DBALANCA_TESTES=ON \
  >"$PASTA/saida" 2>&1; then
  falhar "asked for the tests without GoogleTest, the configure succeeded"
fi
grep -q GTest "$PASTA/saida" || falhar "the failure does not name GTest: $(tail -5 "$PASTA/saida")"

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
