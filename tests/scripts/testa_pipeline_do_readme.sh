#!/bin/bash
# The README's pipeline, taken from README.md by its marker and run as
# written against this build's programs: it must pass, leave no folder
# behind, fail within seconds saying why when something is broken (no
# socat, a socat that dies, a tool not built, no temporary folder, a port
# that cannot open), and clean up when TERM or INT comes halfway. The pipeline runs in both reply
# modes: a frame a command sends must never pass for the reply to the
# probe's next request, however late the pair hands it over.
# Usage: testa_pipeline_do_readme.sh BUILD_DIR SOURCE_DIR [TIMES]
# TIMES: how often the pipeline runs in each mode (1; more to hunt a race).
set -u
BUILD=$1
FONTE=$2
VEZES=${3:-1}
command -v socat >/dev/null || { echo "SKIP: socat is missing"; exit 77; }

TMP_TESTE=$(mktemp -d)
trap 'rm -rf "$TMP_TESTE"' EXIT
falha() { echo "FALHA: $*" >&2; exit 1; }

# The block after the marker, from its opening fence to its closing one.
awk '/<!-- pipeline do README:/ { achou = 1; next }
     achou && /^```sh$/ { dentro = 1; next }
     dentro && /^```$/ { exit }
     dentro { print }' "$FONTE/README.md" >"$TMP_TESTE/pipeline.sh"
grep -q 'aguardar' "$TMP_TESTE/pipeline.sh" || falha "no pipeline found after the marker in README.md"

# The locale a run gets, as "NAME=value" words for env (none: no locale at
# all, as a CI runner or a container may start with): the block must give
# the same bytes under every one.
LOCALE=(LC_ALL=pt_BR.UTF-8)

# Each run gets its own TMPDIR: what mktemp made there must be gone after.
rodar() { # NAME SCRIPT TIMEOUT_SIGNAL TIMEOUT
  local pasta="$TMP_TESTE/tmp-$1"
  mkdir -p "$pasta"
  local inicio=$SECONDS
  (cd "$FONTE" && env -u DISPLAY -u WAYLAND_DISPLAY -u LC_ALL -u LC_NUMERIC -u LANG -u LANGUAGE \
     B="$BUILD" TMPDIR="$pasta" "${LOCALE[@]}" \
     timeout -s "$3" "$4" sh "$2" >"$TMP_TESTE/$1.out" 2>"$TMP_TESTE/$1.err")
  STATUS=$?
  DURACAO=$((SECONDS - inicio))
  # Nothing left: no folder, and no process still holding it.
  for _ in $(seq 50); do
    [ -z "$(ls -A "$pasta")" ] && ! pgrep -f "$pasta" >/dev/null && break
    sleep 0.1
  done
  [ -z "$(ls -A "$pasta")" ] || falha "$1 left behind: $(ls -A "$pasta")"
  ! pgrep -af "$pasta" || falha "$1 left processes running"
}

# A socat that is slow to be scheduled, as on a loaded machine: at the
# lowest priority, on one CPU with two busy loops. It hands the frame
# `sobrepeso` sends to the probe's end late, after the probe's purge, unless
# the command waits for it to leave.
mkdir "$TMP_TESTE/lenta"
CPU=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
printf '#!/bin/sh\nexec taskset -c %s nice -n 19 %s "$@"\n' "$CPU" "$(command -v socat)" \
  >"$TMP_TESTE/lenta/socat"
chmod +x "$TMP_TESTE/lenta/socat"
OCUPADA=''
ocupar_cpu() {
  for _ in 1 2; do taskset -c "$CPU" sh -c 'while :; do :; done' & OCUPADA="$OCUPADA $!"; done
}
soltar_cpu() { for P in $OCUPADA; do kill "$P"; done; OCUPADA=''; }
trap 'soltar_cpu; rm -rf "$TMP_TESTE"' EXIT

# Every request answered by the time estado asks: a probe that took the
# frame `sobrepeso` sent for its reply would be gone before its own came.
sed 's|--sem-janela|--sem-janela --resposta-imediata|' "$TMP_TESTE/pipeline.sh" >"$TMP_TESTE/imediata.sh"
! cmp -s "$TMP_TESTE/pipeline.sh" "$TMP_TESTE/imediata.sh" || falha "the tool's line was not found to change"
for vez in $(seq "$VEZES"); do
  for modo in pipeline imediata; do
    for par in normal lenta; do
      nome="bom-$modo-$par"
      if [ "$par" = lenta ]; then ocupar_cpu; CAMINHO="$TMP_TESTE/lenta:$PATH"; else CAMINHO=$PATH; fi
      PATH=$CAMINHO rodar "$nome" "$TMP_TESTE/$modo.sh" TERM 120
      soltar_cpu
      [ "$STATUS" = 0 ] || falha "$modo, socat $par, run $vez: ended with $STATUS: $(cat "$TMP_TESTE/$nome.err")"
      grep -q '^pedidos_respondidos=3$' "$TMP_TESTE/$nome.out" ||
        falha "$modo, socat $par, run $vez: estado: $(cat "$TMP_TESTE/$nome.out")"
    done
  done
done

