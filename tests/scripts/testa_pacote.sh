#!/usr/bin/env bash
# The Debian package of this build, unpacked into a scratch root as dpkg
# would install it, and its programs run from there as an installed copy
# runs: the settings go to the scratch XDG_CONFIG_HOME and nowhere else, a
# host's request is answered and a command is obeyed.
set -uo pipefail
BUILD=$(realpath "$1")
for programa in cpack dpkg-deb socat desktop-file-validate; do
  command -v "$programa" >/dev/null || { echo "$programa is missing"; exit 77; }
done
T=$(mktemp -d "${TMPDIR:-/tmp}/pacote.XXXXXX")
BALANCA=""
SOCAT=""
limpar() {
  for P in $BALANCA $SOCAT; do kill "$P" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$T"
}
trap limpar EXIT
falhar() { echo "FALHA: $*"; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$T/pacote" >"$T/cpack.log" 2>&1) ||
  falhar "cpack: $(tail -n 5 "$T/cpack.log")"
DEB=$(ls "$T"/pacote/balanca-virtual_*.deb) || falhar "no package was made"
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6widgets6' ||
  falhar "its dependencies were not worked out: $(dpkg-deb -f "$DEB" Depends)"
dpkg-deb -x "$DEB" "$T/raiz"
R=$T/raiz/usr
for arquivo in bin/balanca-virtual bin/balanca-controle bin/balanca-consulta bin/balanca-host \
               bin/balanca-ini share/doc/balanca-virtual/README.md share/man/man1/balanca-virtual.1.gz \
               share/man/man1/balanca-controle.1.gz share/icons/hicolor/scalable/apps/balanca-virtual.svg \
               share/icons/hicolor/48x48/apps/balanca-virtual.png; do
  [ -e "$R/$arquivo" ] || falhar "the package has no $arquivo"
done
desktop-file-validate "$R/share/applications/balanca-virtual.desktop" ||
  falhar "the desktop entry is not valid"
zcat "$R/share/man/man1/balanca-virtual.1.gz" | grep -q '^\.SH NOME' || falhar "a manual page without NOME"
zcat "$R/share/man/man1/balanca-virtual.1.gz" | grep -q "$BUILD" && falhar "the manual page names the build folder"

# An installed program, as a user who never built anything runs it.
export XDG_CONFIG_HOME=$T/config HOME=$T/casa
mkdir -p "$HOME"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
socat pty,raw,echo=0,link="$T/balanca" pty,raw,echo=0,link="$T/host" 2>"$T/socat.log" &
SOCAT=$!
for _ in $(seq 50); do [ -e "$T/host" ] || sleep 0.1; done
[ -e "$T/host" ] || falhar "socat made no pair: $(cat "$T/socat.log")"
INI=$XDG_CONFIG_HOME/balanca-virtual/balanca-virtual.INI
ajuda=$("$R/bin/balanca-virtual" --help)
[[ $ajuda == *"$INI"* ]] || falhar "--help does not name the settings file in use: $ajuda"
mkdir -p "$(dirname "$INI")"
"$R/bin/balanca-ini" "$INI" PORTAS COM1 "$T/balanca" || falhar "balanca-ini could not write $INI"
"$R/bin/balanca-virtual" --sem-janela 2>"$T/balanca.log" &
BALANCA=$!
"$R/bin/balanca-controle" aguardar 20 || falhar "the installed scale never got ready: $(tail -n 3 "$T/balanca.log")"
"$R/bin/balanca-controle" peso 7,318 >/dev/null || falhar "peso was refused"
"$R/bin/balanca-consulta" "$T/host" --espera 07318 >/dev/null || falhar "the host did not read 07318"
kill "$BALANCA"
wait "$BALANCA" || falhar "the scale did not end with status 0 on SIGTERM"
BALANCA=""
[ "$("$R/bin/balanca-ini" "$INI" CONFIG PortaComunicacao)" = COM1 ] ||
  falhar "the port was not saved in $INI: $(cat "$INI")"
outros=$(find "$T" -name '*.INI' ! -path "$INI")
[ -z "$outros" ] || falhar "settings written elsewhere too: $outros"
echo ok
