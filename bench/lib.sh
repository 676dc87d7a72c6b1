# Shared helpers of the benchmarks: fixtures and a wall-time / peak-memory meter.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/bin"
WORK="${BENCH_WORK:-$ROOT/build/bench}"
mkdir -p "$WORK"

# whisper.cpp's own command line, built beside the library the first time a
# benchmark needs it (the set-up builds only what the app uses).
whisper_cli() {
  local dir
  dir="$(ls -d "${XDG_CACHE_HOME:-$HOME/.cache}"/quenlith/whisper.cpp-1.9.1-* | head -n 1)"
  if [ ! -x "$dir/install/bin/whisper-cli" ]; then
    cmake --build "$dir/build" --target whisper-cli -j "$(nproc)" >/dev/null
    cp "$dir/build/bin/whisper-cli" "$dir/install/bin/"
  fi
  echo "$dir/install/bin/whisper-cli"
}

# The generated tiny-dimension model. Its decoder recognises a fixed script of
# 60 words per 30-second window, about what speech gives, so decoding costs
# what it costs on real recordings.
test_model() {
  local model="$WORK/ggml-test-tiny-60.bin"
  [ -f "$model" ] || "$BIN/make-test-model" tiny "$model" 60
  echo "$model"
}

# An m4a of SECONDS seconds: silence with a spoken sentence every five minutes.
make_recording() {
  local seconds="$1" out="$2"
  [ -f "$out" ] && return
  local speech="$WORK/speech.wav"
  [ -f "$speech" ] || espeak-ng -w "$speech" "This is one sentence of a long recorded lecture."
  local inputs=(-f lavfi -i "anullsrc=r=16000:cl=mono") filter="" mix="[0:a]" n=1
  for ((t = 10; t < seconds && n < 40; t += 300)); do
    inputs+=(-i "$speech")
    filter+="[$n:a]adelay=$((t * 1000)):all=1[s$n];"
    mix+="[s$n]"
    n=$((n + 1))
  done
  ffmpeg -nostdin -loglevel error -y "${inputs[@]}" -filter_complex "${filter}${mix}amix=inputs=$n:duration=first:normalize=0" \
    -t "$seconds" -c:a aac -b:a 32k "$out"
}

# Sum of the resident memory (KiB) of a process and all of its descendants.
tree_rss() {
  ps -e -o pid=,ppid=,rss= | awk -v root="$1" '
    { parent[$1] = $2; rss[$1] = $3 }
    END {
      total = 0
      for (p in rss) { q = p; while (q != "" && q != 0 && q != root) q = parent[q]; if (q == root) total += rss[p] }
      print total
    }'
}

# Runs a command; prints "<wall seconds> <peak KiB of the process tree>".
measure() {
  local start end peak=0 now pid
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$WORK/last-stderr.txt" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    now=$(tree_rss "$pid")
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.2
  done
  wait "$pid" || { echo "command failed: $*" >&2; tail -n 20 "$WORK/last-stderr.txt" >&2; return 1; }
  end=$(date +%s.%N)
  echo "$(echo "$end - $start" | bc -l) $peak"
}

# A HOME of its own with the test model installed as the `tiny` model.
fresh_home() {
  local home
  home="$(mktemp -d "$WORK/home.XXXXXX")"
  mkdir -p "$home/.local/share/Quenlith/whisper_models" "$home/tmp"
  ln -s "$(test_model)" "$home/.local/share/Quenlith/whisper_models/ggml-tiny.bin"
  echo "$home"
}

# `quenlith-cli transcribe --model tiny FILE` in a fresh HOME, run by METER
# (measure or wall_time), whose line it prints.
transcribe_tiny() {
  local meter="$1" file="$2" home
  home="$(fresh_home)"
  "$meter" env HOME="$home" TMPDIR="$home/tmp" XDG_DATA_HOME= XDG_CACHE_HOME= XDG_RUNTIME_DIR= \
    "$BIN/quenlith-cli" transcribe --model tiny "$file"
  rm -rf "$home"
}

