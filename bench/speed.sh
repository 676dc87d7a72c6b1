#!/usr/bin/env bash
# The speed choices of `quenlith-cli transcribe`, each against the default
# path on the same file in the same run, in alternating pairs (PAIRS, default
# 3; the median of the pairs' ratios is printed). The model is a generated one
# of the base model's shape whose script has 110 words per 30-second window,
# about what speech gives.
#   - a 20-minute lesson with 35 % of its time in pauses of 3-20 s, pauses
#     skipped (the default) against --keep-silence. Goal: at most 0.75.
#   - the same lesson without its pauses, the same pair. Goal: at most 1.05
#     (nothing to skip costs nothing).
#   - --fast (greedy decoding) against beam search 5 on the lesson without
#     pauses. Goal: at most 0.7.
#   - every word's time kept (as every run now keeps it) against none, in the
#     default timing, by one engine on the lesson with its pauses and on the
#     one without (what recognition gets once the pauses are skipped). Goal:
#     at most 1.15 on each.
#   - the encoder of a model of the small model's shape, its q8_0 copy (made
#     by whisper.cpp's quantizer, as the app makes it) against f16, from
#     whisper-cli's own encoder timing on 30 s of speech. Goal: at most 0.7.
# LESSON_MINUTES shortens the lessons (default 20).
source "$(dirname "$0")/lib.sh"

PAIRS="${PAIRS:-3}"
MINUTES="${LESSON_MINUTES:-20}"
SENTENCES=(
  "Today we look at how light falls across a landscape in the early morning."
  "Hold the brush loosely, and let the water carry the pigment for you."
  "Notice how the colour changes as the paper dries, from bright to soft."
  "We will lay a wash for the sky first, then leave it alone until it is dry."
  "A little salt on the wet paint gives the texture of snow or of old stone."
  "Mix a warm grey from the blue and the brown that are already on the palette."
  "The shadows are never black; they hold the colour of the light around them."
  "Take a moment to look at the whole page before you add another detail."
)

base_model() {
  local model="$WORK/ggml-test-base-110.bin"
  [ -f "$model" ] || "$BIN/make-test-model" base "$model" 110
  echo "$model"
}

