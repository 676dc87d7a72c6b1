#!/usr/bin/env bash
# Wall time and peak memory of `quenlith-cli transcribe` against FFmpeg plus
# whisper.cpp's own whisper-cli on the same files, model, threads and decoding
# options (beam search 5, best of 5, no text context carried between windows).
# Goal: on the 10-minute file the app's whole command costs at most 5 % more
# wall time. The fixed waits of the preparation weigh more on the 60-second file.
source "$(dirname "$0")/lib.sh"

THREADS=$(( $(nproc) < 6 ? $(nproc) : 6 ))
MODEL="$(test_model)"
CLI="$(whisper_cli)"

for seconds in 60 600; do
  media="$WORK/recording-$seconds.m4a"
  make_recording "$seconds" "$media"

  baseline() {
    local wav="$WORK/baseline-$seconds.wav"
    ffmpeg -nostdin -loglevel error -i "$media" -vn -acodec pcm_s16le -ar 16000 -ac 1 -y "$wav"
    "$CLI" -m "$MODEL" -f "$wav" -t "$THREADS" -bs 5 -bo 5 -mc 0 -nt -l en
  }
  read -r base_time base_rss < <(measure_best baseline)

  app() {
    local home
    home="$(fresh_home)"
    # --keep-silence: the same audio as whisper-cli is given (skipping the
    # pauses is measured by speed.sh).
    env HOME="$home" TMPDIR="$home/tmp" XDG_DATA_HOME= XDG_CACHE_HOME= XDG_RUNTIME_DIR= "$BIN/quenlith-cli" transcribe --model tiny --keep-silence "$media"
    rm -rf "$home"
  }
  read -r app_time app_rss < <(measure_best app)

  printf '%5ss: quenlith-cli %.2f s, %d MiB | ffmpeg + whisper-cli %.2f s, %d MiB | wall ratio %s, memory ratio %s\n' \
    "$seconds" "$app_time" $((app_rss / 1024)) "$base_time" $((base_rss / 1024)) \
    "$(ratio "$app_time" "$base_time")" "$(ratio "$app_rss" "$base_rss")"
done
