#!/usr/bin/env bash
# The watcher of one run.sh. When run.sh is killed outright it cannot end
# what it started, which would keep answering and keep the scale's name
# taken; this ends it then, in run.sh's own order: the tool first (with the
# pair gone first, it could be held by an error dialog), the /dev name, then
# the pair.
#
# It learns of run.sh's end from its standard input, a pipe whose writer
# only run.sh holds: the end of that pipe comes however run.sh ends, SIGKILL
# included, and no process number is watched that could be given to another.
# run.sh starts it in a session of its own, so that a Ctrl+C or a closed
# terminal reaches run.sh alone, and stops it before its own clean-up. It
# keeps the scale's lock until it is done, so that a new start of the name
# waits for it.
#   vigia.sh FERRAMENTA XVFB SOCAT PASTA_DO_PAR PTS_BALANCA PTS_HOST [NOME_DEV]
set -uo pipefail
cd "$(dirname "$0")"
source par_virtual.sh
source tela_virtual.sh
source nome_dev.sh

PID_FERRAMENTA=$1 PID_XVFB=$2 PID_SOCAT=$3
PASTA_DO_PAR=$4 PTS_BALANCA=$5 PTS_HOST=$6 NOME_DEV=${7:-}

while read -r _; do :; done
encerrar_ferramenta
remover_nome_dev
parar_par_virtual
