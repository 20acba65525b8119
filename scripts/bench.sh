#!/usr/bin/env bash
# Every benchmark, with the peers beside ours: installs the benchmark-only
# Debian packages when missing (Boost, Qt 5 base, Cairo), builds the release
# tree (which then compiles the peers in), runs each benchmark program and
# prints one table: every figure (the median of REPEAT runs, default 5) and,
# where a figure has a counterpart, the ratio of ours to it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PACKAGES+=(libboost-dev libboost-thread-dev qtbase5-dev libcairo2-dev)
ensure_packages
configure_and_build release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATMACH_WERROR=ON >/dev/null

REPEAT="${REPEAT:-5}"
echo "load at the start: $(uptime)"
OUT="$ROOT/build/bench-results"
mkdir -p "$OUT"
rm -f "$OUT"/*.csv
# One run per benchmark: the CSV reporter wants the same counters in every row.
for b in engine_bench peer_bench render_bench form_load_bench checks_bench designer_bench live_bench; do
    i=0
    while read -r name; do
        i=$((i + 1))
        echo "running $b $name ..." >&2
        "$ROOT/build/release/bench/$b" --benchmark_filter="^${name}\$" --benchmark_repetitions="$REPEAT" \
            --benchmark_report_aggregates_only=true --benchmark_format=csv >"$OUT/$b-$(printf %02d $i).csv" 2>>"$OUT/$b.log"
    done < <("$ROOT/build/release/bench/$b" --benchmark_list_tests)
done

# name -> median real time (with its unit) and counters, from the CSV files.
awk -F, '
FNR == 1 { delete col; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
$col["name"] ~ /_median"?$/ {
    n = $col["name"]; gsub(/"/, "", n); sub(/_median$/, "", n)
    t = $col["real_time"]; u = $col["time_unit"]; gsub(/"/, "", u)
    scale = (u == "ns") ? 1 : (u == "us") ? 1e3 : (u == "ms") ? 1e6 : 1e9
    ns[n] = t * scale; order[++count] = n
    if ("rss_start_KiB" in col && $col["rss_start_KiB"] != "") rss0[n] = $col["rss_start_KiB"]
    if ("rss_end_KiB" in col && $col["rss_end_KiB"] != "") rss1[n] = $col["rss_end_KiB"]
    if ("bytes_per_node" in col && $col["bytes_per_node"] != "") { bytes[n] = $col["bytes_per_node"]; nodesize[n] = $col["sizeof_node"] }
}
function show(v) { return v >= 1e6 ? sprintf("%.2f ms", v / 1e6) : v >= 1e3 ? sprintf("%.2f us", v / 1e3) : sprintf("%.1f ns", v) }
function ratio(what, ours, peer, goal) {
    if (!(ours in ns) || !(peer in ns)) { printf "| %s | %s | %s | (not built) | %s |\n", what, ours, peer, goal; return }
    printf "| %s | %s = %s | %s = %s | %.2fx | %s |\n", what, ours, show(ns[ours]), peer, show(ns[peer]), ns[ours] / ns[peer], goal
}
# A frame of the designer against the aim of 30 frames a second.
function frame(what, ours) {
    if (!(ours in ns)) { printf "| %s | %s | | (not built) | at least 30 frames a second |\n", what, ours; return }
    printf "| %s | %s = %s | 30 frames a second = 33.33 ms | %.1f frames a second | at least 30 frames a second |\n", what, ours, show(ns[ours]), 1e9 / ns[ours]
}
END {
    print "| benchmark | median |"; print "|---|---|"
    for (i = 1; i <= count; i++) {
        n = order[i]; extra = ""
        if (n in rss0) extra = sprintf(" (resident %d KiB at the start, %d KiB at the end)", rss0[n], rss1[n])
        printf "| %s | %s%s |\n", n, show(ns[n]), extra
    }
    print ""
    print "| comparison | ours | theirs | ours / theirs | aim |"; print "|---|---|---|---|---|"
    # The ring, its floor and its peers come from peer_bench (no counting operator new there).
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerBoostMsmRing", "at most 0.5x")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerBoostStatechartAsyncRing", "")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerQt5StateMachineRing/iterations:300/manual_time", "")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "BareVirtualRing", "(the floor)")
    ratio("shown step, 10,000 states against 10", "ShownRing/10000", "ShownRing/10", "at most 1.5x")
    ratio("repaint of 1,000 controls", "RepaintLargeDiagram", "CairoLargeDiagram", "at most 0.8x")
    ratio("repaint of 1,000 controls against a plain fill", "RepaintLargeDiagram", "FillSurface/4000/3000", "at most 8x")
    ratio("plain fill 4000 x 3000", "FillSurface/4000/3000", "CairoFillSurface/4000/3000", "at most 1.5x")
    frame("designer pan frame at 25 %, 10,000 controls", "DesignerPanFrame/10000")
    frame("designer drag frame at 25 %, 10,000 controls", "DesignerDragFrameZoomedOut/10000")
    frame("designer wiring frame at 25 %, 10,000 controls", "DesignerWireFrameZoomedOut/10000")
    if ("StateNodeBytes" in bytes)
        printf "| state node with its connector | %d bytes (sizeof %d) | Qt 5 QState about 494 bytes | %.2fx | at most 480 bytes |\n", bytes["StateNodeBytes"], nodesize["StateNodeBytes"], bytes["StateNodeBytes"] / 494
}' "$OUT"/*.csv

# Whole programs on generated forms (a ring of plain states with a decision
# and a transition element in every ten): converting a form with formconv is
# the yardstick for checking it, exporting it to SCXML, rendering it to PNG
# and opening it in the designer (headless, up to its first frame). Each
# figure is the median wall time of REPEAT runs, on 10,000 states and, for
# the curve, on 1,000 and 100,000.
# make_form PATH COUNT
make_form() {
    python3 - "$1" "$2" <<'EOF'
import sys
path, count = sys.argv[1], int(sys.argv[2])
columns = 100
out = ["object BenchForm: TForm", "  ClientWidth = %d" % (columns * 90 + 40), "  ClientHeight = %d" % ((count // columns + 1) * 50 + 40),
       "  object Machine: TStateMachine", "    Left = 0", "    Top = 0", "    Width = %d" % (columns * 90 + 40),
       "    Height = %d" % ((count // columns + 1) * 50 + 40), "    State = S0", "    Options = [soInteractive, soVerifyTransitions]"]
for i in range(count):
    name, nxt = "S%d" % i, "S%d" % ((i + 1) % count)
    pos = ["      Left = %d" % (10 + (i % columns) * 90), "      Top = %d" % (10 + (i // columns) * 50), "      Width = 69", "      Height = 35"]
    if i % 10 == 5:
        out += ["    object %s: TStateBoolean" % name] + pos + ["      Hint = 'Decide %s'" % name, "      TrueState = " + nxt, "      FalseState = S%d" % ((i + 3) % count)]
    elif i % 10 == 7:
        out += ["    object %s: TStateTransition" % name] + pos + ["      FromState = S%d" % (i - 1), "      ToState = " + nxt]
    else:
        out += ["    object %s: %s" % (name, "TStateStart" if i == 0 else "TStateNode")] + pos + ["      Hint = 'State %s'" % name, "      DefaultTransition = " + nxt]
    out.append("    end")
out += ["  end", "end", ""]
open(path, "w").write("\n".join(out))
EOF
}
B="$ROOT/build/release"
# median_ms CMD...: the median wall time in milliseconds of REPEAT runs of CMD.
median_ms() {
    local times=() i s e
    for i in $(seq "$REPEAT"); do
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        e=$(date +%s%N)
        times+=($(((e - s) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
declare -A CONV CHECK EXPORT RENDER OPEN
for n in 1000 10000 100000; do
    FORM="$OUT/states-$n.dfm"
    make_form "$FORM" "$n"
    echo "timing the programs on $n states ..." >&2
    CONV[$n]=$(median_ms "$B/tools/formconv" "$FORM" "$OUT/states-$n.bin")
    CHECK[$n]=$(median_ms "$B/tools/statmach-check" "$FORM")
    EXPORT[$n]=$(median_ms "$B/tools/statmach-export" "$FORM" -o "$OUT/states-$n.scxml")
    RENDER[$n]=$(median_ms "$B/tools/statmach-render" "$FORM" -o "$OUT/states-$n.png")
    OPEN[$n]=$(median_ms "$B/tools/designer/statmach-designer" --headless "$FORM")
done
FORM10K="$OUT/states-10000.dfm"
CONV10K=${CONV[10000]}
# Diff and merge: the diff benchmark's three versions of a 10,000-state form
# (base, and two sides editing captions and places all over), as files.
STATMACH_DIFF_BENCH_FORMS="$OUT" "$B/bench/diff_bench" --benchmark_filter='^FormconvConvertsOne$' >/dev/null 2>&1
echo "timing diff and merge ..." >&2
DIFF10K=$(median_ms "$B/tools/diff/statmach-diff" "$OUT/base.dfm" "$OUT/ours.dfm")
MERGE10K=$(median_ms "$B/tools/diff/statmach-merge" "$OUT/base.dfm" "$OUT/ours.dfm" "$OUT/theirs.dfm" -o "$OUT/merged.dfm")
CONVSIDE=$(median_ms "$B/tools/formconv" "$OUT/ours.dfm" "$OUT/ours.bin")
echo
echo "| program on 10,000 states | ours | formconv (text to binary) | ours / formconv | aim |"
echo "|---|---|---|---|---|"
ratio_line() { awk -v w="$1" -v o="$2" -v c="$CONV10K" -v g="$3" 'BEGIN { printf "| %s | %d ms | %d ms | %.1fx | %s |\n", w, o, c, (c > 0 ? o / c : 0), g }'; }
ratio_line "statmach-check" "${CHECK[10000]}" "at most 2x"
ratio_line "statmach-export to SCXML" "${EXPORT[10000]}" "at most 2x"
ratio_line "statmach-render to PNG" "${RENDER[10000]}" "(reported)"
ratio_line "statmach-designer --headless, open to the first frame" "${OPEN[10000]}" "at most 2.5x"
CONV10K=$CONVSIDE
ratio_line "statmach-diff of two versions (against formconv on one)" "$DIFF10K" "at most 3x"
ratio_line "statmach-merge of three versions (against formconv on one)" "$MERGE10K" "at most 3x"
echo
echo "| states | formconv | check | export | render | designer open | designer open per 1,000 states |"
echo "|---|---|---|---|---|---|---|"
for n in 1000 10000 100000; do
    awk -v n="$n" -v c="${CONV[$n]}" -v k="${CHECK[$n]}" -v x="${EXPORT[$n]}" -v r="${RENDER[$n]}" -v o="${OPEN[$n]}" \
        'BEGIN { printf "| %d | %d ms | %d ms | %d ms | %d ms | %d ms | %.2f ms |\n", n, c, k, x, r, o, o * 1000 / n }'
done

# Resident memory of the programs in a real window under Xvfb, read from
# /proc once the window is up and the first frames are drawn.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    source "$ROOT/tests/common/virtual_display.sh"
    start_virtual_display 1600x1000x24
    resident_kib() {  # resident_kib TITLE CMD...
        local title="$1"
        shift
        start_window "$title" "" "$@" >/dev/null
        sleep 2
        awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
        APP_PID=""
    }
    echo "measuring resident memory under Xvfb ..." >&2
    RSS_DEMO=$(resident_kib "Minimal StateMachine Demo" "$B/demo/statmach-demo")
    RSS_DESIGNER_DEMO=$(resident_kib "statmach-designer" "$B/tools/designer/statmach-designer" "$ROOT/demo/Unit1.dfm")
    RSS_DESIGNER_10K=$(resident_kib "statmach-designer" "$B/tools/designer/statmach-designer" "$FORM10K")
    echo
    echo "| program in a window under Xvfb | resident |"
    echo "|---|---|"
    echo "| statmach-demo | ${RSS_DEMO:-?} KiB |"
    echo "| statmach-designer with the demo's form | ${RSS_DESIGNER_DEMO:-?} KiB |"
    echo "| statmach-designer with 10,000 controls | ${RSS_DESIGNER_10K:-?} KiB |"
fi
