#!/usr/bin/env bash
# 終了 chosen in the end poses of メールを確認する (the server has answered: two messages wait),
# with the real program and its real timers on a real X server: the check says nothing of what it
# found (no offer with はい／いいえ) and takes no further pose, her goodbye starts within 1.5 s of
# her menu's opening, and she ends.
source "$(dirname "$0")/lib.sh"
program=$1
# Online without a dial-up (proxy), no timed checks; her balloons close by themselves only as their
# clips end.
greeted_for_trickling "$program" fukiClose=0

: >"$trace"
choose_first "$x" "$y"
# Her end poses begin (her first pose after the one held while the server was asked): her menu at
# once, its last item chosen as soon as it is up.
# (Read a line at a time as the trace grows: the pose is seen as soon as it is written.)
held= ending=
while IFS= read -r line; do
    [[ $line == *' shape ShapePose09' ]] && held=1
    [[ -n $held && $line == *' shape ShapePose08' ]] && { ending=1; break; }
done < <(timeout 40 tail -n +1 -f "$trace")
[[ -n $ending ]] || { echo "the check never reached its end poses:"; cat "$trace"; exit 1; }
xdotool mousemove "$x" "$y" click 3 sleep 0.1 key Up Return

# Her goodbye's bow: its first pose after her menu's second opening.
goodbye() {
    awk '/ menu settei$/ {menus++; if (menus == 2) at = $1} at && /picture gra[.]Image1[(]2[)]/ {print $1 - at; exit}' "$trace"
}
after=$(wait_output 200 goodbye) || { echo "her goodbye never started:"; cat "$trace"; exit 1; }
# 終了 was chosen in the first of the end poses: after the check's held pose had given way, before
# the next pose.
awk '/shape ShapePose09/ {held = 1} held && /shape ShapePose08/ {ending = 1} ending && / menu settei$/ {found = 1; exit}
    ending && /shape ShapePose07/ {exit} END {exit !found}' "$trace" ||
    { echo "終了 was not chosen in the check's first end pose:"; cat "$trace"; exit 1; }
# The goodbye came as soon as that pose was over: no further pose of the check.
awk '/ menu settei$/ {menus++} menus == 2 && /shape ShapePose07/ {found = 1} menus == 2 && /picture gra[.]Image1[(]2[)]/ {exit}
    END {exit found}' "$trace" || { echo "the check went on to its next pose:"; cat "$trace"; exit 1; }
grep -q '^trickling STAT' "$PEER_LOG" || { echo "the server was never asked"; cat "$PEER_LOG"; exit 1; }
((after < 1500)) || { echo "her goodbye started ${after} ms after her menu opened:"; cat "$trace"; exit 1; }
wait_exit || { echo "she did not end:"; cat "$trace"; exit 1; }
# Nothing of the check was said: her farewell is the one balloon, and neither the offer (voice 17)
# nor "no mail" (voice 11) was played.
[[ $(grep -c ' balloon open$' "$trace") == 1 ]] || { echo "a balloon besides her farewell:"; cat "$trace"; exit 1; }
! grep -qE 'play temp1[17][.]mp3' "$trace" || { echo "the check spoke:"; cat "$trace"; exit 1; }
echo "ok: her goodbye began ${after} ms after her menu opened"
