#!/usr/bin/env bash
# The zip a Windows user downloads, unpacked into a folder of the Wine
# prefix as a user unpacks it: what it holds, and its programs run from
# that folder with nothing else installed, the scale with no window among
# them.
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

# The scale with no window from the zip's folder, driven by the zip's
# balanca-controle.exe, ended by Ctrl+C (SIGINT, as Wine hands a terminal's
# key to the console): its settings file beside it, on COM3, which leads to
# no device here, so it runs without a port.
wine balanca-ini.exe 'C:\users\Public\Downloads\'"$nome"'\balanca-virtual.INI' CONFIG PortaComunicacao COM3 2>/dev/null
wine balanca-virtual.exe --sem-janela </dev/null >"$PASTA/saida.log" 2>"$PASTA/registro.log" &
ESCALA=$!
for _ in $(seq 300); do
  tr -d '\r' <"$PASTA/registro.log" | grep -q 'sem janela: monitoração ligada' && break
  sleep 0.1
done
estado=$(wine balanca-controle.exe estado 2>"$PASTA/controle.err" | tr -d '\r')
[[ $estado == *"porta=COM3"* ]] || falhar "balanca-controle.exe from the zip: [$estado] $(cat "$PASTA/controle.err")"
pid=$(pgrep -f "Downloads/$nome/balanca-virtual.exe|Downloads\\\\$nome\\\\balanca-virtual.exe" | head -n 1)
[ -n "$pid" ] || pid=$ESCALA
kill -INT "$pid"
fim=0
for _ in $(seq 600); do kill -0 "$ESCALA" 2>/dev/null || break; sleep 0.1; done
wait "$ESCALA" || fim=$?
[ "$fim" = 0 ] || falhar "the scale with no window from the zip ended with $fim: $(tail -n 3 "$PASTA/registro.log")"
tail -n 1 "$PASTA/registro.log" | tr -d '\r' | grep -q ' fim$' ||
  falhar "its log does not end with fim: $(tail -n 2 "$PASTA/registro.log")"
echo ok
