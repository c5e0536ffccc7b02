#!/usr/bin/env bash
# The ports the tool makes itself, read by real clients: Debian's pyserial
# through its own socket:// and rfc2217:// handlers and its plain serial
# port (under balanca-host), socat as a raw TCP client, balanca-consulta on
# every form. Each network form in both reply modes: the first reading
# and then one set by balanca-controle; a second host refused while the
# first reads on; a host gone mid-frame, then another; line changes and
# purges between requests; 0xFF both ways; several replies on one
# connection across the tick mode's reopens. Only 127.0.0.1; every wait
# bounded. The eighth argument is the form (tcp, rfc2217 or pty); a ninth,
# "janela", runs the Qt window (offscreen) instead of the scale with no
# window.
set -uo pipefail
BALANCA_VIRTUAL=$1 BALANCA_INI=$2 BALANCA_CONTROLE=$3 BALANCA_HOST=$4 BALANCA_CONSULTA=$5
SCRIPTS=$6 AQUI=$7 FORMA=$8
source "$SCRIPTS/par_virtual.sh"
if [ "${9:-}" = janela ]; then
  FACE=(env QT_QPA_PLATFORM=offscreen "$BALANCA_VIRTUAL" --monitorar)
else
  FACE=("$BALANCA_VIRTUAL" --sem-janela)
fi
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import serial' 2>/dev/null || { echo "Debian's python3-serial is missing"; exit 77; }
command -v socat >/dev/null || { echo "socat is missing"; exit 77; }

PASTA=$(mktemp -d "${TMPDIR:-/tmp}/portas proprias ç.XXXXXX")
mkdir -m 0700 "$PASTA/runtime"
export XDG_RUNTIME_DIR=$PASTA/runtime
INI=$PASTA/balanca-virtual.INI
LOG=$PASTA/trafego.log
PID_TOOL=""
parar_ferramenta() {
  [ -n "$PID_TOOL" ] || return 0
  encerrar_processo "$PID_TOOL" 10
  PID_TOOL=""
}
trap 'parar_ferramenta; rm -rf "$PASTA"' EXIT
FALHAS=0
falhar() { echo "FALHA: $*"; FALHAS=$((FALHAS + 1)); }
readonly INICIAL="02 30 31 30 30 30 03" # 1,000 kg, the tool's first reading
readonly DEFINIDO="02 30 37 33 31 38 03" # 7,318 kg

