#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build/fuzz and runs each
# for FUZZ_SEGUNDOS seconds (15 by default) on a copy of its seed corpus, so
# that the repository stays as it is. A crash, a hang, a leak or a sanitizer
# report fails the run; the input that did it is kept in build/fuzz/achados/
# and belongs in a regular test afterwards. Without clang++ it does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

SEGUNDOS=${FUZZ_SEGUNDOS:-15}
PASTA=${FUZZ_PASTA:-build/fuzz} # another folder for a trial run

compilar_alvos() {
  CC=clang CXX=clang++ cmake -S fuzz -B "$PASTA" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$PASTA" -j "$(nproc)"
}

# Runs one target; prints its executions and fails when libFuzzer found
# something.
rodar_alvo() {
  local alvo=$1 corpus="$PASTA/corpus/$1" registro="$PASTA/$1.log"
  rm -rf "$corpus"
  mkdir -p "$corpus" "$PASTA/achados"
  cp fuzz/corpus/"$alvo"/* "$corpus"/
  if ! "$PASTA/fuzz_$alvo" -max_total_time="$SEGUNDOS" -timeout=5 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$PASTA/achados/$alvo-" "$corpus" >"$registro" 2>&1; then
    tail -n 60 "$registro"
    echo "fuzz_$alvo: failed (input kept in $PASTA/achados/)" >&2
    return 1
  fi
  local execucoes
  execucoes=$(sed -n 's/^stat::number_of_executed_units: *//p' "$registro")
  echo "fuzz_$alvo: ${execucoes:-?} executions in ${SEGUNDOS} s, no finding"
}

main() {
  if ! command -v clang++ >/dev/null; then
    echo "clang++ not found: fuzzing skipped"
    return 0
  fi
  compilar_alvos
  local falhas=0 alvo
  for alvo in regra_do_payload pedido leitor_ini editor_ini sessao_com_port; do
    rodar_alvo "$alvo" || falhas=$((falhas + 1))
  done
  [ "$falhas" -eq 0 ]
}

main "$@"
