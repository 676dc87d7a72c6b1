#!/usr/bin/env bash
# Builds the Debian package: the usual set-up and build, then CPack.
# Writes build/quenlith_<version>_amd64.deb and prints its path.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
cpack --config "$ROOT/build/CPackConfig.cmake" -B "$ROOT/build" >/dev/null
ls "$ROOT"/build/quenlith_*_amd64.deb
