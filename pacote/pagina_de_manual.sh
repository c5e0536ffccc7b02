#!/usr/bin/env bash
# A manual page made from a program's own --help, so that the two never
# disagree: PROGRAMA SAIDA PASTA_DO_BUILD writes SAIDA (gzip, as Debian
# keeps manual pages). The build's own folder, which --help names as where
# the settings file is, becomes what an installed program uses.
set -euo pipefail
PROGRAMA=$1 SAIDA=$2 BUILD=$3
nome=$(basename "$PROGRAMA")
ajuda=$(env -u DISPLAY -u WAYLAND_DISPLAY "$PROGRAMA" --help)
versao=$("$PROGRAMA" --version)
resumo=$(printf '%s\n' "$ajuda" | awk '!/^uso:/ && !/^ / && NF { print; exit }')
{
  printf '.TH %s 1 "" "%s" "Balança virtual"\n' "${nome^^}" "$versao"
  printf '.SH NOME\n%s \\- %s\n' "$nome" "$resumo"
  printf '.SH DESCRIÇÃO\n.nf\n'
  printf '%s\n' "$ajuda" |
    sed -e "s|$BUILD/balanca-virtual.INI|~/.config/balanca-virtual/balanca-virtual.INI|g" \
        -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
  printf '.fi\n.SH VEJA TAMBÉM\n/usr/share/doc/balanca-virtual/README.md\n'
} | gzip -9n >"$SAIDA"
