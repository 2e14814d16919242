#!/usr/bin/env bash
# 終了 chosen in the last poses of a download (はい to a check's offer), with the real program and
# its real timers on a real X server: the download's mail list never opens for a user who is
# leaving, her goodbye starts within 2 s of her menu's opening (a frame of her busy animation that
# has begun runs to its end), and she ends.
source "$(dirname "$0")/lib.sh"
program=$1
# Online without a dial-up (proxy), no timed checks; her offer stays until it is answered.
greeted_for_trickling "$program" fukiClose=0

choose_first "$x" "$y"
wait_output 300 grep -m1 'play temp17[.]mp3' "$trace" >/dev/null || { echo "no offer came:"; cat "$trace"; exit 1; }
# はい, in the offer's balloon.
read -r fx fy < <(window_place fuki)
quits=$(grep -c '^trickling QUIT' "$PEER_LOG" || true)
: >"$trace"
xdotool mousemove $((fx + 60)) $((fy + 109)) click 1
# The download's last session ends (its QUIT), and with it the wait: 終了 in the poses after it.
for _ in $(seq 400); do
    (($(grep -c '^trickling QUIT' "$PEER_LOG" || true) >= quits + 2)) && break
    sleep 0.05
done
sleep 0.2
xdotool mousemove "$x" "$y" click 3 sleep 0.25 key Up Return

mail_list() { xdotool search --onlyvisible --name 'メール確認ウィンドウ' 2>/dev/null | head -n 1; }
goodbye() {
    awk '/ menu settei$/ && !at {at = $1} at && /picture gra[.]Image1[(]2[)]/ {print $1 - at; exit}' "$trace"
}
listed=
for _ in $(seq 200); do
    [[ -n $(mail_list) ]] && listed=1
    after=$(goodbye)
    [[ -n $after ]] && break
    sleep 0.1
done
[[ -n $after ]] || { echo "her goodbye never started:"; cat "$trace"; exit 1; }
# 終了 was chosen in the download's poses: after its busy pose, before her standing one.
awk '/shape ShapePose14/ {busy = 1} busy && / menu settei$/ {found = 1; exit} busy && /picture gra[.]Image1[(]0[)]/ {exit}
    END {exit !found}' "$trace" ||
    { echo "終了 was not chosen before the download's end:"; cat "$trace"; exit 1; }
grep -q '^trickling RETR' "$PEER_LOG" || { echo "終了 was chosen before the messages came:"; cat "$PEER_LOG"; exit 1; }
((after < 2000)) || { echo "her goodbye started ${after} ms after her menu opened:"; cat "$trace"; exit 1; }
for _ in $(seq 100); do
    [[ -n $(mail_list) ]] && listed=1
    kill -0 "$SMOKE_APP" 2>/dev/null || break
    sleep 0.1
done
[[ -z $listed ]] || { echo "the mail list opened for a user who is leaving"; exit 1; }
wait_exit || { echo "she did not end:"; cat "$trace"; exit 1; }
echo "ok: her goodbye began ${after} ms after her menu opened"
