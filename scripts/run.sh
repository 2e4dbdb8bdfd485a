#!/usr/bin/env bash
# Set-up, build the program (not the tests), then start it (arguments are
# passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh morrigalstane
exec build/app/morrigalstane "$@"
