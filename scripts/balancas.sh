#!/usr/bin/env bash
# Several scales from one clone. Each NAME gets a folder of its own,
# build/balancas/NAME, with its virtual pair, settings file and traffic log;
# the one executable reaches it through --ini and shows the name after its
# caption (--nome). Without a NAME it is the single scale of old, with its old
# paths. Sourced by run.sh.
#
# A scale is taken by a lock (flock) on a file in its folder, held by run.sh
# and inherited by everything it starts, its watcher included: the kernel
# lets it go when the last of them ends, however it ended, so a new start of
# the name finds nothing of the old run left. What the file says (who holds
# it) serves the message, and to tell a run still alive from what a run
# killed with its watcher left behind. Everything run.sh starts carries, in
# its environment, a mark of the run that started it: what a run killed
# before it could write down what it had started (in its first moments) is
# known by that mark.
#
# Needs par_virtual.sh, tela_virtual.sh and nome_dev.sh.

NOME_BALANCA="" PASTA_BALANCA="" INI="" PORTAS="" REGISTRO="" TRAVA=""
OPCOES_BALANCA=() PID_VIGIA=""
TRAVA_FD="" VIGIA_FD="" RESTOS=""

# The whole name, in one piece: a line-by-line check (grep) would let
# "abc<newline>../x" through on its first line. The letters are spelled
# out, since a range such as a-z may take accented letters in some locales.
readonly LETRAS_DE_NOME=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789
nome_de_balanca_valido() {
  [ "${#1}" -ge 1 ] && [ "${#1}" -le 32 ] && [[ $1 != *[!$LETRAS_DE_NOME]* ]]
}

# Sets the paths of the scale NOME under BUILD; an empty NOME is the
# default scale. Fails, saying why, for a name that is not 1 to 32 letters
# and digits.
escolher_balanca() {
  local nome=$1 build=$2
  if [ -n "$nome" ] && ! nome_de_balanca_valido "$nome"; then
    echo "Nome de balança inválido: \"$nome\" (de 1 a 32 letras e dígitos, sem acentos)." >&2
    return 2
  fi
  NOME_BALANCA=$nome
  if [ -z "$nome" ]; then
    PASTA_BALANCA=$build
    INI=$build/balanca-virtual.INI
    OPCOES_BALANCA=()
  else
    PASTA_BALANCA=$build/balancas/$nome
    INI=$PASTA_BALANCA/balanca-virtual.INI
    OPCOES_BALANCA=(--ini "$INI" --nome "$nome")
  fi
  PORTAS=$PASTA_BALANCA/portas
  REGISTRO=$PASTA_BALANCA/balanca-virtual.log
  TRAVA=$PASTA_BALANCA/.balanca.trava
}

descricao_da_balanca() {
  if [ -n "$NOME_BALANCA" ]; then echo "\"$NOME_BALANCA\""; else echo "padrão"; fi
}

# Takes the scale's lock, or fails naming the run that holds it; nothing of
# a live run is touched. When the run that holds it is gone, killed at any
# moment, what it left (the tool, the pair, the virtual display, its
# watcher) is ended and the name taken back. A holder that is neither
# is given a few seconds: a shell of the dead run's own, about to end, or a
# run that has just taken the lock and is writing its name. Run it before
# anything else is started.
reservar_balanca() {
  mkdir -p "$PASTA_BALANCA"
  travar_balanca -n && return 0
  if execucao_viva || ! esperar_ate 3 restos_de_execucao_morta; then
    recusar_balanca
    return 1
  fi
  [ -z "$RESTOS" ] || echo "A execução anterior da balança $(descricao_da_balanca) foi encerrada sem encerrar o que iniciou; encerrando o que ficou (pid $(echo $RESTOS))."
  encerrar_restos
  travar_balanca -w 10 && return 0
  recusar_balanca
  return 1
}

# Opens the lock file and takes the lock with flock's OPCOES (-n, -w S).
travar_balanca() {
  # Read and write, so that a refused start does not empty the file.
  exec {TRAVA_FD}<>"$TRAVA"
  if ! flock "$@" "$TRAVA_FD"; then
    exec {TRAVA_FD}>&-
    return 1
  fi
  printf 'run.sh pid %s, desde %s; o host abre %s' "$$" "$(date '+%F %T')" "$PORTAS/host" >"$TRAVA"
  export BALANCA_EXECUCAO
  BALANCA_EXECUCAO=$(marca_da_execucao "$$")
}

# The mark of the run.sh RUN of this scale, which all it starts inherits.
marca_da_execucao() { echo "run.sh pid $1 de $TRAVA"; }

# Whether PID was started by the run that the lock file names. Only what was
# started with the mark carries it in /proc (a shell that forked off run.sh
# does not); a process of another user cannot be read and does not.
marcado_pela_execucao() {
  local pid=$1 run=$2
  [ -n "$run" ] && tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null |
    grep -qxF "BALANCA_EXECUCAO=$(marca_da_execucao "$run")"
}

# Whether the run.sh the lock file names holds it: that run is alive.
execucao_viva() {
  local run
  run=$(pid_na_trava run.sh)
  [ -n "$run" ] && [[ " $(echo $(donos_da_trava)) " == *" $run "* ]]
}

