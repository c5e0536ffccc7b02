#!/usr/bin/env bash
# Immediate replies under a burst, through socat as run.sh sets it up: socat
# relays both directions in one thread and blocks writing to the tool while
# the tool's input is full. A host that writes 50,000 ENQs at once and reads
# meanwhile gets every reply, in order, with a frame a command sends meanwhile
# in its place, and monitoring stays on. So does a host that reads slowly,
# a few bytes every 10 ms, for seconds, through socat or on a terminal of
# its own: it gets every reply whole, and the count of replies is the count
# the host got. A host that never reads still ends at the send limit. The
# fifth argument, "janela", runs the Qt window (offscreen) instead of the
# scale with no window; "win32" runs the Windows window under Wine, set up
# as the Windows tests set it up (the arguments then name the .exe files,
# and three more follow: where Wine's COM1 and COM2 lead, balanca-host, and
# the Windows window tests' helpers). Each face watches the port for room
# its own way.
set -uo pipefail
BALANCA_VIRTUAL=$1
BALANCA_INI=$2
BALANCA_CONTROLE=$3
FACE_DE_TESTE=${5:-sem-janela}
case $FACE_DE_TESTE in
janela) FACE=(env QT_QPA_PLATFORM=offscreen "$BALANCA_VIRTUAL" --monitorar) ;;
win32)
  PORTAS=$6 LANCADOR=$7
  source "$4/windows.sh"
  # shellcheck source=../windows/janela_windows.sh
  source "$8"
  export WINEDEBUG=-all
  ;;
*) FACE=("$BALANCA_VIRTUAL" --sem-janela) ;;
esac
source "$4/par_virtual.sh"
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }

readonly QUANTOS=50000 LIMITE=120 # seconds: generous for a loaded machine
# The slow host reads 8 to 128 bytes every 10 ms for this long, about
# 55 KB in all: room on the port comes back seconds apart meanwhile.
readonly QUANTOS_LENTO=100000 SEGUNDOS_LENTO=8
PASTA=$(mktemp -d "${TMPDIR:-/tmp}/rajada.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime
INI=$PASTA/balanca-virtual.INI
PID_TOOL=""
parar_ferramenta() {
  [ -n "$PID_TOOL" ] || return 0
  encerrar_processo "$PID_TOOL" 10
  PID_TOOL=""
}
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }

# The tool's answer to a command, which it must give whatever the port does:
# a face that waits on the port leaves the client without one. Every such
# failure is kept in $PASTA/sem_resposta.
controle() {
  local estado=0
  if [ "$FACE_DE_TESTE" = win32 ]; then
    # Through files, as wine_teste.sh explains; the settings file beside it.
    wine "$PASTA/balanca-controle.exe" "$@" </dev/null >"$PASTA/saida" 2>"$PASTA/erros" ||
      estado=$?
    cat "$PASTA/saida"
  else
    "$BALANCA_CONTROLE" --ini "$INI" "$@" || estado=$?
  fi
  [ "$estado" -eq 0 ] || echo "$* ended with status $estado" >>"$PASTA/sem_resposta"
  return "$estado"
}
estado() { controle estado | sed -n "s/^$1=//p"; }
monitoracao_e() { [ "$(estado monitoracao 2>/dev/null)" = "$1" ]; }
conferir_respostas() {
  [ ! -s "$PASTA/sem_resposta" ] || falhar "the tool did not answer: $(sort "$PASTA/sem_resposta" | uniq -c)"
  rm -f "$PASTA/sem_resposta"
}

