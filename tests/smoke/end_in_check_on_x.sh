#!/usr/bin/env bash
# 終了 chosen in the first poses of メールを確認する, against a server that trickles its reply to
# STAT over about 8 s, with the real program and its real timers on a real X server: the check
# ends at once and says nothing (no offer with はい／いいえ, no failure), her goodbye starts within
# 1.5 s of her menu's opening, nothing is fetched from the server, and she ends.
source "$(dirname "$0")/lib.sh"
program=$1
# Online without a dial-up (proxy), no timed checks; a balloon closes by itself after 5 s.
greeted_for_trickling "$program" fukiClose=1

: >"$trace"
choose_first "$x" "$y"
# Her menu again at once, its last item chosen as soon as it is up.
xdotool mousemove "$x" "$y" click 3 sleep 0.25 key Up Return

# Her goodbye's bow: its first pose after her menu's second opening (up to 40 s).
goodbye() {
    awk '/ menu settei$/ {menus++; if (menus == 2) at = $1} at && /picture gra[.]Image1[(]2[)]/ {print $1 - at; exit}' "$trace"
}
after=$(wait_output 400 goodbye) || { echo "her goodbye never started:"; cat "$trace"; exit 1; }
# 終了 was chosen in the check's first poses: after its first pose, before it waits on the server.
awk '/shape ShapePose07/ {on = 1} on && / menu settei$/ {found = 1; exit} /shape ShapePose09/ {exit} END {exit !found}' \
    "$trace" || { echo "終了 was not chosen in the check's first poses:"; cat "$trace"; exit 1; }
((after < 1500)) || { echo "her goodbye started ${after} ms after her menu opened:"; cat "$trace"; exit 1; }
wait_exit || { echo "she did not end:"; cat "$trace"; exit 1; }
# Nothing of the check was said: the farewell is the one balloon after the menu, and neither the
# offer (voice 17) nor a failure (voice 16) was played.
[[ $(awk '/ menu settei$/ {on = 1} on && / balloon open$/' "$trace" | wc -l) == 1 ]] ||
    { echo "a balloon besides her farewell:"; cat "$trace"; exit 1; }
! grep -qE 'play temp1[67][.]mp3' "$trace" || { echo "the check spoke:"; cat "$trace"; exit 1; }
! grep -qE '^trickling (RETR|DELE)' "$PEER_LOG" || { echo "the server was touched:"; cat "$PEER_LOG"; exit 1; }
echo "ok: her goodbye began ${after} ms after her menu opened"
