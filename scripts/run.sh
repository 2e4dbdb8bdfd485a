#!/usr/bin/env bash
# Set-up for building and running only, build the program (not the tests),
# then start it (arguments are passed on). The test tools (a second sound
# server among them) stay off the machine: scripts/test.sh installs those.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --run
MG_BUILD_TESTING=OFF bash scripts/build.sh morrigalstane
exec build/app/morrigalstane "$@"