# Speech pieces and silences as 22.05 kHz mono WAV, joined by FFmpeg's concat demuxer.
piece() {
  local i="$1" out="$WORK/sentence-$1.wav"
  [ -f "$out" ] || espeak-ng -w "$out" "${SENTENCES[$i]}"
  echo "$out"
}
silence() {
  local seconds="$1" out="$WORK/silence-$1.wav"
  [ -f "$out" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -t "$seconds" -i anullsrc=r=22050:cl=mono -c:a pcm_s16le "$out"
  echo "$out"
}

# LESSON with pauses (35 % of its time, 3-20 s each) or without; the same
# speech in the same order either way.
make_lesson() {
  local paused="$1" out="$2" list="$2.txt"
  [ -f "$out" ] && return
  : >"$list"
  local total=0 speech=0 block=0 i=0 pause_index=0
  local pauses=(7 3 12 5 20 9 4 15 6 11 3 18 8 5 13)
  local limit=$((MINUTES * 60))
  while [ "$total" -lt "$limit" ]; do
    local wav; wav="$(piece $((i % ${#SENTENCES[@]})))"
    local length; length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$wav")
    echo "file '$wav'" >>"$list"
    echo "file '$(silence 0.3)'" >>"$list"
    length=${length%.*}
    total=$((total + length + 1)); speech=$((speech + length + 1)); block=$((block + length + 1)); i=$((i + 1))
    # After 15 s or more of speech, a pause, as long as pauses stay within 35 % of the time.
    if [ "$paused" = yes ] && [ "$block" -ge 15 ]; then
      local pause=${pauses[$((pause_index % ${#pauses[@]}))]}
      if [ $(((total - speech + pause) * 100)) -le $(((total + pause) * 35)) ]; then
        echo "file '$(silence "$pause")'" >>"$list"
        total=$((total + pause))
      fi
      pause_index=$((pause_index + 1)); block=0
    fi
  done
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$list" -t "$limit" -c:a aac -b:a 48k "$out"
  echo "  $(basename "$out"): $((total - speech)) s of pauses in $total s" >&2
}

home_with() {
  local name="$1" model="$2" home
  home="$(mktemp -d "$WORK/home.XXXXXX")"
  mkdir -p "$home/.local/share/Quenlith/whisper_models" "$home/tmp"
  ln -s "$model" "$home/.local/share/Quenlith/whisper_models/ggml-$name.bin"
  echo "$home"
}

transcribe() { # HOME MEDIA [OPTIONS...]
  local home="$1" media="$2"; shift 2
  rm -rf "$home/Documents"
  env HOME="$home" TMPDIR="$home/tmp" XDG_DATA_HOME= XDG_CACHE_HOME= XDG_RUNTIME_DIR= \
    "$BIN/quenlith-cli" transcribe --model base "$@" "$media"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Median ratio over PAIRS alternating runs of A and B (each a function name plus arguments in two strings).
paired_ratio() {
  local a="$1" b="$2" ratios=() ta tb
  for ((p = 0; p < PAIRS; p++)); do
    ta=$(wall_time $a); tb=$(wall_time $b)
    ratios+=("$(ratio "$ta" "$tb")")
    echo "    pair $((p + 1)): $ta s against $tb s" >&2
  done
  printf '%s\n' "${ratios[@]}" | median
}

MODEL="$(base_model)"
HOME_BASE="$(home_with base "$MODEL")"
PAUSED="$WORK/lesson-${MINUTES}min-paused.m4a"
STEADY="$WORK/lesson-${MINUTES}min-steady.m4a"
make_lesson yes "$PAUSED"
make_lesson no "$STEADY"

skip_paused() { transcribe "$HOME_BASE" "$PAUSED"; }
keep_paused() { transcribe "$HOME_BASE" "$PAUSED" --keep-silence; }
skip_steady() { transcribe "$HOME_BASE" "$STEADY"; }
keep_steady() { transcribe "$HOME_BASE" "$STEADY" --keep-silence; }
fast_steady() { transcribe "$HOME_BASE" "$STEADY" --fast; }

echo "silence skipping, lesson with pauses ($MINUTES min): $(paired_ratio skip_paused keep_paused) (goal <= 0.75)"
echo "silence skipping, lesson without pauses ($MINUTES min): $(paired_ratio skip_steady keep_steady) (goal <= 1.05)"
echo "--fast against beam search 5 ($MINUTES min): $(paired_ratio fast_steady skip_steady) (goal <= 0.7)"

# Word times, engine against engine on the same 16 kHz audio.
word_times() { # MEDIA
  local wav="${1%.*}.wav"
  [ -f "$wav" ] || ffmpeg -nostdin -loglevel error -y -i "$1" -ar 16000 -ac 1 -c:a pcm_s16le "$wav"
  /usr/bin/python3 "$(dirname "$0")/word_times.py" "$BIN/quenlith-engine" "$MODEL" "$wav" "$PAIRS"
}
echo "word times against none, lesson with pauses ($MINUTES min): $(word_times "$PAUSED") (goal <= 1.15)"
echo "word times against none, lesson without pauses ($MINUTES min): $(word_times "$STEADY") (goal <= 1.15)"

# The encoder: whisper-cli's own timing, f16 against the q8_0 copy.
CLI="$(whisper_cli)"
SMALL="$WORK/ggml-test-small-shape.bin"
[ -f "$SMALL" ] || "$BIN/make-test-model" small-shape "$SMALL"
SMALL_Q8="$WORK/ggml-test-small-shape-q8_0.bin"
[ -f "$SMALL_Q8" ] || "$BIN/quenlith-quantize" "$SMALL" "$SMALL_Q8" q8_0 >/dev/null
SPEECH30="$WORK/speech-30s.wav"
[ -f "$SPEECH30" ] || ffmpeg -nostdin -loglevel error -y -i "$STEADY" -t 30 -ar 16000 -ac 1 -c:a pcm_s16le "$SPEECH30"
THREADS=$(nproc)
encode_ms() {
  "$CLI" -m "$1" -f "$SPEECH30" -t "$THREADS" -fa -nt -l en 2>&1 >/dev/null | sed -n 's/.*encode time = *\([0-9.]*\) ms.*/\1/p'
}
encoder_ratios=()
for ((p = 0; p < PAIRS; p++)); do
  q8=$(encode_ms "$SMALL_Q8"); f16=$(encode_ms "$SMALL")
  echo "    pair $((p + 1)): encoder $q8 ms (q8_0) against $f16 ms (f16)" >&2
  encoder_ratios+=("$(ratio "$q8" "$f16")")
done
echo "q8_0 encoder against f16, small-shaped model: $(printf '%s\n' "${encoder_ratios[@]}" | median) (goal <= 0.7)"
