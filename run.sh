#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on a virtual serial
# pair, so a host can talk to a scale with no hardware. Ctrl+C, or closing
# the window, ends everything it started.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/dependencias.sh
source scripts/par_virtual.sh
source scripts/tela_virtual.sh
source scripts/nome_dev.sh

readonly BUILD=$PWD/build
readonly INI=$BUILD/balanca-virtual.INI
readonly PORTAS=$BUILD/portas

encerrar_tudo() {
  trap - INT TERM HUP EXIT
  encerrar_ferramenta
  remover_nome_dev
  parar_par_virtual
}

mostrar_como_consultar() {
  mostrar_caminhos_do_host "$PORTAS/host"
  printf 'Para testar: %q %q --count 3\n' "$BUILD/balanca-consulta" "$PORTAS/host"
}

avisar_se_porta_nao_e_com1() {
  local porta
  porta=$(build/balanca-ini "$INI" CONFIG PortaComunicacao)
  if [ -n "$porta" ] && [ "${porta^^}" != COM1 ]; then
    echo "Atenção: a porta escolhida na janela é $porta, não COM1."
  fi
}

iniciar_sem_tela() {
  echo "Sem tela (DISPLAY e WAYLAND_DISPLAY vazios): a janela abre numa tela virtual (xvfb-run)."
  iniciar_na_tela_virtual build/balanca-virtual "$BUILD/.tela_virtual"
  esperar_janela
  ligar_monitoracao
  if esperar_porta_aberta "$PORTAS/balanca"; then
    echo "Monitoração ligada (clique em \"Monitorar porta...\" na tela virtual $TELA)."
  else
    echo "Atenção: cliquei em \"Monitorar porta...\", mas a ferramenta não abriu a porta." >&2
  fi
  echo "A balança responde aos pedidos. Ctrl+C encerra."
}

principal() {
  instalar_dependencias
  echo "Compilando..."
  compilar_programas build balanca-virtual balanca-ini balanca-consulta balanca-host
  trap encerrar_tudo EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  iniciar_par_virtual "$PORTAS"
  ligar_com1 build/balanca-ini "$INI" "$PORTAS/balanca"
  avisar_se_porta_nao_e_com1
  mostrar_como_consultar
  escolher_locale_da_balanca
  if tem_tela; then
    iniciar_na_tela build/balanca-virtual
  else
    iniciar_sem_tela
  fi
  aguardar_ferramenta
}

principal
