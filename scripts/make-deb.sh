#!/usr/bin/env bash
# Builds the Debian package in build-package/: the usual set-up, but with
# whisper.cpp built for any x86-64 processor with AVX2 rather than for this
# one (the package runs on other machines), only the programs built, then
# CPack. Prints the path of build-package/quenlith_<version>_<arch>.deb.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/build-package"
QUENLITH_PORTABLE=1 QUENLITH_BUILD_DIR="$OUT" \
  "$ROOT/scripts/setup.sh" quenlith quenlith-cli quenlith-engine quenlith-quantize
rm -f "$OUT"/quenlith_*.deb
cpack --config "$OUT/CPackConfig.cmake" -B "$OUT" >/dev/null
ls "$OUT"/quenlith_*.deb
