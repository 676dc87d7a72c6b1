#!/usr/bin/env bash
# Opening a transcript of 5,000 lines (a lecture of several hours) in the
# review pane on an offscreen main page: time until opened and painted against
# the 300 ms budget, how many rows one position report repaints, and the
# slowest keystroke of a word typed into the find bar against its 50 ms budget.
source "$(dirname "$0")/lib.sh"

LINES="${REVIEW_BENCH_LINES:-5000}"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
opened=()
finds=()
for _ in 1 2 3; do
  read -r o ranges rows find < <("$BIN/review-bench" "$LINES" 2>/dev/null)
  opened+=("$o")
  finds+=("$find")
done
o=$(printf '%s\n' "${opened[@]}" | median)
f=$(printf '%s\n' "${finds[@]}" | median)
printf '%d-line transcript opened in %.1f ms: ratio to the 300 ms budget %s\n' "$LINES" "$(echo "$o * 1000" | bc -l)" "$(ratio "$o" 0.3)"
printf 'one position report: %d dataChanged range(s) covering %d row(s)\n' "$ranges" "$rows"
printf 'slowest find keystroke in %.1f ms: ratio to the 50 ms budget %s\n' "$(echo "$f * 1000" | bc -l)" "$(ratio "$f" 0.05)"
