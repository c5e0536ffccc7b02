#!/usr/bin/env bash
# What the benchmarks share: the project's scripts, a folder of the run's
# own with the tool and a virtual pair, and the start that builds and sets
# the clean-up. Sourced from the project's root.

source scripts/dependencias.sh
source scripts/par_virtual.sh
source scripts/tela_virtual.sh

# The tool runs from PASTA, a folder of its own, so the user's settings stay
# as they are and COM1 surely leads to the pair in PASTA/portas.
preparar_pasta_da_ferramenta() {
  local pasta=$1
  rm -rf "$pasta" && mkdir -p "$pasta"
  cp build/balanca-virtual "$pasta/"
  iniciar_par_virtual "$pasta/portas"
  build/balanca-ini "$pasta/balanca-virtual.INI" PORTAS COM1 "$pasta/portas/balanca"
}

# Installs what is missing and builds; whatever happens next, the tool and
# the pair end with the run.
iniciar_medicao() {
  instalar_dependencias
  compilar build >/dev/null
  trap 'encerrar_ferramenta; parar_par_virtual' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Writes the section NOME of the results file ARQUIVO from the standard
# input: between the lines "<!-- NOME -->" and "<!-- /NOME -->", in its
# place when the file has it, at the end otherwise, and the file begun when
# there is none. Every other line stays as it was, so that one bench never
# takes away another's figures. A file with the opening line and not the
# closing one is left alone: which lines were the section's is unknown.
gravar_secao() {
  local arquivo=$1 nome=$2 secao novo
  local inicio="<!-- $nome -->" fim="<!-- /$nome -->"
  secao=$(mktemp) novo=$(mktemp)
  cat >"$secao"
  [ -f "$arquivo" ] || printf '# Benchmark results\n' >"$arquivo"
  if grep -qxF "$inicio" "$arquivo" && ! grep -qxF "$fim" "$arquivo"; then
    echo "$arquivo tem \"$inicio\" sem \"$fim\"; nada foi gravado." >&2
    rm -f "$secao" "$novo"
    return 1
  fi
  # The section's text is read from its file, never passed as an awk
  # variable, whose backslashes awk would take as escapes.
  awk -v inicio="$inicio" -v fim="$fim" -v secao="$secao" '
    function escrever(  linha) {
      print inicio
      while ((getline linha < secao) > 0) print linha
      print fim
      feito = 1
    }
    $0 == inicio { dentro = 1; escrever(); next }
    dentro { if ($0 == fim) dentro = 0; next }
    { print }
    END { if (!feito) { print ""; escrever() } }' "$arquivo" >"$novo"
  cat "$novo" >"$arquivo"
  rm -f "$secao" "$novo"
}

# Each figure is the median of RODADAS runs in one sitting: a single run
# on a machine that others share can fall on a busy moment.
readonly RODADAS=${RODADAS:-3}

# Reads lines of figures, one line a run, and prints one line with the
# median of each column (of an even count, the lower of the middle two: a
# figure some run really gave).
mediana_por_coluna() {
  awk '{ for (k = 1; k <= NF; k++) v[k, NR] = $k; if (NF > n) n = NF }
    END {
      for (k = 1; k <= n; k++) {
        for (i = 1; i <= NR; i++) c[i] = v[k, i]
        for (i = 2; i <= NR; i++) for (j = i; j > 1 && c[j - 1] + 0 > c[j] + 0; j--) { t = c[j]; c[j] = c[j - 1]; c[j - 1] = t }
        printf "%s%s", (k > 1 ? " " : ""), c[int((NR + 1) / 2)]
      }
      print ""
    }'
}
