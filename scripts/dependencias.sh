#!/usr/bin/env bash
# Installs the Debian packages the build, the tool and the tests need, only
# when one of them is missing. Sourced by test.sh, run.sh and the bench,
# which set their own shell options: a sourced file leaves them alone.

PACOTES=(
  build-essential cmake pkg-config
  qt6-base-dev libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick fonts-wine
  socat locales procps gcc-multilib
  # Host libraries the launcher's tests run against the tool: Debian's
  # pyserial, and Mono's System.IO.Ports with the compiler for a tiny host.
  python3-serial mono-runtime mono-mcs libmono-system4.0-cil
)

# The Windows build (scripts/windows.sh) and its tests under Wine. Wine's
# recommends (multimedia, printing, 3D, more fonts) serve no test here and
# would multiply the download, so these come without them.
PACOTES_SEM_RECOMENDADOS=(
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

instalar_dependencias() {
  local faltando faltando_sem
  faltando=$(pacotes_faltando "${PACOTES[@]}")
  faltando_sem=$(pacotes_faltando "${PACOTES_SEM_RECOMENDADOS[@]}")
  if [ -n "$faltando$faltando_sem" ]; then
    echo "Instalando pacotes: $(echo $faltando $faltando_sem)"
    como_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  fi
  if [ -n "$faltando" ]; then
    # shellcheck disable=SC2086
    como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $faltando >/dev/null
  fi
  if [ -n "$faltando_sem" ]; then
    # shellcheck disable=SC2086
    como_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      $faltando_sem >/dev/null
  fi
  # The C library follows the user's locale once Qt starts; a generated
  # pt_BR locale lets the tests prove that nothing on the wire depends on it.
  if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf-\?8$'; then
    como_root sed -i 's/^# *\(pt_BR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | como_root tee -a /etc/locale.gen >/dev/null
    como_root locale-gen >/dev/null
  fi
}

compilar() {
  local pasta=${1:-build}
  cmake -S . -B "$pasta" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$pasta" -j "$(nproc)"
}

# Builds only the programs named, and says nothing unless the build fails:
# the user came to run the tool, not to read compiler output.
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
