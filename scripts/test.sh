#!/usr/bin/env bash
# Set-up with everything the tests need, build, then every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
MG_BUILD_TESTING=ON bash scripts/build.sh
cd build
# The end-to-end tests drive real windows by mouse and keyboard under Xvfb;
# on a loaded machine a click can come too early, so a failing test gets one
# more run. A real fault fails both.
ctest --output-on-failure -j2 --timeout 300 --repeat until-pass:2
