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
REGISTRO_DA_INSTALACAO=$(mktemp)
trap 'rm -f "$CHAMADAS" "$SAIDA" "$REGISTRO_DA_INSTALACAO"' EXIT
apt_sem_perguntas() {
  echo "$*" >>"$CHAMADAS"
  case "$*" in
    update*) return 0 ;;
    *--assume-no*)
      printf '%s\n' 'Need to get 1,234 kB/5,678 kB of archives.' \
        'After this operation, 20.5 MB of additional disk space will be used.' 'Abort.'
      return 1 ;;
    *--download-only*) printf '%s\n' 'Get:1 http://deb.debian.org pacote-que-nao-existe-aqui' ;;
    install*)
      printf '%s\n' 'Unpacking pacote-que-nao-existe-aqui (1.0) ...' 'debconf: delaying package configuration' \
        'Setting up pacote-que-nao-existe-aqui (1.0) ...' 'Setting up dependencia-dele (2.0) ...'
      [ -z "${FALHAR_INSTALACAO:-}" ] || { echo 'E: Sub-process /usr/bin/dpkg returned an error code (1)'; return 100; } ;;
  esac
}

# Called as the scripts call it, not inside $( ), where bash would not stop
# at a failure.
instalar_pacotes -- pacote-que-nao-existe-aqui >"$SAIDA"
saida=$(cat "$SAIDA")
esperado="Atualizando a lista de pacotes (apt-get update)...
Instalando 1 pacotes (com o que pedem: download de 1,234 kB/5,678 kB, 20.5 MB em disco): pacote-que-nao-existe-aqui
  baixando...
  instalando e configurando...
  pronto: 2 pacotes configurados (registro em $REGISTRO_DA_INSTALACAO)"
if [ "$saida" != "$esperado" ]; then
  printf 'FALHA: the install said\n%s\ninstead of\n%s\n' "$saida" "$esperado"
  exit 1
fi
grep -qx 'install -y -q -o Dpkg::Use-Pty=0 pacote-que-nao-existe-aqui' "$CHAMADAS" ||
  { echo "FALHA: apt was called as: $(cat "$CHAMADAS")"; exit 1; }
# apt's own words stay in the log, not on the screen.
grep -q 'debconf: delaying' "$REGISTRO_DA_INSTALACAO" ||
  { echo "FALHA: apt's output is not in the install log"; exit 1; }

# A failed set-up stops the install (the callers' set -e), shows apt's last
# words and says where the whole log is.
if (FALHAR_INSTALACAO=1 instalar_pacotes -- pacote-que-nao-existe-aqui) >"$SAIDA" 2>&1; then
  echo "FALHA: a failed apt install was reported as success"; exit 1
fi
grep -q 'returned an error code' "$SAIDA" && grep -q "registro completo está em $REGISTRO_DA_INSTALACAO" "$SAIDA" ||
  { echo "FALHA: a failed install said: $(cat "$SAIDA")"; exit 1; }

# Nothing missing: apt is not asked at all.
: >"$CHAMADAS"
instalar_pacotes -- bash
[ ! -s "$CHAMADAS" ] || { echo "FALHA: apt called for an installed package: $(cat "$CHAMADAS")"; exit 1; }
echo ok
