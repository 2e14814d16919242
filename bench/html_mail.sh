#!/usr/bin/env bash
# bench/html_mail.sh [MB]: how long an HTML mail of hostile shape (unclosed styles and scripts,
# elements nested without end, end tags that match nothing, entities, unclosed comments and
# attributes, tables) takes to read as the mail list reads it, at MB megabytes (1 unless given) and
# at ten times that, best of three. Goal: well under a second at 1 MB, and ten times the bytes
# about ten times the time (a reader linear in its input). Not a test: figures depend on the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mb=${1:-1}
source "$root/scripts/lib.sh"
morvik_install_deps build
morvik_build
"$MORVIK_BUILD/bench/html_mail_bench" "$mb"
