#!/usr/bin/env bash
# Saving an edited transcript into the transcriptions store of a large library
# (5,000 transcripts of about 38 KB, the store store_scale.sh builds):
#  - one save against the 50 ms budget of the window;
#  - the save that crosses the compaction threshold against the same budget;
#  - the longest save while that compaction runs, and the longest stall of the
#    event loop from that save until the compacted file is in place (goal:
#    every one at most 50 ms).
source "$(dirname "$0")/lib.sh"

COUNT="${STORE_BENCH_COUNT:-5000}"
store="$(library_store "$COUNT")"
scratch="$WORK/store-save"
rm -rf "$scratch"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ones=() triggers=() durings=() stalls=() compactions=() counts=()
for _ in 1 2 3; do
  read -r one trigger during stall compaction saved < <("$BIN/store-bench" save "$store" "$scratch" 2>/dev/null)
  ones+=("$one"); triggers+=("$trigger"); durings+=("$during"); stalls+=("$stall")
  compactions+=("$compaction"); counts+=("$saved")
done
rm -rf "$scratch"
one=$(printf '%s\n' "${ones[@]}" | median)
trigger=$(printf '%s\n' "${triggers[@]}" | median)
during=$(printf '%s\n' "${durings[@]}" | median)
stall=$(printf '%s\n' "${stalls[@]}" | median)
compaction=$(printf '%s\n' "${compactions[@]}" | median)
saved=$(printf '%s\n' "${counts[@]}" | median)
ms() { echo "$1 * 1000" | bc -l; }
printf 'store of %d transcripts, %d MB\n' "$COUNT" $(($(stat -c %s "$store") / 1000000))
printf 'one save %.1f ms: ratio to the 50 ms budget %s\n' "$(ms "$one")" "$(ratio "$one" 0.05)"
printf 'the save that starts a compaction %.1f ms: ratio to the 50 ms budget %s\n' "$(ms "$trigger")" "$(ratio "$trigger" 0.05)"
printf 'compacted in the background in %.2f s, with %d saves meanwhile: longest %.1f ms, ratio %s\n' \
  "$compaction" "$saved" "$(ms "$during")" "$(ratio "$during" 0.05)"
printf 'longest event-loop stall from that save until the compacted file is in place %.1f ms: ratio %s\n' \
  "$(ms "$stall")" "$(ratio "$stall" 0.05)"
