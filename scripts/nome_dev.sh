#!/usr/bin/env bash
# A name under /dev for the host's end of the pair, /dev/ttyV<n>: a POS suite
# in Pascal takes a name outside /dev for a file (its own port detection),
# and Synapse names its lock file after what follows /dev/, which for
# /dev/pts/5 is a folder that /var/lock lacks.
# Making it needs root, or sudo without a password. Sourced by run.sh.

NOME_DEV=""

# Runs COMANDO as root: ourselves, or sudo when it asks no password.
como_root_sem_perguntar() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo -n "$@" 2>/dev/null
  fi
}

pode_criar_nome_dev() { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }

# The first /dev/ttyV<n> that names nothing and that no running host has
# locked. A lock whose process is gone is taken as free when we may remove it
# (as root): hosts built on Synapse never recover such a lock and would
# refuse the port ("Port owned by other process").
primeiro_nome_dev_livre() {
  local n=0
  while ! nome_dev_livre "/dev/ttyV$n"; do n=$((n + 1)); done
  echo "/dev/ttyV$n"
}

nome_dev_livre() {
  local trava
  trava=$(trava_de_host "$1")
  [ ! -e "$1" ] && [ ! -L "$1" ] || return 1
  [ -e "$trava" ] || return 0
  pode_criar_nome_dev && ! trava_de_host_viva "$trava"
}

# The lock file a host makes for the port NOME: /var/lock/LCK..ttyV3.
trava_de_host() { echo "/var/lock/LCK..${1#/dev/}"; }

# Whether the process a host's lock file names (its pid as text, maybe with
# spaces before it) still runs. A file without a pid counts as held.
trava_de_host_viva() {
  local pid
  pid=$(tr -dc '0-9' <"$1" 2>/dev/null)
  [ -z "$pid" ] || [ -d "/proc/$pid" ]
}

# Removes the lock a dead host left for NOME, saying so.
remover_trava_abandonada() {
  local trava pid
  trava=$(trava_de_host "$1")
  [ -e "$trava" ] || return 0
  pid=$(tr -dc '0-9' <"$trava" 2>/dev/null)
  como_root_sem_perguntar rm -f "$trava" &&
    echo "Trava abandonada removida: $trava (o processo $pid não existe mais)."
}

# Links that a run ended by SIGKILL left behind: into /dev/pts, and dangling.
apagar_nomes_dev_abandonados() {
  local nome
  for nome in /dev/ttyV*; do
    [ -L "$nome" ] && [ ! -e "$nome" ] && [[ $(readlink "$nome") == /dev/pts/* ]] &&
      como_root_sem_perguntar rm -f "$nome"
  done
  return 0
}

# Names ALVO (a /dev/pts/N) /dev/ttyV<n>, the first free n, and removes a
# dead host's lock of that name. Sets NOME_DEV; fails without the rights to
# do it.
criar_nome_dev() {
  local alvo=$1 nome tentativa
  pode_criar_nome_dev || return 1
  apagar_nomes_dev_abandonados
  # ln fails on a name taken meanwhile: then the next one.
  for tentativa in 1 2 3 4 5; do
    nome=$(primeiro_nome_dev_livre)
    if como_root_sem_perguntar ln -s "$alvo" "$nome"; then
      NOME_DEV=$nome
      remover_trava_abandonada "$nome"
      return 0
    fi
  done
  return 1
}

remover_nome_dev() {
  [ -n "$NOME_DEV" ] || return 0
  como_root_sem_perguntar rm -f "$NOME_DEV" || true
  NOME_DEV=""
}

# The paths the host may open, the /dev name first, or the command that
# makes one; and how to start a host that sets the modem lines.
mostrar_caminhos_do_host() {
  local link=$1 real
  real=$(readlink -f "$link")
  if criar_nome_dev "$real"; then
    echo "O host abre: $NOME_DEV"
    echo "             (ou $link, ou $real)"
  else
    echo "O host abre: $link"
    echo "             (ou $real, para quem só aceita /dev/...)"
    echo "Para um nome /dev/ttyV (hosts em Pascal precisam), como root:"
    echo "  sudo ln -s $real $(primeiro_nome_dev_livre)"
  fi
  printf 'Host que liga DTR/RTS (pyserial, Mono, Synapse): %q -- <seu programa>\n' "${BUILD:-build}/balanca-host"
}
