#!/usr/bin/env bash
# She holds no sound stream while she is silent, with a real sound server (a PulseAudio of the
# test's own with a null sink): her greeting has its stream, and within a few seconds of its end her
# stream is gone, the sink rests and no SDL audio thread is left, and so it stays for a while;
# a dropped file that she only hands to the desktop's opener opens none, and an MP3 that will not
# play ("Open Error") lets go the one its opening took; her farewell opens it
# again and is heard (the sink's monitor records sound). Started asleep, she
# rests after her greeting until her falling-asleep clip opens a stream again, kept between clips,
# unhurried (no balloon goes with it), and her clips wake none of her resting watchers; told to end,
# her farewell's voice is in step again.
# With the sound server gone she goes on silently, saying so once. With a sound server that stops
# answering while she holds her stream, she still ends when told to.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../../scripts/sound_server.sh"
program=$1 drag_source=${2:-}
unset SDL_AUDIODRIVER
morvik_sound_server "$SMOKE_WORK" || exit 1
stop_at_exit "$MORVIK_SOUND_SERVER"
[[ -z $drag_source ]] || drop_home
start_x
# The desktop's opener notes what it is asked to open.
mkdir -p "$SMOKE_WORK/tools"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$SMOKE_WORK/opened" >"$SMOKE_WORK/tools/xdg-open"
chmod +x "$SMOKE_WORK/tools/xdg-open"
export PATH=$SMOKE_WORK/tools:$PATH
export MORVIK_TRACE=$SMOKE_WORK/trace

