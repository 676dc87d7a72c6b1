#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quenlith.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")" && pwd)"
"$ROOT/scripts/setup.sh"
exec "$ROOT/build/bin/quenlith" "$@"
