#!/usr/bin/env bash
# What run.sh reads in the tool's traffic log (--log): whether the port
# opened, and why not. Sourced by run.sh; needs esperar_ate from
# par_virtual.sh.

# The number of lines REGISTRO has now, so that only what a new start
# appends is read afterwards.
linhas_do_registro() {
  if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

# The lines of REGISTRO after the first DESDE ones.
registro_desde() {
  tail -n "+$(($2 + 1))" "$1" 2>/dev/null
}

# Waits (30 s at most) until the log tells how the port went, then says it.
# Fails, naming the error the tool logged, when the port did not open.
relatar_porta() {
  local registro=$1 desde=$2 erro
  # Each line: date, time, event; a path in an event must not count as one.
  if ! esperar_ate 30 eval 'registro_desde "$registro" "$desde" | grep -q -e "^[^ ]* [^ ]* porta aberta: " -e "^[^ ]* [^ ]* erro"'; then
    echo "Atenção: em 30 s a ferramenta não disse no registro se abriu a porta ($registro)." >&2
    return 1
  fi
  erro=$(registro_desde "$registro" "$desde" | grep -m 1 -e "^[^ ]* [^ ]* erro" || true)
  if [ -n "$erro" ]; then
    erro=${erro#* * } # the date and the time
    echo "Atenção: a ferramenta não abriu a porta: ${erro#*: }" >&2
    return 1
  fi
  echo "Porta aberta: $(registro_desde "$registro" "$desde" | grep -m 1 -o 'porta aberta: .*' | cut -d' ' -f3-)"
}
