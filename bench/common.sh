# Shared by the file-input benchmarks (sourced, not run).

# The program as scripts/build.sh and the package build it, into build-bench/
# without the tests; or the path given.
bench_program() {
    local given=${1:-}
    if [[ -n $given ]]; then
        echo "$given"
        return
    fi
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE="$(bench_build_type)" \
        -DBUILD_TESTING=ON >/dev/null
    cmake --build build-bench --target morrigalstane -j2 >/dev/null
    echo build-bench/app/morrigalstane
}

# The build type scripts/build.sh configures.
bench_build_type() {
    sed -n 's/.*-DCMAKE_BUILD_TYPE=\([A-Za-z]*\).*/\1/p' scripts/build.sh | head -1
}

bench_needs() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "needs $tool (bash scripts/setup.sh)" >&2; exit 1; }
    done
}

# measure OUT COMMAND...: runs the command (its output dropped) and writes
# "elapsed_s cpu_s peak_kb" to OUT. CPU time is the command's user + system
# time to the millisecond (bash's `times`); other work on the machine does
# not inflate it the way it inflates elapsed time.
measure() {
    local out=$1
    shift
    /usr/bin/time -f "%M" -o "$out.kb" bash -c '
        start=$EPOCHREALTIME
        "$@" >/dev/null || exit $?
        end=$EPOCHREALTIME
        echo "$start $end"
        times  # not in a pipe: a subshell would have no children' _ "$@" >"$out.raw"
    awk -v kb="$(tail -1 "$out.kb")" 'NR == 1 { e = $2 - $1 } NR == 3 {
        gsub(/s/, "", $1); gsub(/s/, "", $2)
        split($1, u, "m"); split($2, k, "m")
        printf "%.3f %.3f %d\n", e, u[1] * 60 + u[2] + k[1] * 60 + k[2], kb
    }' "$out.raw" >"$out"
}

# sum_runs FILE...: the sums of elapsed and CPU time over the files, and the
# largest peak.
sum_runs() {
    cat "$@" | awk '{ e += $1; c += $2; if ($3 > m) m = $3 } END { printf "%.3f %.3f %d\n", e, c, m }'
}

# best FILE...: the line with the least CPU time (other work only ever slows
# a run down).
best() {
    cat "$@" | sort -k2,2n | head -1
}

load_average() {
    cut -d' ' -f1-3 /proc/loadavg
}
