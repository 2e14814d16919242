#!/usr/bin/env bash
# Files let go while a mail check waits on its server (a POP3 server that trickles its reply to
# STAT over about 8 s), with the real program and its real timers on a real X server: no drop is
# told "taken" and then lost, and no drag source is left hanging.
# - early.zip: carried onto her in the check's first poses (its source told it may drop there),
#   let go during the wait: taken, and unpacked once the check's offer has closed.
# - late.zip: carried onto her and let go during the wait: refused, its source told so at once,
#   and never unpacked.
source "$(dirname "$0")/lib.sh"
program=$1 drag_source=$2
drop_zips early late rest
# Online without a dial-up (proxy), no timed checks; a balloon closes by itself after 5 s.
greeted_for_trickling "$program" fukiClose=1

# let_go NAME: lets the button go; the drag source NAME says how its drop went within 5 s, and
# when it was let go onto her, her last word on it (XdndFinished).
let_go() {
    xdotool mouseup 1
    wait_output 50 grep '^dropped' "$SMOKE_WORK/$1.log" >/dev/null ||
        { echo "the drag of $1.zip never ended: its source hangs"; cat "$trace"; exit 1; }
    grep -qx "dropped 0" "$SMOKE_WORK/$1.log" && return 0
    wait_output 50 grep -x finished "$SMOKE_WORK/$1.log" >/dev/null ||
        { echo "$1.zip was let go, but she never finished it for its source"; cat "$trace"; exit 1; }
}
# waiting: the check is waiting on the server's reply to STAT (asked, and nothing asked since).
waiting() { [[ $(tail -n 1 "$PEER_LOG") == "trickling STAT" ]]; }
outcome() { tr '\n' ' ' <"$SMOKE_WORK/$1.log"; }

source_at early "$files/early.zip" 40
source_at late "$files/late.zip" 140
: >"$trace"
choose_first "$x" "$y"
drag_onto 40
wait_output 100 grep -x "trickling STAT" "$PEER_LOG" >/dev/null || { echo "STAT was never asked"; cat "$PEER_LOG"; exit 1; }
sleep 0.5
waiting || { echo "the wait was over before early.zip was let go"; cat "$PEER_LOG"; exit 1; }
let_go early
drag_onto 140
waiting || { echo "the wait was over before late.zip was let go"; cat "$PEER_LOG"; exit 1; }
let_go late
waiting || { echo "the wait was over before late.zip's source was answered"; cat "$PEER_LOG"; exit 1; }

# early.zip was taken (its source told so, also by her last word), and waits.
[[ $(outcome early) == "ready dropped 1 accepted 1 finished " ]] ||
    { echo "early.zip, taken before the wait: $(outcome early)"; cat "$trace"; exit 1; }
# late.zip was refused: its source never let go of it onto her.
grep -qx "dropped 0" "$SMOKE_WORK/late.log" || { echo "late.zip, carried in during the wait: $(outcome late)"; exit 1; }

# The check ends with its offer, which closes by itself; only then is early.zip unpacked.
wait_output 300 grep -m1 'play temp17[.]mp3' "$trace" >/dev/null || { echo "the check never made its offer"; cat "$trace"; exit 1; }
[[ ! -e $HOME/Desktop/early ]] || { echo "early.zip was unpacked while the check ran"; cat "$trace"; exit 1; }
wait_output 300 grep -m1 ' balloon closed$' "$trace" >/dev/null || { echo "the check's offer never closed"; cat "$trace"; exit 1; }
wait_output 300 ls "$HOME/Desktop/early/a/b.txt" >/dev/null || { echo "early.zip was taken and never unpacked"; cat "$trace"; exit 1; }
sleep 1
[[ ! -e $HOME/Desktop/late ]] || { echo "the refused late.zip was unpacked"; exit 1; }
echo ok