# audio_threads: the names of the program's threads that SDL's sound drivers run.
audio_threads() {
    cat /proc/"$SMOKE_APP"/task/*/comm 2>/dev/null | grep -E '^(SDLAudio|Pulse)' | tr '\n' ' ' || true
}
# streams: "yes" while the sound server has a stream of hers, else nothing.
streams() {
    [[ $(morvik_sink_inputs) -gt 0 ]] && echo yes || true
}
# at_rest: "yes" once she holds no stream, the sink is not playing and no audio thread is left.
at_rest() {
    [[ $(morvik_sink_inputs) == 0 && $(morvik_sink_state) =~ ^(IDLE|SUSPENDED)$ && -z $(audio_threads) ]] &&
        echo yes || true
}
# expect_rest WHAT: she comes to rest within 5 s (a second's let-go, and the server's own time).
expect_rest() {
    wait_output 50 at_rest >/dev/null ||
        { echo "$1: still holding sound: $(morvik_sink_inputs) streams, sink $(morvik_sink_state), threads $(audio_threads)"; exit 1; }
}

start_morvik "$program" 300 200
wait_window morvik >/dev/null
wait_window fuki >/dev/null
wait_output 50 streams >/dev/null || { echo "no stream while her greeting is said"; exit 1; }
wait_greeting
expect_rest "after her greeting"
# And so she stays.
sleep 3
[[ -n $(at_rest) ]] || { echo "at rest, a stream came back: $(morvik_sink_inputs), threads $(audio_threads)"; exit 1; }

# A file dropped on her that she hands to the desktop's opener says nothing: it opens no stream.
if [[ -n $drag_source ]]; then
    echo hello >"$files/note.txt"
    read -r wx wy < <(window_place morvik)
    "$drag_source" 40 40 "$files/note.txt" >"$SMOKE_WORK/source.log" 2>&1 &
    stop_at_exit $!
    wait_output 50 grep -x ready "$SMOKE_WORK/source.log" >/dev/null || { echo "the drag source did not start"; exit 1; }
    xdotool mousemove 60 60 sleep 0.2 mousedown 1 sleep 0.3 mousemove 150 120 sleep 0.2 \
        mousemove $((wx + 75)) $((wy + 105)) sleep 0.3 mousemove $((wx + 80)) $((wy + 110)) sleep 0.5 mouseup 1
    wait_output 50 grep -F note.txt "$SMOKE_WORK/opened" >/dev/null || { echo "the dropped file was not opened"; exit 1; }
    sleep 3
    [[ -n $(at_rest) ]] ||
        { echo "after a drop that said nothing, sound is held: $(morvik_sink_inputs) streams, threads $(audio_threads)"; exit 1; }

    # An MP3 that will not play ("Open Error"): the device its opening took is let go all the same,
    # while the box is still up.
    for _ in $(seq 400); do echo "not an MP3"; done >"$files/broken.mp3"
    "$drag_source" 40 40 "$files/broken.mp3" >"$SMOKE_WORK/broken.log" 2>&1 &
    stop_at_exit $!
    wait_output 50 grep -x ready "$SMOKE_WORK/broken.log" >/dev/null || { echo "the drag source did not start"; exit 1; }
    xdotool mousemove 60 60 sleep 0.2 mousedown 1 sleep 0.3 mousemove 150 120 sleep 0.2 \
        mousemove $((wx + 75)) $((wy + 105)) sleep 0.3 mousemove $((wx + 80)) $((wy + 110)) sleep 0.5 mouseup 1
    # open_error_box: the id of her message box (a window of hers that is not her 150 x 170 window).
    open_error_box() {
        local id
        for id in $(xdotool search --onlyvisible --class morvik 2>/dev/null); do
            [[ $(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}') != 150x170 ]] && echo "$id" && return
        done
    }
    box=$(wait_output 100 open_error_box) || { echo "no Open Error box for an MP3 that will not play"; exit 1; }
    expect_rest "with the Open Error box up"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove $((X + WIDTH - 45)) $((Y + HEIGHT - 20)) click 1
    for _ in $(seq 50); do [[ -z $(open_error_box) ]] && break; sleep 0.1; done
    [[ -z $(open_error_box) ]] || { echo "the Open Error box did not close"; exit 1; }
fi

# 終了: her farewell opens the stream again and its clip reaches the sink.
parec --raw -d morvik_null.monitor >"$SMOKE_WORK/heard" 2>/dev/null &
recorder=$!
stop_at_exit $recorder
read -r wx wy < <(window_place morvik)
choose_end $((wx + 75)) $((wy + 150))
wait_output 100 streams >/dev/null || { echo "no stream for her farewell"; exit 1; }
wait_exit
kill $recorder
python3 -c 'import sys; sys.exit(0 if any(open(sys.argv[1], "rb").read()) else 1)' "$SMOKE_WORK/heard" ||
    { echo "her farewell was not heard"; exit 1; }
grep -q ' play temp2\.mp3' "$MORVIK_TRACE" || { echo "no farewell clip was played"; exit 1; }

# Asleep: once her greeting's stream has gone, her falling-asleep clip opens it again; it is kept
# between her clips, 3 s apart. She is on mains, in a power-supply folder of the test's own whose
# changes would be announced (MORVIK_UEVENTS), so her battery watch rests.
: >"$MORVIK_TRACE"
mkdir -p "$SMOKE_WORK/power/AC"
printf 'Mains\n' >"$SMOKE_WORK/power/AC/type"
printf '1\n' >"$SMOKE_WORK/power/AC/online"
export MORVIK_POWER_SUPPLY=$SMOKE_WORK/power MORVIK_UEVENTS=$SMOKE_WORK/uevents
export MORVIK_ASLEEP=1
start_morvik "$program" 300 200
wait_greeting
expect_rest "after her greeting, before she falls asleep"
for _ in $(seq 100); do
    grep -q ' play temp6\.mp3' "$MORVIK_TRACE" && break
    sleep 0.1
done
grep -q ' play temp6\.mp3' "$MORVIK_TRACE" || { echo "asleep, she said nothing"; exit 1; }
wait_output 30 streams >/dev/null || { echo "no stream for her falling-asleep clip"; exit 1; }
# Over four of her clips: the pause after each is shorter than the device is kept.
sleep 10
[[ $(grep -c ' play temp6\.mp3' "$MORVIK_TRACE") -ge 4 ]] || { echo "asleep, her clip was not said again"; exit 1; }
[[ -n $(streams) ]] || { echo "asleep, the stream was let go between her clips"; exit 1; }
# Her clips and sleeping poses are no news to her watchers: from her second clip on, her battery
# watch rests as it does awake.
looks=$(awk '/ play temp6\.mp3$/ {n++} n >= 2 && / look power$/' "$MORVIK_TRACE" | wc -l)
((looks == 0)) || { echo "asleep, her battery watch looked $looks times between her clips:"; cat "$MORVIK_TRACE"; exit 1; }
# Her greeting's device was in step with its balloon; asleep, with no balloon, it is unhurried.
[[ $(grep -o 'sound device [a-z ]*' "$MORVIK_TRACE" | tr '\n' ,) == "sound device in step,sound device unhurried," ]] ||
    { echo "asleep, her sound device was not unhurried:"; grep 'sound device' "$MORVIK_TRACE"; exit 1; }
# Told to end while she sleeps, her farewell's voice is in step with its balloon again.
read -r wx wy < <(window_place morvik)
choose_end $((wx + 75)) $((wy + 150))
wait_output 100 grep ' play temp2\.mp3' "$MORVIK_TRACE" >/dev/null || { echo "asleep, no farewell was said"; exit 1; }
[[ $(grep 'sound device' "$MORVIK_TRACE" | tail -n 1) == *'in step' ]] ||
    { echo "her farewell's voice was not in step:"; grep 'sound device' "$MORVIK_TRACE"; exit 1; }
wait_exit

# A sound server that is named but gone: she says once that she has no sound device and goes on
# silently; the openings after the first try no real device again (nothing more on standard error).
: >"$MORVIK_TRACE"
export PULSE_SERVER=unix:$SMOKE_WORK/gone/native
start_morvik "$program" 300 200
wait_greeting
said=$(wc -l <"$SMOKE_WORK/stderr")
for _ in $(seq 150); do
    [[ $(grep -c ' play temp6\.mp3' "$MORVIK_TRACE") -ge 2 ]] && break
    sleep 0.1
done
[[ $(grep -c ' play temp6\.mp3' "$MORVIK_TRACE") -ge 2 ]] || { echo "without a sound server, she said nothing asleep"; exit 1; }
[[ $(grep -c 'no sound device' "$SMOKE_WORK/stderr") == 1 ]] ||
    { echo "no sound device was not said once:"; cat "$SMOKE_WORK/stderr"; exit 1; }
(($(wc -l <"$SMOKE_WORK/stderr") == said)) || { echo "a later opening said more:"; cat "$SMOKE_WORK/stderr"; exit 1; }

# A sound server that stops answering while she holds her stream (stopped, as a hung one is): told
# to end, she ends all the same, with status 0, though SDL never gets to close her stream.
kill "$SMOKE_APP"
wait_exit
: >"$MORVIK_TRACE"
morvik_sound_server "$SMOKE_WORK/halted" || exit 1
halted=$MORVIK_SOUND_SERVER
stop_at_exit "$halted"
start_morvik "$program" 300 200
wait_greeting
for _ in $(seq 100); do
    grep -q ' play temp6\.mp3' "$MORVIK_TRACE" && break
    sleep 0.1
done
wait_output 30 streams >/dev/null || { echo "no stream for her falling-asleep clip"; exit 1; }
kill -STOP "$halted"
sleep 1
kill -TERM "$SMOKE_APP"
ended=yes
wait_exit || ended=
kill -CONT "$halted"
[[ -n $ended ]] || { echo "with her sound server not answering, she did not end"; exit 1; }
echo ok
