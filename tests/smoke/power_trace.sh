# Helpers for the tests of her battery watch, which read her trace ($trace, one "MS TEXT" line per
# note, MS by her monotonic clock). Sourced after lib.sh; $mark is the count of trace lines before
# the part of it a check looks at.

# after_mark: the trace's lines after the first $mark.
after_mark() {
    tail -n +"$((mark + 1))" "$trace"
}
# seen_within MS PATTERN: whether a trace line after the first $mark lines matches PATTERN within
# MS milliseconds; prints how long it took.
seen_within() {
    local limit=$1 pattern=$2 start now
    start=$(date +%s%N)
    while :; do
        if after_mark | grep -qE "$pattern"; then
            now=$(date +%s%N)
            echo $(((now - start) / 1000000))
            return 0
        fi
        now=$(date +%s%N)
        (((now - start) / 1000000 > limit)) && return 1
        sleep 0.02
    done
}
# resting WHEN: her watch looks at nothing for a second.
resting() {
    mark=$(wc -l <"$trace")
    sleep 1
    if after_mark | grep -q ' look power$'; then
        echo "her watch did not rest $1: it looked $(after_mark | grep -c ' look power$') times in a second"
        cat "$trace"
        exit 1
    fi
}
# first LINE: the time, by her clock, of the first trace line after $mark that is LINE.
first() {
    after_mark | awk -v line="$1" 'substr($0, index($0, " ") + 1) == line {print $1; exit}'
}
