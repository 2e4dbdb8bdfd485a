#!/usr/bin/env bash
# CPU time and size of an hour of speech in each recording format
# (bench_encode_hour): espeak-ng's speech at 8000 Hz, 8 bits, repeated.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
bench_needs espeak-ng sox
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE="$(bench_build_type)" -DBUILD_TESTING=ON >/dev/null
cmake --build build-bench --target bench_encode_hour -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -w "$work/speech.wav" -f README.md 2>/dev/null
sox "$work/speech.wav" -r 8000 -c 1 -b 8 -e unsigned-integer -t raw "$work/speech.raw"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "speech: $(($(stat -c %s "$work/speech.raw") / 8000)) s, repeated to an hour"
build-bench/bench/bench_encode_hour "$work/speech.raw" "$work"
