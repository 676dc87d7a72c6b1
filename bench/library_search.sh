#!/usr/bin/env bash
# The library's search in the text of 5,000 transcripts of about 38 KB
# (190 MB, the size of the store-scale benchmark's store), on an offscreen
# main page with those lectures listed: how long the index takes to make and
# its size on disk, and the slowest keystroke of a word typed into the search
# field, until the files found are listed and painted, against a 100 ms budget
# (a word one lecture says, and a word every lecture says).
source "$(dirname "$0")/lib.sh"

COUNT="${SEARCH_BENCH_COUNT:-5000}"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
builds=() rares=() commons=()
for _ in 1 2 3; do
  read -r built bytes rare letters common < <("$BIN/search-bench" "$COUNT" 2>/dev/null)
  builds+=("$built"); rares+=("$rare"); commons+=("$common")
done
built=$(printf '%s\n' "${builds[@]}" | median)
rare=$(printf '%s\n' "${rares[@]}" | median)
common=$(printf '%s\n' "${commons[@]}" | median)
printf 'index of %d transcripts made in %.1f s, %d MB on disk\n' "$COUNT" "$built" $((bytes / 1000000))
printf 'slowest keystroke, a word of one lecture (%d letters typed): %.1f ms, ratio to the 100 ms budget %s\n' \
  "$letters" "$(echo "$rare * 1000" | bc -l)" "$(ratio "$rare" 0.1)"
printf 'slowest keystroke, a word of every lecture: %.1f ms, ratio to the 100 ms budget %s\n' \
  "$(echo "$common * 1000" | bc -l)" "$(ratio "$common" 0.1)"
