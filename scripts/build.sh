#!/usr/bin/env bash
# Configures and builds into build/ (Release with debug info), two jobs.
# Arguments name the targets to build (default: everything, tests included).
# MG_BUILD_TESTING=OFF leaves the tests out (no GoogleTest needed); unset, the
# build keeps what it was configured with (tests at first).
set -euo pipefail
cd "$(dirname "$0")/.."
testing=()
[[ -n ${MG_BUILD_TESTING:-} ]] && testing=(-DBUILD_TESTING="$MG_BUILD_TESTING")
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" >/dev/null
targets=()
for t in "$@"; do
    targets+=(--target "$t")
done
cmake --build build -j2 "${targets[@]}"