# The same block on a machine of another language, or of none: the host
# reads the same bytes, and the block passes as written.
for locale in LANG=en_US.UTF-8 LANG=C ""; do
  read -ra LOCALE <<<"$locale"
  for modo in pipeline imediata; do
    nome="locale-$modo-${locale:-nenhum}"
    rodar "$nome" "$TMP_TESTE/$modo.sh" TERM 120
    [ "$STATUS" = 0 ] || falha "$modo under ${locale:-no locale}: ended with $STATUS: $(cat "$TMP_TESTE/$nome.err")"
    grep -q '^pedidos_respondidos=3$' "$TMP_TESTE/$nome.out" ||
      falha "$modo under ${locale:-no locale}: estado: $(cat "$TMP_TESTE/$nome.out")"
    grep -qF '"bytes":"02 30 37 33 31 38 03","payload":"07318"' "$TMP_TESTE/$nome.out" ||
      falha "$modo under ${locale:-no locale}: the first request read: $(head -n 1 "$TMP_TESTE/$nome.out")"
  done
done
LOCALE=(LC_ALL=pt_BR.UTF-8)

# Broken set-ups, each under `timeout 5` as a CI job would run it: it must
# end by itself, not by the timeout, within LIMIT ms, and say why.
quebrado() { # NAME LIMIT_MS REASON [VAR=VALUE...] -- the pipeline's script
  local nome=$1 limite=$2 motivo=$3 inicio fim
  shift 3
  local ambiente=()
  while [ "$1" != -- ]; do ambiente+=("$1"); shift; done
  shift
  inicio=$(date +%s%N)
  (cd "$FONTE" && env -u DISPLAY -u WAYLAND_DISPLAY B="$BUILD" LC_ALL=pt_BR.UTF-8 "${ambiente[@]}" \
     timeout -s TERM 5 sh "$1" >"$TMP_TESTE/$nome.out" 2>"$TMP_TESTE/$nome.err")
  STATUS=$?
  fim=$(date +%s%N)
  local ms=$(((fim - inicio) / 1000000))
  [ "$STATUS" != 0 ] && [ "$STATUS" != 124 ] ||
    falha "$nome: ended with $STATUS (124: only the timeout ended it): $(cat "$TMP_TESTE/$nome.err")"
  [ "$ms" -le "$limite" ] || falha "$nome: took $ms ms, more than $limite"
  grep -qF "$motivo" "$TMP_TESTE/$nome.err" || falha "$nome: no \"$motivo\" in: $(cat "$TMP_TESTE/$nome.err")"
}

# A port that cannot open: the 2 s aguardar gives it, and the port's error.
sed 's|PORTAS COM1 "$T/balanca"|PORTAS COM1 "$T/nada"|' "$TMP_TESTE/pipeline.sh" >"$TMP_TESTE/ruim.sh"
! cmp -s "$TMP_TESTE/pipeline.sh" "$TMP_TESTE/ruim.sh" || falha "the port line was not found to change"
mkdir -p "$TMP_TESTE/tmp-ruim"
quebrado ruim 3500 'a balança não ficou pronta' TMPDIR="$TMP_TESTE/tmp-ruim" -- "$TMP_TESTE/ruim.sh"
for trecho in '/nada' 'Ocorreu o seguinte erro'; do
  grep -qF "$trecho" "$TMP_TESTE/ruim.err" || falha "no \"$trecho\" in: $(cat "$TMP_TESTE/ruim.err")"
done
[ -z "$(ls -A "$TMP_TESTE/tmp-ruim")" ] || falha "a port that cannot open left: $(ls -A "$TMP_TESTE/tmp-ruim")"

# No socat on PATH: a PATH of everything here but socat.
mkdir "$TMP_TESTE/sem-socat"
for programa in /usr/bin/* /bin/*; do
  [ "$(basename "$programa")" = socat ] || ln -sf "$programa" "$TMP_TESTE/sem-socat/" 2>/dev/null
done
quebrado sem-socat 2000 'socat não está no PATH' PATH="$TMP_TESTE/sem-socat" -- "$TMP_TESTE/pipeline.sh"
# A socat that ends before it makes the pair.
mkdir "$TMP_TESTE/socat-morto"
printf '#!/bin/sh\necho "socat: E morto de propósito" >&2\nexit 1\n' >"$TMP_TESTE/socat-morto/socat"
chmod +x "$TMP_TESTE/socat-morto/socat"
quebrado socat-morto 2000 'morto de propósito' PATH="$TMP_TESTE/socat-morto:$PATH" -- "$TMP_TESTE/pipeline.sh"
# A tool that was never built.
mkdir "$TMP_TESTE/sem-balanca"
for programa in balanca-controle balanca-consulta balanca-ini; do
  ln -s "$BUILD/$programa" "$TMP_TESTE/sem-balanca/"
done
quebrado sem-balanca 2000 "falta $TMP_TESTE/sem-balanca/balanca-virtual" B="$TMP_TESTE/sem-balanca" -- \
  "$TMP_TESTE/pipeline.sh"
# A temporary folder that cannot be written in (a file in its place).
quebrado sem-tmp 2000 'não foi possível criar uma pasta em /etc/passwd' TMPDIR=/etc/passwd -- \
  "$TMP_TESTE/pipeline.sh"

# TERM (what timeout sends) and INT (Ctrl+C) halfway: while it waits for a
# scale that will not come (within the 2 s aguardar gives it).
for sinal in TERM INT; do
  rodar "sinal-$sinal" "$TMP_TESTE/ruim.sh" "$sinal" 1
  [ "$STATUS" != 0 ] || falha "$sinal halfway ended with 0"
  [ "$DURACAO" -le 15 ] || falha "$sinal halfway took $DURACAO s"
done
echo "ok: the pipeline passed $VEZES times in each reply mode, with socat as it runs and with socat slow, and under en_US.UTF-8, C and no locale"
