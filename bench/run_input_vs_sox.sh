#!/usr/bin/env bash
# Speed of file input against SoX's silence effect (each channel on its own),
# on two-channel 8 kHz 8-bit sound:
#
#   bench/run_input_vs_sox.sh [hour|many|tenhours] [path/to/morrigalstane]
#
#   hour      one hour with a burst on each channel every minute: 120
#             recordings (the default thresholds)
#   many      one hour of short bursts: about 5,000 recordings (Cancel 1 s,
#             Break 0 on both channels)
#   tenhours  the hour ten times over, ours only: time should grow ten-fold,
#             peak memory stay where it was
#
# Without a path the program is built as scripts/build.sh builds it (same
# build type) into build-bench/. Prints elapsed and CPU time of both tools,
# their ratios, our peak memory and the machine's load.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

case_name=${1:-hour}
program=$(bench_program "${2:-}")
bench_needs sox soxi /usr/bin/time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config  # the user's settings untouched
export LC_ALL=C

quiet() { echo "synth $1 whitenoise vol 0.01"; }
loud() { echo "synth $1 sine $2 vol 0.9"; }
mono() { sox -n -r 8000 -c 1 -b 8 -e unsigned-integer "$@"; }

case $case_name in
hour | tenhours)
    # One minute: the left channel loud 5..20 s, the right 30..42 s, quiet
    # noise elsewhere.
    mono "$work/left.wav" $(quiet 5) : $(loud 15 440) : $(quiet 40)
    mono "$work/right.wav" $(quiet 30) : $(loud 12 300) : $(quiet 18)
    repeats=59
    [[ $case_name == tenhours ]] && repeats=599
    # SoX: start at 10% amplitude, end after 4 s below 10%.
    sox_silence=(silence 1 0.05 10% 1 4.0 10%)
    ;;
many)
    # One minute: 42 bursts of 1.2 s on each channel, 0.2 s apart, the right
    # ones 0.7 s later; kept from 1 s on, ended by the first quiet buffer.
    left=() right=()
    for _ in $(seq 42); do
        left+=($(loud 1.2 440) : $(quiet 0.2) :)
        right+=($(loud 1.2 300) : $(quiet 0.2) :)
    done
    mono "$work/left.wav" "${left[@]}" $(quiet 1.2)
    mono "$work/right.wav" $(quiet 0.7) : "${right[@]}" $(quiet 0.5)
    repeats=59
    mkdir -p "$work/config/Kestrowmalin"
    printf '[General]\nLCancel=1\nRCancel=1\nLBreak=0\nRBreak=0\n' \
        >"$work/config/Kestrowmalin/Morrigalstane.conf"
    # SoX: start at 10% amplitude, end after 0.1 s below 10%.
    sox_silence=(silence 1 0.05 10% 1 0.1 10%)
    ;;
*)
    echo "unknown case $case_name (hour, many or tenhours)" >&2
    exit 2
    ;;
esac
sox -M "$work/left.wav" "$work/right.wav" "$work/minute.wav"
sox "$work/minute.wav" "$work/input.wav" repeat "$repeats"
rm -f "$work/left.wav" "$work/right.wav" "$work/minute.wav"
echo "case $case_name: $(soxi -d "$work/input.wav") of $(soxi -c "$work/input.wav") channels," \
    "$(du -h "$work/input.wav" | cut -f1); $program ($(bench_build_type) build)"
sync  # neither tool pays for flushing the freshly made input

run_ours() {
    rm -rf "$work/ours"
    measure "$1" "$program" --input "$work/input.wav" --records "$work/ours" \
        --start "2024-01-01 00:00:00"
    ours_count=$(find "$work/ours" -name '*.wav' | wc -l)
}

run_sox() {
    rm -rf "$work/sox"
    mkdir -p "$work/sox"
    local side
    for side in 1 2; do
        measure "$1-$side" sox "$work/input.wav" "$work/sox/ch$side.wav" \
            remix "$side" "${sox_silence[@]}" : newfile : restart
    done
    sum_runs "$1-1" "$1-2" >"$1"
    sox_count=$(find "$work/sox" -name '*.wav' -size +1k | wc -l)
}

# Best of three runs each, the tools taking turns.
runs=3
sox_count=0
for run in $(seq $runs); do
    run_ours "$work/ours$run.time"
    [[ $case_name == tenhours ]] || run_sox "$work/sox$run.time"
done

min_col() { cat "$@" | awk -v c="$col" 'NR == 1 || $c < m { m = $c } END { print m }'; }
max_col() { cat "$@" | awk -v c="$col" '$c > m { m = $c } END { print m }'; }
col=1 ours_s=$(min_col "$work"/ours?.time)
col=2 ours_c=$(min_col "$work"/ours?.time)
col=3 ours_kb=$(max_col "$work"/ours?.time)
echo "load average: $(load_average)"
echo "best of $runs runs each"
printf 'morrigalstane --input: %8.3f s elapsed, %7.3f s CPU, %d recordings, peak memory %.1f MB\n' \
    "$ours_s" "$ours_c" "$ours_count" "$(awk -v k="$ours_kb" 'BEGIN { print k / 1024 }')"
if [[ $case_name != tenhours ]]; then
    col=1 sox_s=$(min_col "$work"/sox?.time)
    col=2 sox_c=$(min_col "$work"/sox?.time)
    printf 'sox silence, 2 runs:   %8.3f s elapsed, %7.3f s CPU, %d pieces\n' \
        "$sox_s" "$sox_c" "$sox_count"
    awk -v os="$ours_s" -v oc="$ours_c" -v ss="$sox_s" -v sc="$sox_c" 'BEGIN {
        printf "sox / ours:            %8.1f x elapsed, %7.1f x CPU\n",
            ss / (os > 0.001 ? os : 0.001), sc / (oc > 0.001 ? oc : 0.001)
    }'
fi
