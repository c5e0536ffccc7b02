#!/usr/bin/env bash
# A name under /dev for the host's end of the pair, /dev/ttyV<n>: hosts in
# Pascal take a name outside /dev for a file, and name their lock file after
# what follows /dev/, which for /dev/pts/5 is a folder that /var/lock lacks.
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

# The first /dev/ttyV<n> that names nothing.
primeiro_nome_dev_livre() {
  local n=0
  while [ -e "/dev/ttyV$n" ] || [ -L "/dev/ttyV$n" ]; do n=$((n + 1)); done
  echo "/dev/ttyV$n"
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

# Names ALVO (a /dev/pts/N) /dev/ttyV<n>, the first free n. Sets NOME_DEV;
# fails without the rights to do it.
criar_nome_dev() {
  local alvo=$1 nome tentativa
  pode_criar_nome_dev || return 1
  apagar_nomes_dev_abandonados
  # ln fails on a name taken meanwhile: then the next one.
  for tentativa in 1 2 3 4 5; do
    nome=$(primeiro_nome_dev_livre)
    if como_root_sem_perguntar ln -s "$alvo" "$nome"; then
      NOME_DEV=$nome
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
