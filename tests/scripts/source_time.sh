#!/usr/bin/env bash
# The time the clock setting takes no server time before is the time of the sources, never a clock
# (this machine's may run ahead, and is the one to be set right; a file's time is only when it was
# unpacked, copied or edited): SOURCE_DATE_EPOCH when set, else the checked-out commit's time, also
# in a clone of another user's that git would refuse as of dubious ownership, else the date written
# in the sources. A source tree unpacked inside another repository does not take that repository's
# commit; one unpacked without its files' times (tar -m), or built where git is missing, takes the
# written date. The written date is never later than the commit of these sources, and the day
# written beside it is its own.
set -euo pipefail
root=$1
script=$root/app/mail/source_time.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home GIT_CONFIG_NOSYSTEM=1
mkdir -p "$HOME"
unset SOURCE_DATE_EPOCH
commit_at=1000000000 file_at=1100000000

status=0
fail() {
    echo "$*"
    status=1
}
line=$(grep -E '^set\(MORVIK_SOURCES_DATED [0-9]+\) # [0-9]{4}-[0-9]{2}-[0-9]{2}$' "$script") ||
    { echo "no written date in $script"; exit 1; }
written=$(sed -E 's/^set\(MORVIK_SOURCES_DATED ([0-9]+)\).*/\1/' <<<"$line")
day=${line##* }
[[ $(date -u -d "@$written" +%F) == "$day" ]] || fail "the written date $written is not $day"
[[ $(date -u -d "@$written" +%T) == 00:00:00 ]] || fail "the written date $written is not the start of $day"
((written != file_at && written != commit_at)) || { echo "the written date is one of the test's own"; exit 1; }

# tree DIR: a source tree whose CMakeLists.txt carries file_at.
tree() {
    mkdir -p "$1"
    echo 'project(p NONE)' >"$1/CMakeLists.txt"
    touch -d "@$file_at" "$1/CMakeLists.txt"
}
# repository DIR: DIR made a repository of one commit dated commit_at.
repository() {
    git -C "$1" init -q
    git -C "$1" add -A
    GIT_AUTHOR_DATE="@$commit_at +0000" GIT_COMMITTER_DATE="@$commit_at +0000" \
        git -C "$1" -c user.name=t -c user.email=t@localhost commit -q -m sources
    touch -d "@$file_at" "$1/CMakeLists.txt"
}
tree "$work/archive"
tree "$work/checkout"
repository "$work/checkout"
mkdir -p "$work/outer"
tree "$work/outer/unpacked"
repository "$work/outer"
touch -d "@$file_at" "$work/outer/unpacked/CMakeLists.txt"
# An archive unpacked without its files' times: they are the time of the unpacking.
tar -C "$work/archive" -cf "$work/archive.tar" .
mkdir -p "$work/untimed"
tar -C "$work/untimed" -m -xf "$work/archive.tar"
# A clone of another user's, as a CI running as root finds one, when this test runs as root.
foreign=
if (($(id -u) == 0)) && id nobody >/dev/null 2>&1; then
    foreign=$work/foreign
    git clone -q "$work/checkout" "$foreign"
    chown -R nobody "$foreign"
fi

# A machine without git: the commands the script runs, but for git.
nogit=$work/nogit
mkdir -p "$nogit"
for command in cmake env; do
    ln -s "$(command -v "$command")" "$nogit/$command"
done

# case WANT DIR [VAR=VALUE...]: the time found for the sources in DIR, with the environment given.
case_() {
    local want=$1 dir=$2 got
    shift 2
    got=$(env "$@" cmake -DSOURCE_DIR="$dir" -P "$script")
    [[ $got == "$want" ]] || fail "${dir#"$work"/} $*: $got, not $want"
}
case_ $commit_at "$work/checkout"
case_ "$written" "$work/archive"
case_ "$written" "$work/untimed"
case_ "$written" "$work/outer/unpacked"
# git's own stand-in for a repository owned by someone else.
case_ $commit_at "$work/checkout" GIT_TEST_ASSUME_DIFFERENT_OWNER=1
case_ "$written" "$work/checkout" PATH="$nogit"
if [[ -n $foreign ]]; then
    case_ $commit_at "$foreign"
else
    echo "not root: no clone of another user's tried"
fi
case_ 1234567890 "$work/checkout" SOURCE_DATE_EPOCH=1234567890
case_ 1234567890 "$work/archive" SOURCE_DATE_EPOCH=1234567890

# These sources: what they fall back from when no commit can be had is not later than their commit.
ours=$(cmake -DSOURCE_DIR="$root" -P "$script")
((written <= ours)) || fail "the written date $day is later than the commit of these sources ($ours)"
exit $status