ratio() { echo "scale=3; $1 / $2" | bc -l; }

# Wall time of a command without any sampling beside it.
wall_time() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$WORK/last-stderr.txt" || { echo "command failed: $*" >&2; tail -n 20 "$WORK/last-stderr.txt" >&2; return 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# The peak memory from one sampled run, and the fastest of REPEAT (default 3)
# unsampled runs, so the sampler never steals time from the measured command.
measure_best() {
  local best_time="" time rss
  read -r time rss < <(measure "$@")
  for ((i = 0; i < ${REPEAT:-3}; i++)); do
    time=$(wall_time "$@")
    if [ -z "$best_time" ] || [ "$(echo "$time < $best_time" | bc -l)" = 1 ]; then best_time=$time; fi
  done
  echo "$best_time $rss"
}

# The transcriptions store of a large library: COUNT (default 5,000)
# transcripts of about 38 KB, made once in the documents folder of its HOME.
# Prints the store file's path.
library_store() {
  local count="${1:-5000}" docs="$WORK/store-home-${1:-5000}/Documents"
  if [ ! -f "$docs/transcriptions.qstore" ]; then
    mkdir -p "$docs"
    "$BIN/store-bench" generate "$docs" "$count" 38000 >/dev/null
  fi
  echo "$docs/transcriptions.qstore"
}

# Six turns of about 10 s for a conversation of two voices, said in turn.
DIALOGUE_TURNS=(
  "Good morning, everyone. Today we go through the budget for the coming year, starting with the travel costs, which came out lower than we had planned in the spring."
  "Thank you. Before we start, I have a few questions about those travel costs, and about the trains we booked for the autumn meetings in the north."
  "Of course. Most of the savings came from booking early, and from holding two of the four meetings online instead of asking everyone to travel."
  "That is good to hear. And what about the spring conference? Last year the rooms alone cost more than the whole of the printing and the food together."
  "We looked at three other places this time. The second one is close to the station, the rooms are larger, and the price is lower by about a third."
  "Wonderful. Then we can book the rooms next week, send the plans to everyone on Friday, and leave the rest of the details for our next meeting."
)

# An m4a of SECONDS seconds of conversation: the turns in two espeak-ng
# voices far apart in pitch (those the stand-in speaker models tell apart),
# alternating, with 0.7 s after each, the minute they make looped to length.
make_dialogue() {
  local seconds="$1" out="$2" list="$WORK/dialogue-turns.txt" block="$WORK/dialogue-block.wav" i
  [ -f "$out" ] && return
  if [ ! -f "$block" ]; then
    : >"$list"
    for i in "${!DIALOGUE_TURNS[@]}"; do
      local turn="$WORK/dialogue-turn-$i.wav" voice=(-v en+m3 -p 20)
      ((i % 2)) && voice=(-v en+f3 -p 99)
      espeak-ng "${voice[@]}" -s 150 -w "$turn.raw.wav" "${DIALOGUE_TURNS[$i]}"
      ffmpeg -nostdin -loglevel error -y -i "$turn.raw.wav" -af apad=pad_dur=0.7 -ar 16000 -ac 1 -c:a pcm_s16le "$turn"
      rm -f "$turn.raw.wav"
      echo "file '$turn'" >>"$list"
    done
    ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$list" -c:a pcm_s16le "$block"
  fi
  ffmpeg -nostdin -loglevel error -y -stream_loop -1 -i "$block" -t "$seconds" -c:a aac -b:a 32k "$out"
}

# speaker-bench's line for a recording of SECONDS (see bench/SpeakerBench.cpp).
speaker_bench() {
  "$BIN/speaker-bench" "$1" "$2" 2>"$WORK/last-stderr.txt" ||
    { echo "speaker-bench failed on $1" >&2; tail -n 20 "$WORK/last-stderr.txt" >&2; return 1; }
}
