#!/usr/bin/env bash
# The zip a Windows user downloads, unpacked into a folder of the Wine
# prefix as a user unpacks it: what it holds, and its programs run from
# that folder with nothing else installed.
set -uo pipefail
ZIP=$1 PREFIXO=$2 VERSAO=$3
export WINEPREFIX=$PREFIXO WINEDEBUG=-all
falhar() { echo "FALHA: $*"; exit 1; }
nome=$(basename "$ZIP" .zip)
[ "$nome" = "balanca-virtual-$VERSAO-windows-x64" ] || falhar "the zip is named $nome"
conteudo=$(/usr/bin/python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$ZIP")
esperado=$(printf '%s\n' "$nome/" "$nome/LEIA-ME.txt" "$nome/README.md" "$nome/balanca-consulta.exe" \
  "$nome/balanca-controle.exe" "$nome/balanca-ini.exe" "$nome/balanca-virtual.exe")
if [ "$conteudo" != "$esperado" ]; then
  # Some writers list no entry for the folder itself.
  [ "$conteudo" = "$(printf '%s\n' "$esperado" | tail -n +2)" ] || falhar "the zip holds: $conteudo"
fi
DESTINO=$PREFIXO/drive_c/users/Public/Downloads
mkdir -p "$DESTINO"
rm -rf "${DESTINO:?}/$nome"
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ZIP" "$DESTINO"
PASTA=$DESTINO/$nome
leia=$(head -c 3 "$PASTA/LEIA-ME.txt" | od -An -tx1 | tr -d ' ')
[ "$leia" = efbbbf ] || falhar "LEIA-ME.txt does not start with the UTF-8 mark Notepad reads"
grep -q $'setupc install PortName=COM8 PortName=COM9\r$' "$PASTA/LEIA-ME.txt" ||
  falhar "LEIA-ME.txt does not walk through com0com, or has no CR LF line ends"
cd "$PASTA" || exit 1
versao=$(wine balanca-consulta.exe --version 2>/dev/null | tr -d '\r')
[ "$versao" = "balanca-consulta $VERSAO" ] || falhar "balanca-consulta.exe from the zip said: $versao"
wine balanca-ini.exe 'C:\users\Public\Downloads\'"$nome"'\balanca-virtual.INI' CONFIG PortaComunicacao COM8 2>/dev/null ||
  falhar "balanca-ini.exe from the zip could not write beside itself"
grep -q '^PortaComunicacao=COM8' "$PASTA/balanca-virtual.INI" || falhar "nothing written beside the programs"
ajuda=$(wine balanca-controle.exe --help 2>/dev/null | tr -d '\r')
[[ $ajuda == *"balanca-virtual.INI"* ]] || falhar "balanca-controle.exe --help: $ajuda"
echo ok
