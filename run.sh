#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quenlith.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
# Only the programs: the tests and benchmarks are built by test.sh.
"$ROOT/scripts/setup.sh" quenlith quenlith-cli quenlith-engine quenlith-quantize
exec "$ROOT/build/bin/quenlith" "$@"
