#!/usr/bin/env bash
# シャットダウン chosen in the first poses of メールを確認する, against a server that trickles its reply
# to STAT, with the real program and its real timers on a real X server and no system bus, so that
# the power-off is refused: the check ends at once without asking the server anything and says
# nothing, the refusal is said, and a check chosen after it asks the server as any other.
source "$(dirname "$0")/lib.sh"
program=$1
# Online without a dial-up (proxy), no timed checks, シャットダウン in her menu; a balloon closes by
# itself after 5 s.
greeted_for_trickling "$program" fukiClose=1 shutdown=1

# The refusal's box: a window with her title that is not hers.
hers=$(xdotool search --onlyvisible --name 'QTV-52モルヴィク' | head -n 1)
refusal_box() { xdotool search --onlyvisible --name 'QTV-52モルヴィク' 2>/dev/null | grep -vx "$hers" | head -n 1; }

: >"$trace"
choose_first "$x" "$y"
# Her menu again at once, シャットダウン (the last item but one) chosen as soon as it is up.
xdotool mousemove "$x" "$y" click 3 sleep 0.25 key Up Up Return
box=$(wait_output 100 refusal_box) ||
    { echo "the refused power-off was not said:"; cat "$trace"; exit 1; }
awk '/shape ShapePose07/ {on = 1} on && / menu settei$/ {found = 1; exit} /shape ShapePose09/ {exit} END {exit !found}' \
    "$trace" || { echo "シャットダウン was not chosen in the check's first poses:"; cat "$trace"; exit 1; }
sleep 1
! grep -q '^trickling STAT' "$PEER_LOG" || { echo "the cancelled check asked the server:"; cat "$PEER_LOG"; exit 1; }
! grep -qE 'play temp1[67][.]mp3' "$trace" || { echo "the cancelled check spoke:"; cat "$trace"; exit 1; }
xdotool windowfocus --sync "$box" key Return
for _ in $(seq 50); do
    [[ -z $(refusal_box) ]] && break
    sleep 0.1
done
[[ -z $(refusal_box) ]] || { echo "the refusal's box did not close"; exit 1; }

# She lives on, and the next check asks the server.
choose_first "$x" "$y"
wait_output 100 grep -m1 '^trickling STAT' "$PEER_LOG" >/dev/null ||
    { echo "the check after the refused shutdown never asked the server:"; cat "$trace"; cat "$PEER_LOG"; exit 1; }
kill -0 "$SMOKE_APP" || { echo "she ended"; exit 1; }
echo ok