cliente() { timeout 60 "$PYTHON" "$AQUI/cliente_pyserial.py" "$@" 2>&1; }
controle() { "$BALANCA_CONTROLE" --ini "$INI" "$@"; }
estado() { controle estado | sed -n "s/^$1=//p"; }
no_registro() { grep -qF -- "$1" "$LOG"; }
tem_bytes() { [ "$(stat -c %s "$1")" -ge "$2" ]; }
porta_livre() {
  "$PYTHON" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The tool on COM1=AENTRADA, in the reply mode of AMODO.
comecar() {
  local entrada=$1 modo=$2 opcoes=()
  [ "$modo" = imediata ] && opcoes=(--resposta-imediata)
  rm -f "$INI"
  "$BALANCA_INI" "$INI" PORTAS COM1 "$entrada"
  : >"$LOG"
  "${FACE[@]}" --ini "$INI" "${opcoes[@]}" 2>"$LOG" &
  PID_TOOL=$!
}

# The same, waiting for its port.
iniciar() {
  comecar "$@"
  esperar_ate 60 no_registro "porta aberta: COM1" ||
    { falhar "$entrada ($modo): the port did not open: $(cat "$LOG")"; return 1; }
}

testar_rede() {
  local forma=$1 modo=$2 porta url saida esperado
  porta=$(porta_livre)
  [ "$forma" = tcp ] && url=socket://127.0.0.1:$porta || url=rfc2217://127.0.0.1:$porta
  iniciar "$forma://:$porta" "$modo" || return
  local caso="$forma ($modo)"
  no_registro "$forma://:$porta: esperando um host" || falhar "$caso: no word of waiting"

  # Two requests on one connection: in the tick mode the port is closed and
  # reopened before each reply, and the host keeps its connection.
  saida=$(cliente ler "$url" 2)
  [ "$saida" = "$INICIAL"$'\n'"$INICIAL" ] || falhar "$caso: first reading: $saida"
  controle peso 7,318 >/dev/null
  saida=$(cliente ler "$url" 1)
  [ "$saida" = "$DEFINIDO" ] || falhar "$caso: weight set: $saida"
  [ "$(grep -c "host 127.0.0.1:[0-9]* saiu" "$LOG")" = 2 ] ||
    falhar "$caso: one connection per client expected: $(grep -F "$forma://" "$LOG")"
  timeout 60 "$BALANCA_CONSULTA" "$forma://127.0.0.1:$porta" --vezes 2 --intervalo 100 \
    --espera 07318 >"$PASTA/consulta" 2>&1 || falhar "$caso: balanca-consulta: $(cat "$PASTA/consulta")"

  if [ "$forma" = tcp ]; then esperado="segundo leu: "; else
    esperado="segundo leu: balanca-virtual: porta ocupada por 127.0.0.1:"; fi
  saida=$(cliente segundo "$url")
  [[ $saida == "$DEFINIDO"$'\n'"$esperado"*$'\n'"$DEFINIDO" ]] || falhar "$caso: second host: $saida"
  no_registro "recusado o host 127.0.0.1:" || falhar "$caso: the refusal is not in the log"

  saida=$(cliente meio "$url")
  [ "$saida" = "02 30" ] || falhar "$caso: mid-frame host: $saida"
  saida=$(cliente ler "$url" 1)
  [ "$saida" = "$DEFINIDO" ] || falhar "$caso: the host after one gone mid-frame: $saida"

  saida=$(cliente mudar "$url")
  esperado="$DEFINIDO"$'\n'"$DEFINIDO"$'\n'"$DEFINIDO"$'\n'"cts=True dsr=True cd=True"
  [ "$saida" = "$esperado" ] || falhar "$caso: line changes and purges: $saida"
  if [ "$forma" = rfc2217 ]; then
    no_registro "o host pede a linha 4800 8N1; a balança está em 9600 8N1" ||
      falhar "$caso: the host's other line is not in the log"
    [ "$(estado rede_linha_do_host)" = "9600 8N1" ] || falhar "$caso: estado: $(controle estado)"
  fi

  controle falha ruido 1 >/dev/null
  saida=$(cliente ler "$url" 1)
  [ "$saida" = "ff e0 fc $DEFINIDO" ] || falhar "$caso: 0xFF towards the host: $saida"
  saida=$(cliente iac "$url")
  [ "$saida" = "$DEFINIDO" ] || falhar "$caso: after 0xFF: $saida"
  no_registro "recebido FF FF FF" || falhar "$caso: 0xFF towards the scale: $(grep recebido "$LOG" | tail -3)"

  [ "$(estado rede_host)" = nenhum ] || falhar "$caso: estado after the hosts: $(estado rede_host)"
  # The last host's: three 0xFF and a request in, one frame out.
  [ "$(estado rede_bytes_do_host)" = 4 ] || falhar "$caso: bytes from the host: $(controle estado)"
  [ "$(estado rede_bytes_para_o_host)" = 7 ] || falhar "$caso: bytes to the host: $(controle estado)"

  if [ "$forma" = tcp ]; then
    # socat's input stays open until the frame is in: a host that closes
    # its side has gone.
    : >"$PASTA/socat"
    { printf '\005'; esperar_ate 30 tem_bytes "$PASTA/socat" 7; } |
      timeout 60 socat - "TCP:127.0.0.1:$porta" >"$PASTA/socat"
    saida=$(od -An -v -tx1 "$PASTA/socat" | xargs)
    [ "$saida" = "$DEFINIDO" ] || falhar "$caso: socat as the host: $saida"
  elif [ "$modo" = tick ]; then
    testar_hostis "$porta"
  fi
  parar_ferramenta
}

# The address written is the only one listened on: ::1 is no 127.0.0.1;
# and only while its port is the chosen one.
testar_endereco() {
  local porta saida
  "$PYTHON" -c 'import socket; socket.socket(socket.AF_INET6).bind(("::1", 0))' 2>/dev/null ||
    { echo "no ::1 here: address case skipped"; return; }
  porta=$(porta_livre)
  iniciar "tcp://[::1]:$porta" tick || return
  esperar_ate 30 no_registro "esperando um host" || falhar "tcp on ::1: no word of waiting"
  saida=$(cliente ler "socket://[::1]:$porta" 1)
  [ "$saida" = "$INICIAL" ] || falhar "tcp on ::1: $saida"
  saida=$(cliente ler "socket://127.0.0.1:$porta" 1)
  [[ $saida == *"Connection refused"* ]] || falhar "tcp on ::1 reached on 127.0.0.1: $saida"
  # Another port chosen: this one listens no more.
  controle porta COM2 >/dev/null
  saida=$(cliente ler "socket://[::1]:$porta" 1)
  [[ $saida == *"Connection refused"* ]] || falhar "tcp on ::1 still listens after another port was chosen: $saida"
  parar_ferramenta
}

# What no client should send: answered or closed, and the next one served.
testar_hostis() {
  local porta=$1 caso saida
  for caso in longa:fechou fora:resposta inundacao:quadro silencio:fechou; do
    saida=$(timeout 60 "$PYTHON" "$AQUI/hostil.py" "${caso%%:*}" "$porta" 2>&1)
    [ "$saida" = "${caso#*:}" ] || falhar "rfc2217: hostile client ${caso%%:*}: $saida"
  done
  no_registro "subnegociação Telnet sem fim" || falhar "rfc2217: endless subnegotiation not in the log"
  no_registro "não negociou a COM-PORT-OPTION" || falhar "rfc2217: silent client not in the log"
  saida=$(cliente ler "rfc2217://127.0.0.1:$porta" 1)
  [ "$saida" = "$DEFINIDO" ] || falhar "rfc2217: the host after the hostile ones: $saida"
}

# pty:PATH: a stale link of an earlier run replaced, the host's end read by
# pyserial's serial port and by balanca-consulta, the link gone at the end.
testar_pty() {
  local modo=$1 link="$PASTA/portas/balança" saida caso="pty ($modo)"
  mkdir -p "$PASTA/portas"
  ln -sfn /dev/pts/999999 "$link"
  iniciar "pty:portas/balança" "$modo" || return
  [[ $(readlink "$link") == /dev/pts/* && -c $link ]] || falhar "$caso: no link to a pty: $(ls -l "$link")"
  saida=$(timeout 60 "$BALANCA_HOST" -- "$PYTHON" "$AQUI/cliente_pyserial.py" ler "$link" 2 2>&1)
  [ "$saida" = "$INICIAL"$'\n'"$INICIAL" ] || falhar "$caso: pyserial: $saida"
  controle peso 7,318 >/dev/null
  timeout 60 "$BALANCA_CONSULTA" "$link" --vezes 2 --intervalo 100 --espera 07318 >"$PASTA/consulta" 2>&1 ||
    falhar "$caso: balanca-consulta: $(cat "$PASTA/consulta")"
  parar_ferramenta
  [ ! -e "$link" ] && [ ! -L "$link" ] || falhar "$caso: the link outlived the tool"
}

# A link that is not stale is never taken: a file stays as it was.
testar_pty_ocupado() {
  local link="$PASTA/portas/ocupado"
  mkdir -p "$PASTA/portas"
  echo meu >"$link"
  comecar "pty:$link" tick
  esperar_ate 30 no_registro "Communication error 17: " && no_registro "(pty:$link)" || falhar "pty: a file in the way: $(cat "$LOG")"
  [ "$(cat "$link")" = meu ] || falhar "pty: the file was touched"
  parar_ferramenta
}

for modo in tick imediata; do
  case $FORMA in
  tcp | rfc2217) testar_rede "$FORMA" "$modo" ;;
  pty) testar_pty "$modo" ;;
  esac
done
[ "$FORMA" = pty ] && testar_pty_ocupado
[ "$FORMA" = tcp ] && testar_endereco

[ "$FALHAS" -eq 0 ] && echo "ok" && exit 0
exit 1
