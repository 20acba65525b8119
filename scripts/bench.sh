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
OUT="$ROOT/build/bench-results"
mkdir -p "$OUT"
rm -f "$OUT"/*.csv
# One run per benchmark: the CSV reporter wants the same counters in every row.
for b in engine_bench render_bench form_load_bench checks_bench; do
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
}
function show(v) { return v >= 1e6 ? sprintf("%.2f ms", v / 1e6) : v >= 1e3 ? sprintf("%.2f us", v / 1e3) : sprintf("%.1f ns", v) }
function ratio(what, ours, peer, goal) {
    if (!(ours in ns) || !(peer in ns)) { printf "| %s | %s | %s | (not built) | %s |\n", what, ours, peer, goal; return }
    printf "| %s | %s = %s | %s = %s | %.2fx | %s |\n", what, ours, show(ns[ours]), peer, show(ns[peer]), ns[ours] / ns[peer], goal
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
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerBoostMsmRing", "at most 0.4x")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerBoostStatechartAsyncRing", "")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "PeerQt5StateMachineRing/iterations:300/manual_time", "")
    ratio("posted transition, hidden machine", "PostedTransitionRing", "BareVirtualRing", "(the floor)")
    ratio("shown step, 10,000 states against 10", "ShownRing/10000", "ShownRing/10", "at most 1.5x")
    ratio("repaint of 1,000 controls", "RepaintLargeDiagram", "CairoLargeDiagram", "below 1x")
    ratio("repaint of 1,000 controls against a plain fill", "RepaintLargeDiagram", "FillSurface/4000/3000", "at most 8x")
    ratio("plain fill 4000 x 3000", "FillSurface/4000/3000", "CairoFillSurface/4000/3000", "at most 1.5x")
}' "$OUT"/*.csv
