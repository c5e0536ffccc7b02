#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on a virtual serial
# pair, so a host can talk to a scale with no hardware. Ctrl+C, or closing
# the window, ends everything it started.
#   ./run.sh        the scale of build/
#   ./run.sh NOME   one more scale, of its own, in build/balancas/NOME
# BALANCA_PROGRAMAS=DIR takes the programs already built in DIR, and neither
# installs nor builds (the tests do so).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/dependencias.sh
source scripts/par_virtual.sh
source scripts/tela_virtual.sh
source scripts/nome_dev.sh
source scripts/registro.sh
source scripts/balancas.sh

readonly BUILD=${BALANCA_PROGRAMAS:-$PWD/build}
escolher_balanca "${1:-}" "$BUILD" || exit 2

encerrar_tudo() {
  # A second signal (timeout signals the run and then its group; an impatient
  # Ctrl+C) must not cut the clean-up short and leave the tool running.
  trap '' INT TERM HUP QUIT
  trap - EXIT
  parar_vigia
  encerrar_ferramenta
  remover_nome_dev
  parar_par_virtual
}

# The port the settings file has chosen, when it is not COM1, which the
# pair is led to.
porta_que_nao_e_com1() {
  local porta
  porta=$("$BUILD/balanca-ini" "$INI" CONFIG PortaComunicacao)
  [ -n "$porta" ] && [ "${porta^^}" != COM1 ] && echo "$porta"
}

# The lines a user copies, each working as printed once the ones before it
# have run: what to do first when the scale would not answer yet (another
# port chosen, monitoring off in the window), then the probe.
mostrar_como_comandar() {
  local controle porta
  controle=$(comando_de_controle "$BUILD")
  echo "Para comandar: $controle estado"
  if porta=$(porta_que_nao_e_com1); then
    echo "Atenção: a porta escolhida é $porta, não COM1. Para usar o par virtual:"
    echo "  $controle porta COM1"
    echo "  $controle monitorar liga"
  elif tem_tela; then
    echo "A monitoração começa desligada: marque \"Monitorar porta...\" na janela, ou:"
    echo "  $controle monitorar liga"
  fi
  printf 'Para testar: %q %q --vezes 3\n' "$BUILD/balanca-consulta" "$PORTAS/host"
}

# The pair as it was made: both links still lead to the running socat.
conferir_par() {
  par_no_lugar && return 0
  echo "Atenção: o par virtual em $PORTAS não está mais como foi criado (socat pid $PID_SOCAT)." >&2
  return 1
}

# The window in a Brazilian scale's number format whatever the user's
# locale: a new user's first request gets 1 kg, not "1,000" as text.
iniciar_com_tela() {
  iniciar_na_tela "$BUILD/balanca-virtual" --formato-brasileiro --log "$REGISTRO" "${OPCOES_BALANCA[@]}"
}

# The start without a display: the scale with no window, monitoring on.
iniciar_sem_tela() {
  echo "Sem tela (DISPLAY e WAYLAND_DISPLAY vazios): a balança roda sem janela (--sem-janela)."
  iniciar_na_tela "$BUILD/balanca-virtual" --sem-janela --log "$REGISTRO" "${OPCOES_BALANCA[@]}"
}

# Monitoring on from the start (no display): whether the port opened.
relatar_resposta() {
  if relatar_porta "$REGISTRO" "$1" && conferir_par; then
    echo "A balança responde aos pedidos. Ctrl+C encerra."
  else
    echo "A balança não responde enquanto a porta não abrir; os comandos acima a comandam. Ctrl+C encerra." >&2
  fi
}

principal() {
  reservar_balanca || exit 1
  if [ -z "${BALANCA_PROGRAMAS:-}" ]; then
    instalar_dependencias_do_run
    echo "Compilando..."
    compilar_programas build balanca-virtual balanca-ini balanca-consulta balanca-host balanca-controle
  fi
  trap encerrar_tudo EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  trap 'exit 131' QUIT
  iniciar_par_virtual "$PORTAS"
  ligar_com1 "$BUILD/balanca-ini" "$INI" "$PORTAS/balanca"
  mostrar_caminhos_do_host "$PORTAS/host"
  escolher_locale_da_balanca
  echo "Registro de tráfego: abaixo e em $REGISTRO."
  local desde
  desde=$(linhas_do_registro "$REGISTRO")
  if tem_tela; then iniciar_com_tela; else iniciar_sem_tela; fi
  vigiar_fim_do_run
  anotar_ferramenta
  mostrar_como_comandar
  if tem_tela; then
    echo "Ctrl+C, ou fechar a janela, encerra."
  else
    relatar_resposta "$desde"
  fi
  aguardar_ferramenta
}

principal
