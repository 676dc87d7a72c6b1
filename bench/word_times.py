#!/usr/bin/python3
"""The cost of keeping every word's time: one quenlith-engine with a model
loaded recognises the same WAV with and without word times, in alternating
pairs; prints each pair's seconds and the median ratio (with / without).

    word_times.py ENGINE MODEL WAV PAIRS"""

import json
import statistics
import subprocess
import sys
import time


def main():
    engine, model, wav, pairs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    worker = subprocess.Popen([engine, "--model", model], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    if json.loads(worker.stdout.readline()).get("@type") != "ready":
        sys.exit("the engine did not load the model")

    def recognise(word_times):
        # As the app asks in its default timing (no timestamp tokens, beam search).
        request = {"@type": "getTextFromWavFile", "audio": wav, "threads": 64, "language": "en",
                   "is_no_timestamps": True, "max_len": 0, "greedy": False, "word_times": word_times}
        start = time.monotonic()
        worker.stdin.write(json.dumps(request) + "\n")
        worker.stdin.flush()
        answer = json.loads(worker.stdout.readline())
        if "text" not in answer:
            sys.exit("no result: %s" % answer)
        if word_times and not all(segment.get("words") for segment in answer["segments"]):
            sys.exit("a segment came without its words")
        return time.monotonic() - start

    ratios = []
    for pair in range(pairs):
        with_words, without = recognise(True), recognise(False)
        ratios.append(with_words / without)
        print("    pair %d: %.1f s with word times against %.1f s without" % (pair + 1, with_words, without),
              file=sys.stderr)
    worker.stdin.close()
    worker.wait()
    print("%.3f" % statistics.median(ratios))


if __name__ == "__main__":
    main()
