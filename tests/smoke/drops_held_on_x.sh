#!/usr/bin/env bash
# Files dropped while she moves and then speaks, with the real program and its real timers on a
# real X server: a file she takes is handled once what she said meanwhile has closed, never taken
# and then lost (else its drag source is told that it was refused).
# - A ZIP let go during her bow at start-up: her greeting follows, and once it has closed the ZIP
#   is unpacked; a second ZIP let go while her greeting stands is refused.
# - A ZIP let go in the first poses of メールを確認する (against a server that refuses the
#   password): the check's failure is said, and once it has closed the ZIP is unpacked.
source "$(dirname "$0")/lib.sh"
program=$1 drag_source=$2
mail_net
drop_zips bow second poses

start_pop3_peers "$refusing"
mail_accounts taro:wrong
start_x

# let_go_in NAME FIRST LAST: lets the button go and waits for the drag source NAME to say how its
# drop went; the drop came (or, when refused, the button was let go) after a trace line matching
# FIRST and before any matching LAST.
let_go_in() {
    xdotool mouseup 1
    wait_output 50 grep '^dropped' "$SMOKE_WORK/$1.log" >/dev/null || { echo "the drag of $1.zip never ended"; exit 1; }
    if grep -qx "dropped 0" "$SMOKE_WORK/$1.log"; then
        awk -v a="$2" -v c="$3" '$0 ~ a {on = 1} on && $0 ~ c {exit 1} END {exit !on}' "$trace" && return 0
    else
        wait_output 50 grep ' drop$' "$trace" >/dev/null || { echo "$1.zip was taken, but no drop came"; exit 1; }
        awk -v a="$2" -v c="$3" '$0 ~ a {on = 1} on && $0 ~ c && !seen {exit 1} on && / drop$/ {seen = 1}
            END {exit !seen}' "$trace" && return 0
    fi
    echo "$1.zip was not let go between $2 and $3:"
    cat "$trace"
    exit 1
}
# handled NAME: the ZIP of the drag source NAME ends up unpacked on the desktop, or its source was
# told that the drop was refused; a taken drop never goes unhandled (waits up to 40 s).
handled() {
    for _ in $(seq 400); do
        [[ -e $HOME/Desktop/$1/a/b.txt ]] && grep -qx "dropped 1" "$SMOKE_WORK/$1.log" && return 0
        grep -qx "dropped 0" "$SMOKE_WORK/$1.log" && [[ ! -e $HOME/Desktop/$1 ]] && return 0
        sleep 0.1
    done
    echo "the drop of $1.zip was taken ($(tr '\n' ' ' <"$SMOKE_WORK/$1.log")) and never handled:"
    cat "$trace"
    return 1
}
# Closes her balloon with a click once it is up.
close_balloon() {
    wait_window fuki >/dev/null || return 1
    xdotool mousemove "$x" "$y" click 1
    for _ in $(seq 50); do
        [[ -z $(first_window fuki) ]] && return 0
        sleep 0.1
    done
    echo "her balloon did not close on a click"
    return 1
}

# 1. During her bow: the drag is carried onto her as her window maps, and let go at her bow's
# first frame.
source_at bow "$files/bow.zip" 40
# Online without a dial-up (proxy), no timed checks; her balloons close by themselves only as their
# clips end.
start_morvik "$program" 300 200 proxy=1 mailcheckF=0 fukiClose=0 portSV1=$refusing
wait_window morvik >/dev/null
read -r wx wy < <(window_place morvik)
x=$((wx + 75)) y=$((wy + 150))
drag_onto 40
wait_output 100 grep -m1 'picture gra[.]Image1[(]2[)]' "$trace" >/dev/null || { echo "she never bowed"; cat "$trace"; exit 1; }
let_go_in bow 'picture gra[.]Image1[(]0[)]' ' balloon open$'
# While the taken ZIP waits for her greeting to close, a second one is refused and left alone.
if grep -qx "dropped 1" "$SMOKE_WORK/bow.log"; then
    source_at second "$files/second.zip" 240
    wait_output 100 grep -m1 ' balloon open$' "$trace" >/dev/null || { echo "she never greeted"; cat "$trace"; exit 1; }
    drag_onto 240
    xdotool mouseup 1
    wait_output 50 grep '^dropped' "$SMOKE_WORK/second.log" >/dev/null || { echo "the second drag never ended"; exit 1; }
    ! grep -q ' balloon closed$' "$trace" || { echo "her greeting closed before the second ZIP came"; cat "$trace"; exit 1; }
    grep -qx "dropped 0" "$SMOKE_WORK/second.log" ||
        { echo "a second ZIP was taken while the first waited: $(cat "$SMOKE_WORK/second.log")"; exit 1; }
fi
handled bow || exit 1
[[ ! -e $HOME/Desktop/second ]] || { echo "the refused ZIP was unpacked"; exit 1; }
close_balloon || exit 1

# 2. In the check's first poses: メールを確認する, then the drag at once.
source_at poses "$files/poses.zip" 140
: >"$trace"
choose_first "$x" "$y"
drag_onto 140
let_go_in poses 'shape ShapePose07' 'shape ShapePose09'
handled poses || exit 1
grep -q "play temp16.mp3" "$trace" || { echo "the check's failure was not said"; cat "$trace"; exit 1; }
echo ok
