#!/usr/bin/env bash
# Peak memory of a chunked run over a 3-hour recording against the peak of a
# single 20-minute run, both through quenlith-cli (the command and its engine
# worker together). Goal: a ratio of at most 1.3, memory flat in the length.
source "$(dirname "$0")/lib.sh"

LONG="${CHUNKED_BENCH_SECONDS:-10800}"
short="$WORK/recording-1200.m4a"
long="$WORK/recording-$LONG.m4a"
make_recording 1200 "$short"
make_recording "$LONG" "$long"

read -r short_time short_rss < <(transcribe_tiny measure "$short")
read -r long_time long_rss < <(transcribe_tiny measure "$long")
printf '20-minute run: %.1f s, peak %d MiB | %d-second chunked run: %.1f s, peak %d MiB | memory ratio %s\n' \
  "$short_time" $((short_rss / 1024)) "$LONG" "$long_time" $((long_rss / 1024)) "$(ratio "$long_rss" "$short_rss")"
