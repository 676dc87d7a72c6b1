#!/usr/bin/env bash
# A transcriptions store of a large library (5,000 transcripts of about 38 KB):
#  - open time against reading the file in large blocks and running zlib's
#    CRC-32 over it, the work a checked open cannot skip (goal: at most 1.5);
#  - peak memory growth of the open against the file size (goal: at most 0.25);
#  - time from the app's start until the main page is shown with that store,
#    and the longest stall of the window's event loop meanwhile (goal: at most 1 s).
source "$(dirname "$0")/lib.sh"

COUNT="${STORE_BENCH_COUNT:-5000}"
store="$(library_store "$COUNT")"
docs="$(dirname "$store")"
home="$(dirname "$docs")"
# The introduction was completed; the main page shows at start.
rm -f "$docs/settings.qstore"
"$BIN/quenlith-cli" store put "$docs/settings.qstore" onboarding_complete true
size=$(stat -c %s "$store")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cat "$store" >/dev/null # warm the page cache for both sides alike
base_times=() open_times=() open_peaks=()
for _ in 1 2 3 4 5; do
  read -r t _ < <("$BIN/store-bench" baseline "$store"); base_times+=("$t")
  read -r t p < <("$BIN/store-bench" open "$store"); open_times+=("$t"); open_peaks+=("$p")
done
base=$(printf '%s\n' "${base_times[@]}" | median)
open=$(printf '%s\n' "${open_times[@]}" | median)
peak=$(printf '%s\n' "${open_peaks[@]}" | median)
printf 'store of %d transcripts, %d MB\n' "$COUNT" $((size / 1000000))
printf 'open %.3f s against read + CRC-32 %.3f s: ratio %s (goal <= 1.5)\n' "$open" "$base" "$(ratio "$open" "$base")"
printf 'peak memory growth of the open %d MB: ratio to the file size %s (goal <= 0.25)\n' $((peak / 1000000)) "$(ratio "$peak" "$size")"

startup_shown=() startup_stall=()
for _ in 1 2 3; do
  rm -f "$docs"/*.lock
  read -r shown stall < <("$BIN/store-bench" startup "$home" 2>/dev/null)
  startup_shown+=("$shown"); startup_stall+=("$stall")
done
shown=$(printf '%s\n' "${startup_shown[@]}" | median)
stall=$(printf '%s\n' "${startup_stall[@]}" | median)
printf 'start until the main page is shown %.3f s: ratio to the 1 s budget %s; longest event-loop stall %.3f s\n' \
  "$shown" "$(ratio "$shown" 1)" "$stall"
