#!/usr/bin/env bash
# The cost of labelling speakers: a 20-minute conversation of two voices
# taking turns of about 10 s, its speakers labelled (Automatic, through
# speaker-bench: the stored transcript, its parts cut by FFmpeg, the speaker
# worker, the voices matched from part to part) against transcribing it with
# `quenlith-cli transcribe --model tiny` (the generated tiny model), each the
# fastest of REPEAT (default 3) runs. The speaker models are the tests'
# stand-ins (tests/tools/make-speaker-models.py), a tiny network: the ratio
# measures our pipeline around the model, not the real model's compute.
source "$(dirname "$0")/lib.sh"

LENGTH=1200
recording="$WORK/dialogue-$LENGTH.m4a"
make_dialogue "$LENGTH" "$recording"

fastest() { sort -g | head -n 1; }

label_times=()
transcribe_times=()
for ((i = 0; i < ${REPEAT:-3}; i++)); do
  line=$(speaker_bench "$recording" "$LENGTH")
  read -r took speakers labelled segments _ <<<"$line"
  label_times+=("$took")
  took=$(transcribe_tiny wall_time "$recording")
  transcribe_times+=("$took")
done
label=$(printf '%s\n' "${label_times[@]}" | fastest)
transcription=$(printf '%s\n' "${transcribe_times[@]}" | fastest)
printf '%d-second conversation: %d speakers, %d of %d segments labelled\n' "$LENGTH" "$speakers" "$labelled" "$segments"
printf 'labelling %.1f s | transcribing %.1f s | ratio %s\n' "$label" "$transcription" "$(ratio "$label" "$transcription")"
