#!/usr/bin/env bash
# bench/idle.sh [--against REV]... [SECONDS]: what the resting character costs, beside two other
# resident X programs measured in the same run (oneko, an animated cat, and gnubiff, a GTK mail
# notifier) and a bare Qt window with an empty 100 ms timer (what any Qt program pays for her 100 ms
# beat), each on a private Xvfb server with a sound server of its own (PulseAudio with a null sink,
# as scripts/sound_server.sh starts it: a desktop has one, and what she costs depends on it). Her
# rows: awake; asleep (started so with MORVIK_ASLEEP: she says her falling-asleep clip every 3 s);
# awake with SDL's silent driver (SDL_AUDIODRIVER=dummy), as on a machine without sound; an earlier
# revision's awake and asleep. Prints CPU of one core, RSS, context switches and wake-ups
# (the voluntary ones: a thread that slept woke; the others are preemptions, which the machine's load
# decides) of all threads (those that ended meanwhile too: each is looked at every 100 ms) per
# second over SECONDS (30) after a settle (SETTLE, 15 s: her bow and the
# greeting's clip are over by then, so she is at rest), her wake-ups by thread, the system calls she
# makes in STRACE_SECONDS (10; strace -c -f), and how fast her window maps after exec beside a bare
# Qt window of the same size (median of MAP_RUNS, 5), with a session bus as every desktop has one
# and without one, where Qt's accessibility bridge has a bus started (dbus-launch) when the event
# loop starts: a bare window shown from its event loop, as she is, pays that too. While they rest,
# the state of each sound server's sink is looked at every second (RUNNING while a stream plays on
# it; IDLE, then SUSPENDED, once none does), with the streams left at the end and the CPU the sound
# server spent meanwhile (what her stream costs a desktop beside her own); oneko's as the baseline.
# --against REV also builds her program as it was at REV (a git revision: a branch, a tag, a
# commit; given again, at each) and measures it beside today's in the same run, on the same load,
# with the ratios of the two: figures of separate runs differ more than a slip does. The Nth REV's
# tree and build are kept in $MORVIK_BUILD/against/N (a detached git worktree, remove it with git
# worktree remove), moved to whichever revision is asked there next: a later run builds only what
# changed between the two.
# Not a test: figures depend on the machine. Installs what it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
against=()
while [[ ${1:-} == --against ]]; do
    [[ -n ${2:-} ]] || { echo "usage: bench/idle.sh [--against REV]... [SECONDS]" >&2; exit 2; }
    against+=("$2")
    shift 2
done
seconds=${1:-30}
settle=${SETTLE:-15}
strace_seconds=${STRACE_SECONDS:-10}
map_runs=${MAP_RUNS:-5}
source "$root/scripts/lib.sh"
source "$root/scripts/sound_server.sh"
morvik_install_deps build bench-idle
morvik_build
morvik=$MORVIK_BUILD/bin/morvik

