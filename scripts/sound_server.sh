# morvik_sound_server DIR: starts a private PulseAudio sound server whose one sink is a null sink
# (morvik_null: it consumes sound at the real rate, as a card does), writing into DIR/pulse. Nothing
# of the machine's is touched: its runtime, state and home folders are in DIR, it has no D-Bus and
# loads no configuration of modules (-n), and it never ends on its own while idle. As a desktop's
# server does, it suspends the sink once no stream has played on it for a second. Its pid goes to
# MORVIK_SOUND_SERVER; PULSE_SERVER and PULSE_COOKIE are exported, so SDL and pactl started from here
# on use it and never the user's. Works as root too (CI runs so). Fails, saying what the server
# said, when it does not come up. Sourced by the idle benchmark and the tests on X.
morvik_sound_server() {
    local dir=$1/pulse
    mkdir -m 700 -p "$dir" "$dir/home" "$dir/state"
    export PULSE_SERVER=unix:$dir/native PULSE_COOKIE=$dir/cookie
    HOME=$dir/home XDG_CONFIG_HOME=$dir/home XDG_RUNTIME_DIR=$dir PULSE_STATE_PATH=$dir/state \
        PULSE_RUNTIME_PATH=$dir DBUS_SESSION_BUS_ADDRESS=disabled: \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --high-priority=no --realtime=no \
        --log-target=stderr --log-level=error \
        -L "module-null-sink sink_name=morvik_null" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        -L "module-suspend-on-idle timeout=1" 2>"$dir/server.log" &
    MORVIK_SOUND_SERVER=$!
    for _ in $(seq 200); do
        pactl info >/dev/null 2>&1 && return 0
        kill -0 "$MORVIK_SOUND_SERVER" 2>/dev/null || break
        sleep 0.05
    done
    echo "the sound server did not start:" >&2
    cat "$dir/server.log" >&2
    return 1
}

# morvik_sink_state: the null sink's state (RUNNING while a stream plays on it, IDLE, SUSPENDED).
morvik_sink_state() {
    pactl list short sinks 2>/dev/null | awk '$2 == "morvik_null" {print $NF}'
}

# morvik_sink_inputs: how many streams are connected to the sound server.
morvik_sink_inputs() {
    pactl list short sink-inputs 2>/dev/null | wc -l
}
