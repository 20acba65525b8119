#!/usr/bin/env bash
# Runs every fuzzer for SECONDS (default 15) on its starting inputs and the
# form-file corpus; a finding stops the run with the input that caused it
# (for the editing fuzzer, also the form and the script that replay it).
# Needs the fuzz build (scripts/test.sh makes it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-15}"
BIN="$ROOT/build/fuzz/fuzz"
CORPUS="$ROOT/../shared/corpus/forms"
WORK="$ROOT/build/fuzz/work"

EXTRA=()  # flags of one fuzzer alone, set just before its run
run() {
    local target="$1"; shift
    mkdir -p "$WORK/$target" "$WORK/findings"
    local inputs=()
    for d in "$@"; do [ -d "$d" ] && inputs+=("$d"); done
    "$BIN/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${EXTRA[@]}" \
        -artifact_prefix="$WORK/findings/$target-" "$WORK/$target" "${inputs[@]}" 2>"$WORK/$target.log" || {
        tail -n 40 "$WORK/$target.log"
        echo "fuzzer $target found a fault; the input is in $WORK/findings" >&2
        return 1
    }
    echo "$target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$WORK/$target.log" | grep -o '[0-9]*$') inputs in ${SECONDS_EACH} s, no finding"
}

run FormBinaryFuzz "$ROOT/fuzz/corpus/binary" "$CORPUS/binary"
run FormRoundTripFuzz "$ROOT/fuzz/corpus/binary" "$CORPUS/binary"
run FormTextFuzz "$ROOT/fuzz/corpus/text" "$CORPUS/text"
run FormLoadFuzz "$ROOT/fuzz/corpus/text" "$ROOT/fuzz/corpus/binary"
run CoverageFileFuzz "$ROOT/fuzz/corpus/coverage"
run FormFileFuzz "$ROOT/fuzz/corpus/text" "$ROOT/fuzz/corpus/binary"
run ScxmlFuzz "$ROOT/fuzz/corpus/scxml"
run LiveCommandFuzz "$ROOT/fuzz/corpus/live-commands"
run LiveMessageFuzz "$ROOT/fuzz/corpus/live-messages"
# Attach sessions are scripts of up to 64 actions (two bytes each, and a
# byte of flags): whole scripts from the start, as for the editing sessions.
EXTRA=(-max_len=129 -len_control=0)
run AttachSessionFuzz "$ROOT/fuzz/corpus/attach"
EXTRA=()
run ReplayFuzz "$ROOT/fuzz/corpus/replay"
run FormMergeFuzz "$ROOT/fuzz/corpus/merge"
# The editing sessions build their own inputs from nothing, as whole sessions
# from the start (left to itself libFuzzer lets inputs grow so slowly that a
# 30-minute run plays sessions of one to three actions); fontconfig's own
# cache is not a leak of ours.
EXTRA=(-max_len=256 -len_control=0)
LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" run DesignerEditFuzz
