#!/usr/bin/env bash
# CPU time and size of an hour of speech in each recording format and at
# each rate (bench_encode_hour): espeak-ng's speech converted by SoX to
# 8000 Hz 8-bit, 16000 Hz 16-bit and 48000 Hz 16-bit, repeated to an hour.
#   run_encoding.sh            the formats at each rate, the least CPU of
#                              $RUNS runs (3 by default)
#   run_encoding.sh complexity Opus at each complexity (bench_opus_complexity):
#                              CPU per hour and quality, on two minutes of the speech
#   run_encoding.sh packets    Opus as the program codes it (CELT, complexity 1)
#                              in packets of 20, 40 and 60 ms; at 48000 Hz also
#                              coded from 24000 and 16000 Hz
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
bench_needs espeak-ng sox opusdec
what=${1:-formats}
target=bench_encode_hour
[[ $what != formats ]] && target=bench_opus_complexity
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE="$(bench_build_type)" -DBUILD_TESTING=ON >/dev/null
cmake --build build-bench --target "$target" -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -w "$work/speech.wav" -f README.md 2>/dev/null
for format in "8000 8 unsigned" "16000 16 signed" "48000 16 signed"; do
    read -r rate bits sign <<<"$format"
    raw=$work/speech-$rate.raw
    if [[ $what != formats ]]; then
        sox "$work/speech.wav" -r "$rate" -c 1 -b "$bits" -e "$sign-integer" -t raw "$raw" trim 0 120
    else
        sox "$work/speech.wav" -r "$rate" -c 1 -b "$bits" -e "$sign-integer" -t raw "$raw"
    fi
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "speech: $(($(stat -c %s "$raw") / rate / (bits / 8))) s"
    if [[ $what == complexity ]]; then
        build-bench/bench/bench_opus_complexity "$raw" "$rate" "$bits" "${KBPS:-16}"
    elif [[ $what == packets ]]; then
        coded=$rate
        [[ $rate == 48000 ]] && coded=48000,24000,16000
        build-bench/bench/bench_opus_complexity "$raw" "$rate" "$bits" "${KBPS:-16}" 10 1 \
            20,40,60 "$coded" celt
    else
        build-bench/bench/bench_encode_hour "$raw" "$rate" "$bits" "$work" "${RUNS:-3}"
        rm -f "$work"/*.wav "$work"/*.flac "$work"/*.opus
    fi
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
