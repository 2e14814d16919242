#!/usr/bin/env bash
# The battery watch on a real X server with its real timers, on a power-supply folder of the test's
# own whose changes the test announces as the kernel does (a power_supply uevent into the socket
# named by MORVIK_UEVENTS). On mains her watch rests: it looks at nothing during a quiet second,
# and the mains unplugged without a word stays unseen; the uevent then wakes it, and her first
# battery pose comes within a beat of it, the gauge after. On battery it keeps looking (the charge
# is not announced), so the charge running low is seen unannounced. Plugged in again, announced,
# her standing pose comes back and her watch rests once more. Nothing else happens meanwhile (no
# input, no balloon): the change alone must wake her watch.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/power_trace.sh"
program=$1
trace=$SMOKE_WORK/trace
export MORVIK_TRACE=$trace

power=$SMOKE_WORK/power
mkdir -p "$power/AC" "$power/BAT0"
printf 'Mains\n' >"$power/AC/type"
printf '1\n' >"$power/AC/online"
printf 'Battery\n' >"$power/BAT0/type"
printf '1\n' >"$power/BAT0/present"
printf 'Charging\n' >"$power/BAT0/status"
printf '64\n' >"$power/BAT0/capacity"
export MORVIK_POWER_SUPPLY=$power
uevents=$SMOKE_WORK/uevents
export MORVIK_UEVENTS=$uevents

# set_attribute FILE VALUE: written whole, as the kernel's attribute changes at once.
set_attribute() {
    printf '%s\n' "$2" >"$1.new"
    mv "$1.new" "$1"
}
# uevent SUPPLY: the kernel's message of a change of SUPPLY, one datagram as its netlink socket
# gives it ("change@DEVPATH" and NUL-separated KEY=value lines).
seqnum=4000
uevent() {
    seqnum=$((seqnum + 1))
    python3 - "$uevents" "$1" "$seqnum" <<'PY'
import socket, sys
path, supply, seqnum = sys.argv[1:]
devpath = "/devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0003:00/power_supply/" + supply
fields = ["change@" + devpath, "ACTION=change", "DEVPATH=" + devpath, "SUBSYSTEM=power_supply",
          "POWER_SUPPLY_NAME=" + supply, "SEQNUM=" + seqnum]
with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as s:
    s.sendto(b"\0".join(f.encode() for f in fields) + b"\0", path)
PY
}
start_x
start_greeted "$program" batflag=1 proxy=1 mailcheckF=0 jiho=0
# At rest: the greeting is over, and her wake-up poses with it.
sleep 2
grep -q 'shape ShapePose04' "$trace" && { echo "battery poses on mains"; cat "$trace"; exit 1; }
[[ -S $uevents ]] || { echo "she listens at no $uevents"; cat "$SMOKE_WORK/stderr"; exit 1; }
resting "on mains"

# Unplugged, and not yet announced: her resting watch does not see it.
mark=$(wc -l <"$trace")
set_attribute "$power/AC/online" 0
set_attribute "$power/BAT0/status" Discharging
sleep 1
if after_mark | grep -qE ' look power$| shape ShapePose04$'; then
    echo "her watch looked without an announcement"
    cat "$trace"
    exit 1
fi
# Announced: the change to battery takes its two poses and then the battery pose with the gauge.
# The first pose must come within a beat (100 ms, and as much again for a busy machine) of her
# hearing of it, by her own clock.
uevent AC
seen_within 1500 ' shape ShapePose04$' >/dev/null || { echo "unplugging was not seen within 1.5 s"; cat "$trace"; exit 1; }
heard=$(first 'uevent power_supply')
shown=$(first 'shape ShapePose04')
[[ -n $heard ]] || { echo "she heard no uevent"; cat "$trace"; exit 1; }
echo "unplugging: shown $((shown - heard)) ms after its uevent"
((shown - heard <= 200)) || { echo "unplugging was not shown within a beat of its uevent"; cat "$trace"; exit 1; }
seen_within 3000 ' shape ShapePose05$' >/dev/null || { echo "no battery pose after unplugging"; cat "$trace"; exit 1; }
sleep 0.5
if [[ -n ${BATTERY_SHOTS:-} ]]; then import -window root "$BATTERY_SHOTS/battery.png"; fi

# On battery the charge is not announced: her watch keeps looking, and sees it run low.
mark=$(wc -l <"$trace")
set_attribute "$power/BAT0/capacity" 15
seen_within 1500 ' shape ShapePose06$' >/dev/null || { echo "the low charge was not seen within 1.5 s"; cat "$trace"; exit 1; }

# Plugged in again: the two poses back and the standing pose.
mark=$(wc -l <"$trace")
set_attribute "$power/AC/online" 1
set_attribute "$power/BAT0/status" Charging
uevent AC
seen_within 1500 ' shape ShapePose03$' >/dev/null || { echo "plugging in was not seen within 1.5 s"; cat "$trace"; exit 1; }
seen_within 3000 ' shape ShapeStandard$' >/dev/null || { echo "no standing pose after plugging in"; cat "$trace"; exit 1; }
sleep 0.5
if [[ -n ${BATTERY_SHOTS:-} ]]; then import -window root "$BATTERY_SHOTS/mains.png"; fi
# On mains she stays as she is, and her watch rests again.
plugged=$mark
resting "on mains again"
awk -v m="$plugged" 'NR > m && / shape ShapeStandard$/ {s = 1} s && / shape ShapePose0[56]$/ {bad = 1} END {exit bad}' "$trace" ||
    { echo "a battery pose came back on mains"; cat "$trace"; exit 1; }
kill -0 "$SMOKE_APP" || { echo "she ended"; cat "$SMOKE_WORK/stderr"; exit 1; }
echo ok
