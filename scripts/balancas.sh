#!/usr/bin/env bash
# Several scales from one clone. Each NAME gets a folder of its own,
# build/balancas/NAME, with its virtual pair, settings file and traffic log;
# the one executable reaches it through --ini and shows the name after its
# caption (--nome). Without a NAME it is the single scale of old, with its old
# paths. Sourced by run.sh.
#
# A scale is taken by a lock (flock) on a file in its folder, held by run.sh
# and inherited by everything it starts: the kernel lets it go when the last
# of them ends, however it ended, so a killed run leaves nothing that blocks
# the next one. What the file says (who holds it) is only for the message.

NOME_BALANCA="" PASTA_BALANCA="" INI="" PORTAS="" REGISTRO="" TRAVA=""
OPCOES_BALANCA=() PID_VIGIA=""
TRAVA_FD=""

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

# Takes the scale's lock, or fails at once naming the run that holds it;
# nothing of that run is touched. Run it before anything else is started.
reservar_balanca() {
  mkdir -p "$PASTA_BALANCA"
  # Read and write, so that a refused start does not empty the file.
  exec {TRAVA_FD}<>"$TRAVA"
  if ! flock -n "$TRAVA_FD"; then
    echo "A balança $(descricao_da_balanca) já está em execução ($(cat "$TRAVA" 2>/dev/null))." >&2
    echo "Nada foi mudado nela. Encerre-a (Ctrl+C no terminal dela) ou escolha outro nome: ./run.sh OUTRO" >&2
    exec {TRAVA_FD}>&-
    return 1
  fi
  printf 'run.sh pid %s, desde %s; o host abre %s' "$$" "$(date '+%F %T')" "$PORTAS/host" >"$TRAVA"
}

# Adds the PIDs of the tool and of the pair to what the lock file tells.
anotar_ferramenta() {
  printf '; ferramenta pid %s; socat pid %s' "$PID_FERRAMENTA" "$PID_SOCAT" >>"$TRAVA"
}

# The command that reaches this scale's control channel.
comando_de_controle() {
  if [ -n "$NOME_BALANCA" ]; then
    echo "$1/balanca-controle --ini $INI"
  else
    echo "$1/balanca-controle"
  fi
}

# When run.sh is killed outright, it cannot end what it started, which would
# keep answering and keep the name taken. A watcher that holds no lock ends
# it once run.sh is gone, in run.sh's own order: the tool first (with the
# pair gone first, it could be held by an error dialog), then the pair.
# Call it once PID_FERRAMENTA and PID_SOCAT are set.
vigiar_fim_do_run() {
  local run=$$
  (
    exec {TRAVA_FD}>&-
    while kill -0 "$run" 2>/dev/null; do sleep 0.5; done
    encerrar_ferramenta
    remover_nome_dev
    parar_par_virtual
  ) &
  PID_VIGIA=$!
}

parar_vigia() {
  [ -n "$PID_VIGIA" ] || return 0
  kill "$PID_VIGIA" 2>/dev/null || true
  wait "$PID_VIGIA" 2>/dev/null || true
  PID_VIGIA=""
}
