#!/usr/bin/env bash
# Installs the Debian packages that are missing, in two lists: what run.sh
# needs to build the programs it runs and to run them, and what test.sh adds
# for the tests (the Windows toolchain and Wine, clang for fuzzing, the host
# libraries, the picture tools). Sourced by test.sh, run.sh and the bench,
# which set their own shell options: a sourced file leaves them alone.

# The tool and its pair; without a display the tool runs with no window, so
# no virtual display is needed to run it. psmisc gives fuser, which tells
# what holds a scale's lock.
PACOTES_DO_RUN=(
  build-essential cmake pkg-config qt6-base-dev
  socat fonts-wine locales procps psmisc
)

# What only the tests use. GoogleTest; clang for the fuzz targets; Xvfb,
# xdotool, x11-utils and imagemagick to show, drive and photograph windows; the host
# libraries the launcher's tests run against the tool: Debian's pyserial, and
# Mono's System.IO.Ports with the compiler for a tiny host.
PACOTES_DOS_TESTES=(
  libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick gcc-multilib desktop-file-utils
  python3-serial mono-runtime mono-mcs libmono-system4.0-cil
)

# The Windows build (scripts/windows.sh) and its tests under Wine. Wine's
# recommends (multimedia, printing, 3D, more fonts) serve no test here and
# would multiply the download, so these come without them.
PACOTES_DOS_TESTES_SEM_RECOMENDADOS=(
  g++-mingw-w64-x86-64-win32 googletest wine64 wine
)

pacotes_faltando() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

como_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_sem_perguntas() {
  como_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get "$@"
}

# apt, debconf and dpkg say a great deal; the user sees one line a step and
# the whole of it stays in this file, shown in part only when a step fails.
REGISTRO_DA_INSTALACAO=${REGISTRO_DA_INSTALACAO:-$PWD/build/instalacao.log}

# Runs apt with ARGUMENTOS, its output appended to the install log; on
# failure shows the log's last lines and says where the rest is.
apt_no_registro() {
  mkdir -p "$(dirname "$REGISTRO_DA_INSTALACAO")"
  if ! apt_sem_perguntas "$@" >>"$REGISTRO_DA_INSTALACAO" 2>&1; then
    tail -n 20 "$REGISTRO_DA_INSTALACAO" >&2
    echo "apt-get $1 falhou; o registro completo está em $REGISTRO_DA_INSTALACAO" >&2
    return 1
  fi
}

INDICE_ATUALIZADO=""
atualizar_indice_uma_vez() {
  [ -z "$INDICE_ATUALIZADO" ] || return 0
  echo "Atualizando a lista de pacotes (apt-get update)..."
  apt_no_registro update -q || return 1
  INDICE_ATUALIZADO=1
}

# What apt says installing PACOTES takes: the download and the disk space.
# apt answers its own question "no" and so always ends with status 1; under
# the callers' pipefail that status must not end the install.
tamanho_da_instalacao() {
  { apt_sem_perguntas install --assume-no "$@" 2>/dev/null || true; } |
    sed -n 's/^Need to get \(.*\) of archives.*/download de \1/p
            s/^After this operation, \([^ ]* [^ ]*\) of additional.*/, \1 em disco/p' | tr -d '\n'
}

# How many packages the install log says were set up since line DESDE.
pacotes_configurados_desde() {
  tail -n +"$(($1 + 1))" "$REGISTRO_DA_INSTALACAO" 2>/dev/null | grep -c '^Setting up ' || true
}

# Installs those of PACOTES that are missing, saying which and how big, then
# one line for the download, one for the set-up and one when done. OPCOES
# for apt-get come first, up to "--".
instalar_pacotes() {
  local opcoes=() faltando tamanho desde
  while [ "$1" != -- ]; do opcoes+=("$1"); shift; done
  shift
  faltando=$(pacotes_faltando "$@")
  [ -n "$faltando" ] || return 0
  atualizar_indice_uma_vez || return 1
  # shellcheck disable=SC2086
  tamanho=$(tamanho_da_instalacao "${opcoes[@]}" $faltando)
  echo "Instalando $(echo $faltando | wc -w) pacotes (com o que pedem: ${tamanho:-tamanho desconhecido}): $(echo $faltando)"
  desde=$(wc -l <"$REGISTRO_DA_INSTALACAO" 2>/dev/null || echo 0)
  echo "  baixando..."
  # shellcheck disable=SC2086
  apt_no_registro install -y -q --download-only "${opcoes[@]}" $faltando || return 1
  echo "  instalando e configurando..."
  # shellcheck disable=SC2086
  apt_no_registro install -y -q -o Dpkg::Use-Pty=0 "${opcoes[@]}" $faltando || return 1
  echo "  pronto: $(pacotes_configurados_desde "$desde") pacotes configurados (registro em $REGISTRO_DA_INSTALACAO)"
}

# The C library follows the user's locale once Qt starts; a generated pt_BR
# locale gives the tool the scale's number format, and lets the tests prove
# that nothing on the wire depends on it.
gerar_locale_pt_br() {
  locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$' && return 0
  como_root sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | como_root tee -a /etc/locale.gen >/dev/null
  como_root locale-gen >/dev/null
}

# run.sh's share: the programs and what runs them.
instalar_dependencias_do_run() {
  instalar_pacotes -- "${PACOTES_DO_RUN[@]}"
  gerar_locale_pt_br
}

# Everything: run.sh's share and the tests'.
instalar_dependencias() {
  instalar_pacotes -- "${PACOTES_DO_RUN[@]}" "${PACOTES_DOS_TESTES[@]}"
  instalar_pacotes --no-install-recommends -- "${PACOTES_DOS_TESTES_SEM_RECOMENDADOS[@]}"
  gerar_locale_pt_br
}

# The whole build, the tests included (they need the test packages).
compilar() {
  local pasta=${1:-build}
  cmake -S . -B "$pasta" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBALANCA_TESTES=ON >/dev/null
  cmake --build "$pasta" -j "$(nproc)"
}

# Builds only the programs named, and says nothing unless the build fails:
# the user came to run the tool, not to read compiler output. The tests are
# left to whatever the folder was configured with (without GoogleTest, none).
compilar_programas() {
  local pasta=$1 registro
  shift
  registro=$(mktemp)
  if ! { cmake -S . -B "$pasta" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
         cmake --build "$pasta" -j "$(nproc)" --target "$@"; } >"$registro" 2>&1; then
    cat "$registro" >&2
    rm -f "$registro"
    echo "A compilação falhou (veja acima)." >&2
    return 1
  fi
  rm -f "$registro"
}