if [ "$FACE_DE_TESTE" = win32 ]; then
  readonly ERRO_DO_ENVIO=1460 # ERROR_TIMEOUT
  # shellcheck disable=SC2034 # where janela_windows.sh's helpers work
  PASTA_JANELA=$PASTA
  PONTA_DO_HOST=$PORTAS/host
  cp "$BALANCA_VIRTUAL" "$BALANCA_CONTROLE" "$PASTA/"
  trap limpar_janela_win EXIT
  iniciar_tela_win || exit 1
  # A fresh pair and window for each case.
  iniciar_face() {
    iniciar_par_das_portas "$PORTAS" || return 1
    printf '[CONFIG]\r\nPortaComunicacao=COM1\r\n' >"$INI"
    iniciar_janela_win "$LANCADOR" "$PASTA/balanca-virtual.exe" --monitorar --resposta-imediata
  }
  parar_face() {
    fechar_janela_win || falhar "the window's close ended with status $?"
    parar_par_virtual
  }
else
  readonly ERRO_DO_ENVIO=110 # ETIMEDOUT
  PONTA_DO_HOST=$PASTA/portas/host
  trap 'exec 3>&-; parar_ferramenta; parar_par_virtual; rm -rf "$PASTA"' EXIT
  # A fresh pair and tool for each case.
  iniciar_face() {
    iniciar_par_virtual "$PASTA/portas" || return 1
    "$BALANCA_INI" "$INI" PORTAS COM1 "$PASTA/portas/balanca"
    "${FACE[@]}" --ini "$INI" --resposta-imediata 2>"$PASTA/trafego.log" &
    PID_TOOL=$!
  }
  parar_face() {
    parar_ferramenta
    parar_par_virtual
  }
fi

# The host's end open on descriptor 3.
iniciar() {
  iniciar_face || { echo "FALHA: the pair or the tool did not start"; exit 1; }
  esperar_ate "$LIMITE" monitoracao_e ligada || { echo "FALHA: monitoring did not start"; exit 1; }
  rm -f "$PASTA/sem_resposta" # while the tool started
  exec 3<>"$PONTA_DO_HOST"
}

encerrar() {
  exec 3>&-
  conferir_respostas
  parar_face
}

# AQUADROS whole frames of two kinds, the first kind only before the second:
# the weight changed once, between two replies, and no frame jumped ahead.
# Prints what is wrong, if anything.
conferir_quadros() {
  od -An -v -tx1 -w7 "$1" | awk -v quantos="$2" '
    { linha = $0; gsub(/^ +| +$/, "", linha) }
    NF != 7 || $1 != "02" || $7 != "03" { print "not a frame at " NR ": " linha; exit }
    NR == 1 { primeiro = linha }
    linha != primeiro && segundo == "" { segundo = linha }
    linha != primeiro && linha != segundo { print "a third kind of frame at " NR ": " linha; exit }
    segundo != "" && linha == primeiro { print "a frame of the old weight after the new one at " NR; exit }
    END { if (NR != quantos) print NR " frames, not " quantos }'
}

# The host reads while it writes: everything comes back, in order. Halfway
# through, a command changes the weight and sends it, as the button does:
# that frame goes behind the replies still waiting.
iniciar
timeout "$LIMITE" head -c $(((QUANTOS + 1) * 7)) <&3 >"$PASTA/lido" &
leitor=$!
timeout "$LIMITE" sh -c 'head -c "$1" /dev/zero | tr "\0" "\005"' sh "$QUANTOS" >&3 &
escritor=$!
esperar_ate "$LIMITE" sh -c '[ "$(stat -c %s "$1")" -ge 7000 ]' sh "$PASTA/lido" ||
  falhar "no replies came"
controle peso 2,5 >/dev/null || falhar "peso was refused"
controle enviar >/dev/null || falhar "enviar was refused"
wait "$escritor" || falhar "the host could not write the whole burst"
wait "$leitor" || falhar "the host did not read all replies: $(stat -c %s "$PASTA/lido") bytes of $(((QUANTOS + 1) * 7))"
erro=$(conferir_quadros "$PASTA/lido" $((QUANTOS + 1)))
[ -z "$erro" ] || falhar "$erro"
[ "$(estado monitoracao)" = ligada ] || falhar "monitoring: $(estado monitoracao), $(estado ultimo_erro)"
[ "$(estado pedidos_respondidos)" = "$QUANTOS" ] || falhar "answered: $(estado pedidos_respondidos)"
encerrar

