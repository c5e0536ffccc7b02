#!/usr/bin/env bash
# run.sh with a display, ended as a user ends it: a Ctrl+C (SIGINT to its
# process group) ends everything it started within a bound, even when a
# process it waits for never ends by itself (stopped); and a run killed
# together with its watcher leaves nothing that keeps its name: the next
# start ends what was left and takes the name back. So does a run killed
# alone in its first moments, before it has written down what it started.
set -uo pipefail
PROGRAMAS=$(realpath "$1")
RAIZ=$(realpath "$2")
for programa in socat flock fuser; do
  command -v "$programa" >/dev/null || { echo "$programa is missing"; exit 77; }
done
env --default-signal=INT true 2>/dev/null || { echo "env --default-signal is missing"; exit 77; }

export BALANCA_PROGRAMAS=$PROGRAMAS
# A display as far as run.sh can tell; the window itself is drawn offscreen.
export DISPLAY=:fora-da-tela QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/encerramento.XXXXXX")
export XDG_RUNTIME_DIR
chmod 0700 "$XDG_RUNTIME_DIR"
SAIDAS=$XDG_RUNTIME_DIR/saidas
mkdir -p "$SAIDAS"

source "$RAIZ/scripts/par_virtual.sh"
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
NOMES=()

encerrar() {
  local nome pid
  for nome in "${NOMES[@]}"; do
    # Whatever a failed case left, stopped or not: what still holds the lock.
    for pid in $(fuser "$(trava_de "$nome")" 2>/dev/null); do
      echo "FALHA: $nome still held by pid $pid ($(ps -o args= -p "$pid")) at the end"
      kill -CONT "$pid" 2>/dev/null
      kill -KILL "$pid" 2>/dev/null
    done
    rm -rf "${PROGRAMAS:?}/balancas/$nome"
  done
  rmdir "$PROGRAMAS/balancas" 2>/dev/null
  rm -rf "$XDG_RUNTIME_DIR"
}
trap encerrar EXIT

pasta_de() { echo "$PROGRAMAS/balancas/$1"; }
trava_de() { echo "$(pasta_de "$1")/.balanca.trava"; }
pid_de() { grep -o "$2 pid [0-9]*" "$(trava_de "$1")" 2>/dev/null | head -n 1 | cut -d' ' -f3; }
vivo() { ! processo_terminou "$1"; }

# Whether the lock file of NOME names RUN and its tool.
tem_ferramenta() {
  grep -qs "^run.sh pid $RUN,.*ferramenta pid [0-9]" "$(trava_de "$1")"
}

# Starts run.sh NOME as a terminal starts a command: in a process group of
# its own, SIGINT and SIGQUIT not ignored. Waits until the tool runs. Sets
# RUN, and TOOL, SOCAT, VIGIA (run.sh's child that is neither).
iniciar() {
  local nome=$1
  [[ " ${NOMES[*]} " == *" $nome "* ]] || NOMES+=("$nome")
  setsid env --default-signal=INT,QUIT "$RAIZ/run.sh" "$nome" >"$SAIDAS/$nome" 2>&1 &
  RUN=$!
  esperar_ate 60 eval 'tem_ferramenta "$nome" || processo_terminou "$RUN"'
  if ! tem_ferramenta "$nome"; then
    falhar "run.sh $nome did not start its tool: $(cat "$SAIDAS/$nome")"
    return 1
  fi
  TOOL=$(pid_de "$nome" ferramenta) SOCAT=$(pid_de "$nome" socat)
  esperar_ate 30 grep -q "início" "$(pasta_de "$nome")/balanca-virtual.log" ||
    falhar "the tool of $nome logged no start"
  VIGIA=$(ps -o pid= --ppid "$RUN" | tr -d ' ' | grep -vx -e "$TOOL" -e "$SOCAT" | head -n 1)
}

# Everything NOME's run started is gone: processes, links, lock.
tudo_encerrado() {
  local nome=$1 pid
  shift
  for pid in "$@"; do
    vivo "$pid" && falhar "$nome: pid $pid ($(ps -o args= -p "$pid")) outlived the end: $(cat "$SAIDAS/$nome")"
  done
  for ponta in balanca host; do
    [ -L "$(pasta_de "$nome")/portas/$ponta" ] && falhar "$nome: the link $ponta is left"
  done
  flock -n "$(trava_de "$nome")" true || falhar "$nome: the name is still locked"
}

