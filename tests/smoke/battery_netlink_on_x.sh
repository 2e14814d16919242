#!/usr/bin/env bash
# The battery watch as on a user's desktop: her own folder of supplies (sysfs), her own netlink socket
# of the kernel's uevents, no stand-in for either. On mains her watch rests; a power-supply uevent on
# the kernel's multicast group wakes it, and it looks within a beat; then it rests again. A uevent
# of another subsystem is not taken for a supply's.
#
# The kernel sends its uevents only to the networks of the first user namespace, so the test runs in
# a network of its own (nothing it sends reaches the machine's other listeners) but in the first
# user namespace, and sends there what the kernel would; that takes root. Elsewhere, or on a
# computer running on battery (where her watch never rests), it is skipped.
if [[ -z ${MORVIK_NETLINK_NETWORK:-} ]]; then
    if [[ $(tr -s ' \n' ' ' </proc/self/uid_map) != ' 0 0 4294967295 ' ]] || ((EUID != 0)); then
        echo "skipped: not root in the first user namespace"
        exit 77
    fi
    exec env MORVIK_NETLINK_NETWORK=1 unshare --net -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/power_trace.sh"
program=$1
trace=$SMOKE_WORK/trace
export MORVIK_TRACE=$trace
unset MORVIK_POWER_SUPPLY MORVIK_UEVENTS
ip link set lo up 2>/dev/null || true

supplies=/sys/class/power_supply
for supply in "$supplies"/*; do
    if [[ $(cat "$supply/type" 2>/dev/null) == Battery && $(cat "$supply/status" 2>/dev/null) == Discharging ]]; then
        echo "skipped: this computer runs on battery"
        exit 77
    fi
done

# uevent SUBSYSTEM: the kernel's message of a change of one device of SUBSYSTEM, sent as the kernel
# sends it: one datagram to the multicast group of its netlink uevent socket.
seqnum=4000
uevent() {
    seqnum=$((seqnum + 1))
    python3 - "$1" "$seqnum" <<'PY'
import socket, sys
subsystem, seqnum = sys.argv[1:]
devpath = "/devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0003:00/" + subsystem + "/AC"
fields = ["change@" + devpath, "ACTION=change", "DEVPATH=" + devpath, "SUBSYSTEM=" + subsystem,
          "SEQNUM=" + seqnum]
NETLINK_KOBJECT_UEVENT = 15
with socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_KOBJECT_UEVENT) as s:
    s.sendto(b"\0".join(f.encode() for f in fields) + b"\0", (0, 1))
PY
}

start_x
start_greeted "$program" batflag=1 proxy=1 mailcheckF=0 jiho=0
sleep 2
resting "on mains"

mark=$(wc -l <"$trace")
uevent power_supply
seen_within 1500 ' uevent power_supply$' >/dev/null || { echo "she heard no uevent within 1.5 s"; cat "$trace"; exit 1; }
seen_within 1500 ' look power$' >/dev/null || { echo "her watch did not look within 1.5 s of the uevent"; cat "$trace"; exit 1; }
heard=$(first 'uevent power_supply')
looked=$(first 'look power')
echo "looked $((looked - heard)) ms after the uevent"
# Within a beat (100 ms, and as much again for a busy machine), by her own clock.
((looked - heard <= 200)) || { echo "her watch did not look within a beat of the uevent"; cat "$trace"; exit 1; }
resting "after the uevent"

mark=$(wc -l <"$trace")
uevent usb
sleep 0.5
if after_mark | grep -q ' uevent power_supply$'; then
    echo "a uevent of another subsystem was taken for a supply's"
    cat "$trace"
    exit 1
fi
kill -0 "$SMOKE_APP" || { echo "she ended"; cat "$SMOKE_WORK/stderr"; exit 1; }
echo ok
