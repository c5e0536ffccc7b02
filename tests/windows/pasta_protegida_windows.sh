#!/usr/bin/env bash
# A settings file the user may write, in a folder that refuses new files
# (under Program Files, for a user), saved by balanca-ini.exe under Wine:
# no temporary file can go beside it, so it is written in place, as on
# Linux, shorter and longer texts alike, and nothing else lands in the
# folder. The folder refuses through its immutable flag, which holds for
# root too and leaves the file in it writable.
# Sourced after windows.sh; CTest runs testar_pasta_protegida_windows.

readonly INI_PROTEGIDO_ANTES=$'; mantido\r\n[CONFIG]\r\n'
readonly INI_PROTEGIDO_DEPOIS=$'\r\n[CAIXA]\r\nModelo=Prix\r\n'

# The settings file with VALOR as the port.
ini_protegido_win() {
  printf '%sPortaComunicacao=%s%s' "$INI_PROTEGIDO_ANTES" "$1" "$INI_PROTEGIDO_DEPOIS"
}

# INI: balanca-ini.exe. Status 77 (skipped) where the flag cannot be set.
# A subshell, so that its trap is its own.
testar_pasta_protegida_windows() (
  local ini=$1 pasta saida valor estado falhas=0 arquivo
  usar_utf8_no_wine
  export WINEDEBUG=-all
  saida=$(mktemp "${TMPDIR:-/tmp}/pasta protegida.XXXXXX")
  pasta=$(mktemp -d "${TMPDIR:-/tmp}/pasta protegida ç.XXXXXX")
  trap 'chattr -i "$pasta" 2>/dev/null; rm -rf "$pasta" "$saida"' EXIT
  ini_protegido_win COM1 >"$pasta/balanca-virtual.INI"
  arquivo=$(winepath -w "$pasta/balanca-virtual.INI" 2>/dev/null)
  if ! chattr +i "$pasta" 2>/dev/null; then
    echo "The immutable flag cannot be set on $pasta here: skipped." >&2
    return 77
  fi
  # The folder must refuse what the save through a temporary file needs.
  if (: >"$pasta/novo") 2>/dev/null; then
    echo "FALHA: the folder took a new file: the test would prove nothing" >&2
    return 1
  fi
  for valor in COM2 C '\\.\COM10 um nome bem mais comprido que os outros' COM3; do
    estado=0
    wine "$ini" "$arquivo" CONFIG PortaComunicacao "$valor" </dev/null >"$saida" 2>&1 || estado=$?
    if [ "$estado" -ne 0 ]; then
      echo "FALHA: saving [$valor] ended with status $estado: $(cat "$saida")" >&2
      falhas=$((falhas + 1))
    fi
    [ "$(od -An -c "$pasta/balanca-virtual.INI")" = "$(ini_protegido_win "$valor" | od -An -c)" ] || {
      echo "FALHA: after saving [$valor] the file holds:" >&2
      od -c "$pasta/balanca-virtual.INI" >&2
      falhas=$((falhas + 1))
    }
    [ "$(ls -A "$pasta")" = balanca-virtual.INI ] || {
      echo "FALHA: the folder holds more than the file: $(ls -A "$pasta")" >&2
      falhas=$((falhas + 1))
    }
  done
  [ "$falhas" -eq 0 ]
)