recusar_balanca() {
  local run
  run=$(pid_na_trava run.sh)
  # A run.sh gone for good is no use to kill: what holds the name is.
  execucao_viva || run=$(echo $(donos_da_trava))
  echo "A balança $(descricao_da_balanca) já está em execução ($(cat "$TRAVA" 2>/dev/null))." >&2
  echo "Nada foi mudado nela. Encerre-a (Ctrl+C no terminal dela${run:+, ou: kill $run}) ou escolha outro nome: ./run.sh OUTRO" >&2
}

# The pid the lock file gives for PAPEL (run.sh, vigia, ferramenta, socat,
# xvfb-run), if any.
pid_na_trava() {
  grep -o "$1 pid [0-9]*" "$TRAVA" 2>/dev/null | head -n 1 | cut -d' ' -f3
}

# The processes that hold the lock file open.
donos_da_trava() {
  fuser "$TRAVA" 2>/dev/null
}

# Succeeds, setting RESTOS (empty when the holders have ended meanwhile),
# when every holder of the lock is the tool, the pair or the virtual display
# the lock file names, or anything else the run it names started: that
# run.sh is gone. Any other holder, run.sh itself among them, means a run
# that may be alive.
restos_de_execucao_morta() {
  local donos dono restos=() run ferramenta socat xvfb
  command -v fuser >/dev/null || return 1
  donos=$(donos_da_trava)
  run=$(pid_na_trava run.sh)
  ferramenta=$(pid_na_trava ferramenta) socat=$(pid_na_trava socat) xvfb=$(pid_na_trava xvfb-run)
  for dono in $donos; do
    [ "$dono" != "$run" ] || return 1
    case " $ferramenta $socat $xvfb " in
      *" $dono "*) ;;
      *) marcado_pela_execucao "$dono" "$run" || return 1 ;;
    esac
    restos+=("$dono")
  done
  RESTOS=${restos[*]}
}

# The tool among RESTOS: the one the lock file names, or, when the run died
# before writing it, the one that runs the tool's program.
ferramenta_nos_restos() {
  local pid
  for pid in $RESTOS; do
    [ "$pid" = "$(pid_na_trava ferramenta)" ] || [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = balanca-virtual ] &&
      echo "$pid"
  done
}

# Ends what restos_de_execucao_morta found, the tool first, as the watcher
# would have.
encerrar_restos() {
  local pid
  for pid in $(ferramenta_nos_restos); do encerrar_processo "$pid" 20; done
  for pid in $RESTOS; do encerrar_processo "$pid" 10; done
  remover_nome_dev_da_trava
}

# The /dev name the dead run made, while it still leads where that run led
# it: nothing else took it meanwhile, since its pair ran until just now.
remover_nome_dev_da_trava() {
  local nome alvo
  read -r nome alvo < <(sed -n 's/.*; nome \(\/dev\/ttyV[0-9]*\) -> \(\/dev\/pts\/[0-9]*\).*/\1 \2/p' "$TRAVA") || true
  [ -n "${nome:-}" ] && [ "$(readlink "$nome")" = "$alvo" ] || return 0
  como_root_sem_perguntar rm -f "$nome" || true
}

# Adds to what the lock file tells the PIDs of what run.sh started, and its
# /dev name.
anotar_ferramenta() {
  local nota
  nota=$(printf '; vigia pid %s; ferramenta pid %s; socat pid %s' "$PID_VIGIA" "$PID_FERRAMENTA" "$PID_SOCAT")
  [ -z "$PID_XVFB" ] || nota+=$(printf '; xvfb-run pid %s' "$PID_XVFB")
  [ -z "$NOME_DEV" ] || nota+=$(printf '; nome %s -> %s' "$NOME_DEV" "$(readlink "$NOME_DEV")")
  # In one write: a run killed right after must not leave a note that names
  # its tool but not its /dev name, which the next start then could not
  # take away.
  printf '%s' "$nota" >>"$TRAVA"
}

# The command, quoted to be pasted as it is, that reaches this scale's
# control channel from the programs' folder PROGRAMAS: the channel is found
# from the settings file alone, from any shell of the user.
comando_de_controle() {
  local comando
  comando=$(printf '%q' "$1/balanca-controle")
  [ -z "$NOME_BALANCA" ] || comando+=$(printf ' --ini %q' "$INI")
  echo "$comando"
}

# Starts the watcher (scripts/vigia.sh), which ends what run.sh started if
# run.sh is killed outright. Its standard input is a pipe whose only writer
# is run.sh; call it once the tool and the pair run, so that neither holds
# that pipe.
vigiar_fim_do_run() {
  exec {VIGIA_FD}> >(exec setsid bash scripts/vigia.sh "$PID_FERRAMENTA" "$PID_XVFB" "$PID_SOCAT" \
    "$PASTA_DO_PAR" "$PTS_BALANCA" "$PTS_HOST" "$NOME_DEV")
  PID_VIGIA=$!
}

# Stops the watcher before run.sh's own clean-up; only then is its pipe
# closed, which it would take for run.sh's end.
parar_vigia() {
  [ -n "$PID_VIGIA" ] || return 0
  encerrar_processo "$PID_VIGIA" 5
  exec {VIGIA_FD}>&-
  PID_VIGIA=""
}
