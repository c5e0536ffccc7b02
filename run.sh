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
  trap '' INT TERM HUP
  trap - EXIT
  parar_vigia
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
  porta=$("$BUILD/balanca-ini" "$INI" CONFIG PortaComunicacao)
  if [ -n "$porta" ] && [ "${porta^^}" != COM1 ]; then
    echo "Atenção: a porta escolhida na janela é $porta, não COM1."
  fi
}

# The pair as it was made: both links still lead to the running socat.
conferir_par() {
  par_no_lugar && return 0
  echo "Atenção: o par virtual em $PORTAS não está mais como foi criado (socat pid $PID_SOCAT)." >&2
  return 1
}

iniciar_sem_tela() {
  echo "Sem tela (DISPLAY e WAYLAND_DISPLAY vazios): a janela abre numa tela virtual (xvfb-run)."
  echo "Registro de tráfego: abaixo e em $REGISTRO."
  local desde
  desde=$(linhas_do_registro "$REGISTRO")
  iniciar_na_tela_virtual "$BUILD/balanca-virtual" "$PASTA_BALANCA/.tela_virtual" --monitorar \
    --log "$REGISTRO" "${OPCOES_BALANCA[@]}"
  # The tool's control channel lies under the XDG_RUNTIME_DIR it got.
  echo "Para comandar: XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR $(comando_de_controle "$BUILD") estado"
  if relatar_porta "$REGISTRO" "$desde" && conferir_par; then
    echo "A balança responde aos pedidos. Ctrl+C encerra."
  else
    echo "A balança não responde enquanto a porta não abrir; balanca-controle a comanda (veja o README). Ctrl+C encerra." >&2
  fi
}

principal() {
  reservar_balanca || exit 1
  if [ -z "${BALANCA_PROGRAMAS:-}" ]; then
    instalar_dependencias
    echo "Compilando..."
    compilar_programas build balanca-virtual balanca-ini balanca-consulta balanca-host balanca-controle
  fi
  trap encerrar_tudo EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM HUP
  iniciar_par_virtual "$PORTAS"
  ligar_com1 "$BUILD/balanca-ini" "$INI" "$PORTAS/balanca"
  avisar_se_porta_nao_e_com1
  mostrar_como_consultar
  escolher_locale_da_balanca
  if tem_tela; then
    echo "Registro de tráfego: abaixo e em $REGISTRO."
    iniciar_na_tela "$BUILD/balanca-virtual" --log "$REGISTRO" "${OPCOES_BALANCA[@]}"
  else
    iniciar_sem_tela
  fi
  vigiar_fim_do_run
  anotar_ferramenta
  aguardar_ferramenta
}

principal
