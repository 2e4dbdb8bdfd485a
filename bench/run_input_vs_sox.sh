#!/usr/bin/env bash
# Speed of file input: one hour of two-channel 8 kHz 8-bit sound with bursts
# on each channel, split into recordings by `morrigalstane --input` and by
# SoX's silence effect (each channel on its own). Prints both times, their
# ratio and our peak memory.
#
#   bench/run_input_vs_sox.sh [path/to/morrigalstane]
#
# Without a path the program is built (Release) into build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
if [[ -z $program ]]; then
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build build-bench --target morrigalstane -j2 >/dev/null
    program=build-bench/app/morrigalstane
fi
for tool in sox /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "needs $tool (bash scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # default thresholds, the user's settings untouched
export LC_ALL=C

# One minute: the left channel loud 5..20 s, the right 30..42 s, quiet noise
# elsewhere; repeated to one hour.
quiet() { echo "synth $1 whitenoise vol 0.01"; }
loud() { echo "synth $1 sine $2 vol 0.9"; }
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$work/left.wav" \
    $(quiet 5) : $(loud 15 440) : $(quiet 40)
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$work/right.wav" \
    $(quiet 30) : $(loud 12 300) : $(quiet 18)
sox -M "$work/left.wav" "$work/right.wav" "$work/minute.wav"
sox "$work/minute.wav" "$work/hour.wav" repeat 59
echo "input: $(soxi -d "$work/hour.wav") of $(soxi -c "$work/hour.wav") channels, $(du -h "$work/hour.wav" | cut -f1)"
sync  # neither tool pays for flushing the freshly made input

# seconds and peak KB of a command
measure() {
    local out=$1
    shift
    /usr/bin/time -f "%e %M %U %S" -o "$out" "$@" >/dev/null
}

# Best of three runs each, the tools taking turns (other work on the machine
# only ever slows a run down).
runs=3
for run in $(seq $runs); do
    rm -rf "$work/ours" "$work/sox"
    measure "$work/ours$run.time" "$program" --input "$work/hour.wav" --records "$work/ours" \
        --start "2024-01-01 00:00:00"
    ours_count=$(find "$work/ours" -name '*.wav' | wc -l)

    # SoX: start at 10% amplitude, end after 4 s below 10%, a new file each time.
    mkdir -p "$work/sox"
    for side in 1 2; do
        measure "$work/sox$run-$side.time" sox "$work/hour.wav" "$work/sox/ch$side.wav" \
            remix "$side" silence 1 0.05 10% 1 4.0 10% : newfile : restart
    done
    sox_count=$(find "$work/sox" -name '*.wav' -size +1k | wc -l)
done

cat "$work"/ours*.time | sort -n | head -1 >"$work/ours.best"
for run in $(seq $runs); do
    cat "$work/sox$run-1.time" "$work/sox$run-2.time" | awk '{ s += $1; c += $3 + $4 } END { print s, c }'
done | sort -n | head -1 >"$work/sox.best"
read -r ours_s ours_kb ours_u ours_k <"$work/ours.best"
read -r sox_s sox_cpu <"$work/sox.best"
peak_kb=$(cat "$work"/ours*.time | awk '$2 > m { m = $2 } END { print m }')
awk -v o="$ours_s" -v kb="$peak_kb" -v n="$ours_count" -v s="$sox_s" -v m="$sox_count" \
    -v runs="$runs" -v oc="$(awk -v u="$ours_u" -v k="$ours_k" 'BEGIN { print u + k }')" \
    -v sc="$sox_cpu" 'BEGIN {
    printf "best of %d runs each\n", runs
    printf "morrigalstane --input: %7.2f s, %d recordings, peak memory %.1f MB\n", o, n, kb / 1024
    printf "sox silence, 2 runs:   %7.2f s, %d pieces\n", s, m
    printf "sox / ours:            %7.1f x (elapsed)\n", s / (o > 0.01 ? o : 0.01)
    printf "cpu time: ours %.2f s, sox %.2f s: %.1f x\n", oc, sc, sc / (oc > 0.01 ? oc : 0.01)
}'
