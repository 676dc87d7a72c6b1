#!/usr/bin/env bash
# Peak memory of labelling the speakers of a 3-hour conversation against a
# 20-minute one (Automatic, in parts of 20 minutes, through speaker-bench):
# the program's peak and its speaker worker's added. The transcripts are
# made-up segments every 5 s, so no transcription is needed; the speaker
# models are the tests' stand-ins. Goal: a ratio of at most 1.3, memory
# flat in the length.
source "$(dirname "$0")/lib.sh"

LONG="${SPEAKER_BENCH_SECONDS:-10800}"
short="$WORK/dialogue-1200.m4a"
long="$WORK/dialogue-$LONG.m4a"
make_dialogue 1200 "$short"
make_dialogue "$LONG" "$long"

line=$(speaker_bench "$short" 1200)
read -r short_time short_speakers _ _ short_self short_worker <<<"$line"
line=$(speaker_bench "$long" "$LONG")
read -r long_time long_speakers _ _ long_self long_worker <<<"$line"
short_rss=$((short_self + short_worker))
long_rss=$((long_self + long_worker))
printf '20 minutes: %.1f s, %d speakers, peak %d MiB (program %d + worker %d)\n' "$short_time" "$short_speakers" \
  $((short_rss / 1024)) $((short_self / 1024)) $((short_worker / 1024))
printf '%d seconds: %.1f s, %d speakers, peak %d MiB (program %d + worker %d)\n' "$LONG" "$long_time" "$long_speakers" \
  $((long_rss / 1024)) $((long_self / 1024)) $((long_worker / 1024))
printf 'memory ratio %s\n' "$(ratio "$long_rss" "$short_rss")"
