#!/usr/bin/env bash
# The benches' results file as each bench writes it (gravar_secao of
# bench/comum.sh): one bench's section is replaced where it stands, and
# every other line of the file, other benches' sections included, stays
# byte for byte, whatever order the benches run in.
set -uo pipefail
cd "$1" || exit 1
source bench/comum.sh
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/resultados ç.XXXXXX")
trap 'rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
ARQUIVO=$PASTA/RESULTS.md

# Texts an awk variable or sed would change: backslashes, &, %, slashes.
readonly DIFICIL='| a\tb \\ & %d /x/ $HOME | 1,5 ms (x1.2) |'

secao() { printf '## %s\n\n%s\n' "$1" "$2"; }
entre() { printf '<!-- %s -->\n%s\n<!-- /%s -->\n' "$1" "$2" "$1"; }

# Each case: the file before (or "-" for none), the section written, its
# text, and the file expected after.
ANTES_TRES=$(printf '# Benchmark results\n\n%s\n\ntexto solto\n\n%s\n\n%s\n' \
  "$(entre medir "$(secao medir velho)")" "$(entre host "$(secao host velho)")" \
  "$(entre latencia "$(secao latencia velho)")")
DEPOIS_HOST=$(printf '# Benchmark results\n\n%s\n\ntexto solto\n\n%s\n\n%s\n' \
  "$(entre medir "$(secao medir velho)")" "$(entre host "$(secao host "$DIFICIL")")" \
  "$(entre latencia "$(secao latencia velho)")")
DEPOIS_NOVA=$(printf '%s\n\n%s\n' "$ANTES_TRES" "$(entre cenarios "$(secao cenarios novo)")")
NOMES=(host cenarios medir medir)
TEXTOS=("$DIFICIL" novo velho novo)
ANTES=("$ANTES_TRES" "$ANTES_TRES" "$ANTES_TRES" -)
ESPERADOS=("$DEPOIS_HOST" "$DEPOIS_NOVA" "$ANTES_TRES"
  "$(printf '# Benchmark results\n\n%s\n' "$(entre medir "$(secao medir novo)")")")
for i in "${!NOMES[@]}"; do
  nome=${NOMES[i]} antes=${ANTES[i]}
  rm -f "$ARQUIVO"
  [ "$antes" = - ] || printf '%s\n' "$antes" >"$ARQUIVO"
  secao "$nome" "${TEXTOS[i]}" | gravar_secao "$ARQUIVO" "$nome" || falhar "$nome: status $?"
  printf '%s\n' "${ESPERADOS[i]}" >"$PASTA/esperado"
  cmp -s "$PASTA/esperado" "$ARQUIVO" ||
    falhar "case $i ($nome): $(diff "$PASTA/esperado" "$ARQUIVO")"
done

# The benches one after another, in any order, then the first again: every
# section is there, each with its last text.
rm -f "$ARQUIVO"
for nome in host cenarios latencia medir host; do
  secao "$nome" "$nome de $SECONDS.$RANDOM" | gravar_secao "$ARQUIVO" "$nome"
done
for nome in medir host cenarios latencia; do
  [ "$(grep -cxF "<!-- $nome -->" "$ARQUIVO")" = 1 ] || falhar "section $nome is not there once: $(cat "$ARQUIVO")"
done
[ "$(grep -c '^## host$' "$ARQUIVO")" = 1 ] || falhar "the host section was written twice: $(cat "$ARQUIVO")"

# An opening line with no closing one: which lines were the section's is
# unknown, so nothing is written and the bench is told.
printf '# Benchmark results\n\n<!-- host -->\n## host\n\nfigures\n' >"$ARQUIVO"
cp "$ARQUIVO" "$PASTA/antes"
if secao host novo | gravar_secao "$ARQUIVO" host 2>"$PASTA/erro"; then
  falhar "a section with no end was written over"
fi
cmp -s "$PASTA/antes" "$ARQUIVO" || falhar "a file with a section with no end changed: $(diff "$PASTA/antes" "$ARQUIVO")"
grep -q 'sem "<!-- /host -->"' "$PASTA/erro" || falhar "no reason given: $(cat "$PASTA/erro")"

# The committed results file has each bench's section once, opened and closed.
for nome in medir host cenarios latencia; do
  [ "$(grep -cxF "<!-- $nome -->" bench/RESULTS.md)" = 1 ] && [ "$(grep -cxF "<!-- /$nome -->" bench/RESULTS.md)" = 1 ] ||
    falhar "bench/RESULTS.md lacks a whole section $nome"
done

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
