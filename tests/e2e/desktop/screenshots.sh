#!/usr/bin/env bash
# Takes the main page's screenshots in a real window (light and dark: empty,
# with a course folder, during a batch, during the model download, a lesson
# playing in the review pane, its summary being written, the export dialog)
# and saves them in docs/screenshots/, or in the folder given; further
# arguments name the scenes to take (see screenshots.py). Sets up and builds
# first, as run.sh does.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
OUT="$(realpath -m "${1:-$ROOT/docs/screenshots}")"
"$ROOT/scripts/setup.sh"
QUENLITH_BIN="$ROOT/build/bin" QUENLITH_FIXTURES="$ROOT/build/fixtures" \
  /usr/bin/python3 "$ROOT/tests/e2e/desktop/screenshots.py" "$OUT" "${@:2}"
