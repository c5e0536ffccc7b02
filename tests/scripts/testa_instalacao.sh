#!/usr/bin/env bash
# The package install as run.sh and test.sh call it, under their own strict
# options, with apt standing in: apt's dry run always ends with status 1 (it
# answers its own question "no"), and that must not end the install before
# anything is installed. What the user is told is checked too.
set -euo pipefail
source "$1/scripts/dependencias.sh"

# apt is called in subshells too ($( ) and pipelines): its calls go to a file.
CHAMADAS=$(mktemp)
SAIDA=$(mktemp)
trap 'rm -f "$CHAMADAS" "$SAIDA"' EXIT
apt_sem_perguntas() {
  echo "$*" >>"$CHAMADAS"
  case "$*" in
    update*) return 0 ;;
    *--assume-no*)
      printf '%s\n' 'Need to get 1,234 kB/5,678 kB of archives.' \
        'After this operation, 20.5 MB of additional disk space will be used.' 'Abort.'
      return 1 ;;
    install*) printf '%s\n' 'Setting up pacote-que-nao-existe-aqui (1.0) ...' ;;
  esac
}

# Called as the scripts call it, not inside $( ), where bash would not stop
# at a failure.
instalar_pacotes -- pacote-que-nao-existe-aqui >"$SAIDA"
saida=$(cat "$SAIDA")
esperado="Atualizando a lista de pacotes (apt-get update)...
Instalando 1 pacotes (com o que pedem: download de 1,234 kB/5,678 kB, 20.5 MB em disco): pacote-que-nao-existe-aqui
  pronto: pacote-que-nao-existe-aqui"
if [ "$saida" != "$esperado" ]; then
  printf 'FALHA: the install said\n%s\ninstead of\n%s\n' "$saida" "$esperado"
  exit 1
fi
grep -qx 'install -y -q -o Dpkg::Use-Pty=0 pacote-que-nao-existe-aqui' "$CHAMADAS" ||
  { echo "FALHA: apt was called as: $(cat "$CHAMADAS")"; exit 1; }

# Nothing missing: apt is not asked at all.
: >"$CHAMADAS"
instalar_pacotes -- bash
[ ! -s "$CHAMADAS" ] || { echo "FALHA: apt called for an installed package: $(cat "$CHAMADAS")"; exit 1; }
echo ok