# The host reads slowly while the burst comes, then at full speed
# (host_lento.py), through socat and on a pseudo-terminal the host holds
# itself. Every reply comes whole, monitoring stays on, and the tool counts
# what the host got.
conferir_host_lento() {
  local caso=$1 erro recebidos
  erro=$(conferir_quadros "$PASTA/lido" "$QUANTOS_LENTO")
  [ -z "$erro" ] || falhar "slow host, $caso: $erro"
  [ "$(estado monitoracao)" = ligada ] ||
    falhar "slow host, $caso: monitoring $(estado monitoracao), $(estado ultimo_erro)"
  recebidos=$(($(stat -c %s "$PASTA/lido") / 7))
  [ "$(estado pedidos_respondidos)" = "$recebidos" ] ||
    falhar "slow host, $caso: answered $(estado pedidos_respondidos), got $recebidos"
}
HOST_LENTO=$(dirname "${BASH_SOURCE[0]}")/host_lento.py

iniciar
timeout "$LIMITE" python3 "$HOST_LENTO" ler $((QUANTOS_LENTO * 7)) "$SEGUNDOS_LENTO" "$PASTA/lido" <&3 &
leitor=$!
timeout "$LIMITE" sh -c 'head -c "$1" /dev/zero | tr "\0" "\005"' sh "$QUANTOS_LENTO" >&3 &
escritor=$!
wait "$escritor" || falhar "slow host, socat: could not write the whole burst"
wait "$leitor" || falhar "slow host, socat: did not read all replies: $(stat -c %s "$PASTA/lido") bytes"
conferir_host_lento socat
encerrar

# The terminal of the host's own is a Linux device no Wine COM port leads to.
if [ "$FACE_DE_TESTE" != win32 ]; then
rm -f "$PASTA"/pty*
timeout "$LIMITE" python3 "$HOST_LENTO" pty "$PASTA/pty" "$QUANTOS_LENTO" "$SEGUNDOS_LENTO" "$PASTA/lido" &
host=$!
esperar_ate 60 test -L "$PASTA/pty" || falhar "slow host, own terminal: no terminal"
"$BALANCA_INI" "$INI" PORTAS COM1 "$PASTA/pty"
"${FACE[@]}" --ini "$INI" --resposta-imediata 2>"$PASTA/trafego.log" &
PID_TOOL=$!
esperar_ate 60 monitoracao_e ligada || falhar "slow host, own terminal: monitoring did not start"
: >"$PASTA/pty.vai"
esperar_ate "$LIMITE" test -e "$PASTA/pty.lido" ||
  falhar "slow host, own terminal: did not read all replies: $(stat -c %s "$PASTA/lido") bytes"
conferir_host_lento "own terminal"
parar_ferramenta
: >"$PASTA/pty.fim"
wait "$host" || falhar "slow host, own terminal: the host ended with $?"
fi

# The host writes and never reads: the output stops moving, and the send
# limit ends it as before, the tool answering commands all along.
iniciar
# Its writes fail once the tool lets the port go.
timeout "$LIMITE" sh -c 'head -c "$1" /dev/zero | tr "\0" "\005"' sh "$QUANTOS" >&3 2>/dev/null &
escritor=$!
esperar_ate "$LIMITE" monitoracao_e "parada por erro" ||
  falhar "a host that never reads did not stop monitoring: $(estado monitoracao)"
[[ $(estado ultimo_erro) == "Communication error $ERRO_DO_ENVIO: "* ]] ||
  falhar "error: $(estado ultimo_erro)"
encerrar
kill "$escritor" 2>/dev/null
wait "$escritor" 2>/dev/null

[ "$FALHAS" -eq 0 ] && echo "ok"
exit "$FALHAS"