# Each earlier program: its own tree at REV and its own build, beside today's. Only what she needs
# at rest is built: the program and the dialogue database her greeting speaks from (without it
# her greeting never ends, and she never blinks: a rest that costs less than hers).
declare -A program_of label_of
earlier=()
for rev in "${against[@]}"; do
    commit=$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}") ||
        { echo "bench/idle.sh: no revision $rev in $root" >&2; exit 2; }
    tree=$MORVIK_BUILD/against/${#earlier[@]}
    if [[ -e $tree/.git ]]; then
        git -C "$tree" checkout --detach --force --quiet "$commit"
    else
        git -C "$root" worktree prune
        git -C "$root" worktree add --detach --quiet "$tree" "$commit"
    fi
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    morvik_compile "$tree/build" --target morvik morvik_heart
    name=earlier${#earlier[@]}
    earlier+=("$name")
    program_of[$name]=$tree/build/bin/morvik
    label_of[$name]="morvik at $rev"
    label_of[${name}_asleep]="morvik at $rev asleep"
done

work=$(mktemp -d)
pids=()
bus_pid=
cleanup() {
    for p in "${pids[@]}" $bus_pid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT


# xvfb NAME: starts a private Xvfb; its display number goes to $display.
xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/$1.display" 2>/dev/null &
    pids+=($!)
    echo $! >"$work/$1.xvfb"
    for _ in $(seq 100); do [[ -s $work/$1.display ]] && break; sleep 0.05; done
    display=$(<"$work/$1.display")
}

# A settled program folder: placed, first run done, no sound device needed. Each program has its
# own copy and its own runtime folder: two of hers would otherwise be one instance.
settled_home() { # settled_home NAME: makes the folder, prints it
    mkdir -p "$work/home-$1"
    printf '[%s]\ntop=400\nleft=300\n' "$(id -un)" >"$work/home-$1/mailSet.ini"
    echo "$work/home-$1"
}
mkdir -p "$work/xdg"

# A session bus of this run's own, as a desktop session has.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
bus_pid=$(<"$work/bus.pid")
bus_address=$(<"$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS=$bus_address

declare -A server_of cookie_of server_pid
start() { # start NAME COMMAND...: on its own display and sound server, with its own folders; records the pid
    local name=$1 display
    shift
    xvfb "$name"
    morvik_sound_server "$work/sound-$name"
    pids+=("$MORVIK_SOUND_SERVER")
    server_of[$name]=$PULSE_SERVER cookie_of[$name]=$PULSE_COOKIE server_pid[$name]=$MORVIK_SOUND_SERVER
    mkdir -m 700 -p "$work/runtime-$name"
    DISPLAY=:$display HOME=$work/xdg MORVIK_HOME=$(settled_home "$name") XDG_RUNTIME_DIR=$work/runtime-$name \
        QT_QPA_PLATFORM=xcb "$@" >"$work/$name.log" 2>&1 &
    eval "pid_$name=$!"
    pids+=($!)
    unset PULSE_SERVER PULSE_COOKIE
}
sink() { # sink NAME FUNCTION: runs morvik_sink_state or morvik_sink_inputs on NAME's sound server
    PULSE_SERVER=${server_of[$1]} PULSE_COOKIE=${cookie_of[$1]} "$2"
}

# CPU time in nanoseconds, summed over the threads (schedstat); clock ticks of 10 ms were too coarse
# for programs that use a few of them in half a minute.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

earlier_asleep=()
for name in "${earlier[@]}"; do earlier_asleep+=("${name}_asleep"); done
programs=(morvik morvik_asleep morvik_dummy "${earlier[@]}" "${earlier_asleep[@]}" oneko gnubiff qt_tick)
start morvik "$morvik"
start morvik_asleep env MORVIK_ASLEEP=1 "$morvik"
start morvik_dummy env SDL_AUDIODRIVER=dummy "$morvik"
label_of[morvik_asleep]="morvik asleep"
label_of[morvik_dummy]="morvik, silent sound driver"
for name in "${earlier[@]}"; do
    start "$name" "${program_of[$name]}"
    start "${name}_asleep" env MORVIK_ASLEEP=1 "${program_of[$name]}"
done
start oneko /usr/games/oneko
start gnubiff gnubiff --noconfigure
start qt_tick "$MORVIK_BUILD/bench/bare_window" --tick
label_of[qt_tick]="bare Qt window, empty 100 ms timer"
label() { echo "${label_of[$1]:-$1}"; } # label NAME: the program's name in the tables
sleep "$settle"
# Her threads come and go (asleep, SDL's mixing thread ends with each letting go of the device), and
# a thread that ended takes its figures with it: the threads of each program are looked at every
# 100 ms while they rest, and each one counts from its first look (or its start) to its last.
cat >"$work/sampler.py" <<'PY'
import glob, os, signal, sys, time
pids = sys.argv[1:]
first, last = {}, {}
def look():
    for pid in pids:
        for task in glob.glob(f"/proc/{pid}/task/*"):
            try:
                comm = open(task + "/comm").read().strip()
                ns = int(open(task + "/schedstat").read().split()[0])
                status = dict(l.split(":", 1) for l in open(task + "/status") if "ctxt_switches" in l)
            except (OSError, ValueError, IndexError):
                continue
            vol, invol = int(status["voluntary_ctxt_switches"]), int(status["nonvoluntary_ctxt_switches"])
            key = (pid, os.path.basename(task))
            first.setdefault(key, (comm, ns, vol, invol) if not started else (comm, 0, 0, 0))
            last[key] = (comm, ns, vol, invol)
started = False
look()
started = True
stop = []
signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
while not stop:
    time.sleep(0.1)
    look()
look()
for (pid, tid), (comm, ns, vol, invol) in last.items():
    _, ns0, vol0, invol0 = first[(pid, tid)]
    print(pid, tid, comm.replace(" ", "_"), ns - ns0, vol - vol0, vol + invol - vol0 - invol0)
PY
declare -A cpu wakes rss
looked=()
for name in "${programs[@]}"; do
    p=$(eval echo "\$pid_$name")
    [[ -d /proc/$p ]] || { echo "$name did not stay up: $(tail -n 3 "$work/$name.log")" >&2; exit 1; }
    looked+=("$p")
done
python3 "$work/sampler.py" "${looked[@]}" >"$work/threads" &
sampler=$!
pids+=("$sampler")
# The sinks of her programs and oneko's, once a second while they rest.
sounding=(morvik morvik_asleep morvik_dummy "${earlier[@]}" "${earlier_asleep[@]}")
# What her stream costs the sound server too: a desktop pays for it beside her own CPU.
served=("${sounding[@]}" oneko)
declare -A server_t0
for name in "${served[@]}"; do server_t0[$name]=$(cpu_ns "${server_pid[$name]}"); done
declare -A states
# The figures are per second of the time that really passed: looking at the sinks takes some too.
began=$(date +%s%N)
while (($(date +%s%N) - began < seconds * 1000000000)); do
    sleep 1
    for name in "${served[@]}"; do states[$name]+="$(sink "$name" morvik_sink_state) "; done
done
kill -TERM "$sampler"
wait "$sampler" || true
# of PID [cpu|switches|wakes]: what its threads did while they rested (nanoseconds, counts)
of() { awk -v p="$1" -v f="$2" '$1 == p {s += (f == "cpu" ? $4 : f == "wakes" ? $5 : $6)} END {printf "%.0f", s}' "$work/threads"; }
printf '\nAt rest, %s s after a %s s settle:\n\n' "$seconds" "$settle"
printf '| program | CPU of one core | RSS | context switches/s | wake-ups/s |\n|---|---|---|---|---|\n'
for name in "${programs[@]}"; do
    p=$(eval echo "\$pid_$name")
    [[ -n ${elapsed:-} ]] || elapsed=$(awk -v ns=$(($(date +%s%N) - began)) 'BEGIN {printf "%.3f", ns / 1e9}')
    cpu[$name]=$(of "$p" cpu) wakes[$name]=$(of "$p" wakes) rss[$name]=$(rss_mb "$p")
    awk -v n="$(label "$name")" -v dt="${cpu[$name]}" -v ds="$(of "$p" switches)" -v dv="${wakes[$name]}" -v sec="$elapsed" \
        -v rss="${rss[$name]}" \
        'BEGIN {printf "| %s | %.3f%% | %s MB | %.1f | %.1f |\n", n, 100 * dt / 1e9 / sec, rss, ds / sec, dv / sec}'
done
printf '\nThe sink of each one'"'"'s sound server while at rest, looked at once a second:\n\n'
printf '| program | sink states seen | streams at the end | its sound server'"'"'s CPU |\n|---|---|---|---|\n'
for name in "${served[@]}"; do
    printf '| %s | %s | %s | %s |\n' "$(label "$name")" \
        "$(tr ' ' '\n' <<<"${states[$name]}" | grep -v '^$' | sort | uniq -c | awk '{printf "%s%s %d", (NR > 1 ? ", " : ""), $2, $1}')" \
        "$(sink "$name" morvik_sink_inputs)" \
        "$(awk -v dt=$(($(cpu_ns "${server_pid[$name]}") - server_t0[$name])) -v sec="$elapsed" 'BEGIN {printf "%.3f%%", 100 * dt / 1e9 / sec}')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
[[ ${#earlier[@]} -eq 0 ]] || echo
for name in "${earlier[@]}"; do
    printf 'morvik / %s: CPU %s, RSS %s, wake-ups %s\n' "$(label "$name")" "$(ratio "${cpu[morvik]}" "${cpu[$name]}")" \
        "$(ratio "${rss[morvik]}" "${rss[$name]}")" "$(ratio "${wakes[morvik]}" "${wakes[$name]}")"
    printf 'morvik asleep / %s: CPU %s, RSS %s, wake-ups %s\n' "$(label "${name}_asleep")" \
        "$(ratio "${cpu[morvik_asleep]}" "${cpu[${name}_asleep]}")" "$(ratio "${rss[morvik_asleep]}" "${rss[${name}_asleep]}")" \
        "$(ratio "${wakes[morvik_asleep]}" "${wakes[${name}_asleep]}")"
done

for name in morvik morvik_asleep; do
    printf '\nWake-ups of %s by thread (context switches/s):\n\n| thread | /s |\n|---|---|\n' "$(label "$name")"
    # The threads of one name together (one that ended and its successor), in the order they started.
    awk -v p="$(eval echo "\$pid_$name")" -v sec="$elapsed" '$1 == p {
            if (!($3 in d)) order[n++] = $3
            d[$3] += $6
        } END {for (i = 0; i < n; i++) printf "| %s | %.1f |\n", order[i], d[order[i]] / sec}' "$work/threads"
done

printf '\nSystem calls of morvik in %s s at rest (strace -c -f):\n\n' "$strace_seconds"
timeout -s INT "$strace_seconds" strace -c -f -p "$pid_morvik" -o "$work/strace" >/dev/null 2>&1 || true
# Where tracing is not allowed (a container without ptrace), the rest still runs.
[[ -s $work/strace ]] && head -n 22 "$work/strace" || echo "(strace could not attach)"

# Quick to appear: exec to the first MapNotify, on a fresh display each time.
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
map_once() { # map_once NAME RUN COMMAND...: one figure
    local name=$1 run=$2
    shift 2
    xvfb "map$name$run"
    mkdir -m 700 -p "$work/runtime-$name$run"
    DISPLAY=:$display HOME=$work/xdg MORVIK_HOME=$(settled_home "map$name$run") QT_QPA_PLATFORM=xcb \
        SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=$work/runtime-$name$run timeout 20 "$MORVIK_BUILD/bench/map_watch" "$@" || true
    kill "$(<"$work/map$name$run.xvfb")" 2>/dev/null || true
}
map_times() { # map_times SUFFIX: MAP_RUNS runs of each program, taken in turns so all see the same load
    for i in $(seq "$map_runs"); do
        map_once "morvik$1" "$i" "$morvik" >>"$work/map.morvik$1"
        for name in "${earlier[@]}"; do
            map_once "$name$1" "$i" "${program_of[$name]}" >>"$work/map.$name$1"
        done
        map_once "bare$1" "$i" "$MORVIK_BUILD/bench/bare_window" >>"$work/map.bare$1"
        map_once "loop$1" "$i" "$MORVIK_BUILD/bench/bare_window" --from-loop >>"$work/map.loop$1"
    done
}
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
pids=()
map_times ""
unset DBUS_SESSION_BUS_ADDRESS
map_times .nobus
printf '\nExec to first map, median of %s (ms):\n\n' "$map_runs"
printf '| program | with a session bus | without one |\n|---|---|---|\n'
printf '| morvik | %s | %s |\n' "$(median <"$work/map.morvik")" "$(median <"$work/map.morvik.nobus")"
for name in "${earlier[@]}"; do
    printf '| %s | %s | %s |\n' "$(label "$name")" "$(median <"$work/map.$name")" "$(median <"$work/map.$name.nobus")"
done
printf '| bare Qt window | %s | %s |\n' "$(median <"$work/map.bare")" "$(median <"$work/map.bare.nobus")"
printf '| bare Qt window, shown from its event loop | %s | %s |\n' "$(median <"$work/map.loop")" \
    "$(median <"$work/map.loop.nobus")"