# Ctrl+C, with one of the processes the clean-up waits for stopped
# beforehand, so that it would never end by itself.
CASOS=(nada nada nada vigia socat)
for caso in "${CASOS[@]}"; do
  nome=fim${caso}$$${#NOMES[@]}
  iniciar "$nome" || continue
  case $caso in
    vigia) kill -STOP "$VIGIA" ;;
    socat) kill -STOP "$SOCAT" ;;
  esac
  kill -INT -- "-$RUN"
  if ! esperar_ate 60 processo_terminou "$RUN"; then
    falhar "Ctrl+C ($caso stopped): run.sh still runs after 60 s: $(cat "$SAIDAS/$nome")"
    continue
  fi
  esperar_ate 30 eval '! vivo "$TOOL" && ! vivo "$SOCAT" && ! vivo "$VIGIA"'
  tudo_encerrado "$nome" "$TOOL" "$SOCAT" "$VIGIA"
done

# run.sh and its watcher killed together: the next start of the name ends
# the old tool and pair, says so, and runs on its own pair.
nome=mortos$$
if iniciar "$nome"; then
  antigos=("$TOOL" "$SOCAT" "$VIGIA")
  nome_dev_antigo=$(sed -n 's|^O host abre: \(/dev/ttyV[0-9]*\)$|\1|p' "$SAIDAS/$nome")
  alvo_antigo=$([ -z "$nome_dev_antigo" ] || readlink "$nome_dev_antigo")
  kill -KILL "$RUN" "$VIGIA"
  wait "$RUN" 2>/dev/null
  iniciar "$nome"
  grep -q "foi encerrada sem encerrar o que iniciou" "$SAIDAS/$nome" ||
    falhar "the second start did not take the name back: $(cat "$SAIDAS/$nome")"
  for pid in "${antigos[@]::2}"; do
    vivo "$pid" && falhar "pid $pid of the killed run still runs"
  done
  [ "$SOCAT" != "${antigos[1]}" ] && vivo "$SOCAT" || falhar "the second start runs no pair of its own"
  # The old /dev name goes with the old pair, whether or not the new one
  # took the same name again. The names are the machine's: another test's
  # run may take the freed name at once, so what must be gone is the name
  # leading to the old pair.
  if [ -n "$nome_dev_antigo" ]; then
    nome_dev_novo=$(sed -n 's|^O host abre: \(/dev/ttyV[0-9]*\)$|\1|p' "$SAIDAS/$nome")
    [ "$nome_dev_antigo" = "$nome_dev_novo" ] ||
      [ "$(readlink "$nome_dev_antigo" 2>/dev/null)" != "$alvo_antigo" ] ||
      falhar "the killed run's $nome_dev_antigo -> $alvo_antigo is left"
  fi
  kill -INT -- "-$RUN"
  esperar_ate 60 processo_terminou "$RUN" || falhar "the second run did not end"
  esperar_ate 30 eval '! vivo "$TOOL" && ! vivo "$SOCAT" && ! vivo "$VIGIA"'
  tudo_encerrado "$nome" "$TOOL" "$SOCAT" "$VIGIA"
fi

# run.sh alone killed at moments of its first 0.15 s, wherever each falls
# (the pair up and the tool not yet written down, the tool started...): the
# next start of the name runs, and nothing of the killed run is left.
for atraso in 0.01 0.03 0.05 0.07 0.09 0.12 0.15; do
  nome=cedo$$
  [[ " ${NOMES[*]} " == *" $nome "* ]] || NOMES+=("$nome")
  setsid env --default-signal=INT,QUIT "$RAIZ/run.sh" "$nome" >"$SAIDAS/$nome" 2>&1 &
  RUN=$!
  sleep "$atraso"
  kill -KILL "$RUN" 2>/dev/null # it may have ended already, refused
  wait "$RUN" 2>/dev/null
  deixados=$(fuser "$(trava_de "$nome")" 2>/dev/null)
  iniciar "$nome" || continue
  for pid in $deixados; do
    vivo "$pid" && falhar "killed at $atraso s: pid $pid ($(ps -o args= -p "$pid")) of the killed run still runs"
  done
  kill -INT -- "-$RUN"
  esperar_ate 60 processo_terminou "$RUN" || falhar "killed at $atraso s: the next run did not end"
  esperar_ate 30 eval '! vivo "$TOOL" && ! vivo "$SOCAT" && ! vivo "$VIGIA"'
  tudo_encerrado "$nome" "$TOOL" "$SOCAT" "$VIGIA"
done

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
