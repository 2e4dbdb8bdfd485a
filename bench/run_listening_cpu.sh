#!/usr/bin/env bash
# CPU share of the program while it listens to silence, over a while (two
# minutes by default), on a private PulseAudio server with a null sink
# (captured through ALSA's default device):
#
#   bench/run_listening_cpu.sh [seconds] [path/to/morrigalstane]
#   RUNS="empty headless" bench/run_listening_cpu.sh ...   (some of the runs)
#
# Three runs: the desktop program shown on Xvfb with an empty library, the
# same with a full library (65,535 entries), and --headless; RUNS="service"
# also runs --headless as systemd would (notifications, a watchdog). For the desktop
# runs Xvfb's share (the drawing it does for us) is reported beside ours,
# and PulseAudio's for all. Shares are of one core.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

seconds=${1:-120}
program=$(bench_program "${2:-}")
filler=$(dirname "$(dirname "$program")")/bench/bench_fill_library
[[ -x $filler ]] || cmake --build "$(dirname "$(dirname "$program")")" --target bench_fill_library \
    -j2 >/dev/null
bench_needs Xvfb pulseaudio xdotool

work=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/runtime" "$work/config" "$work/data"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
export XDG_DATA_HOME=$work/data LC_ALL=C LANG=C
unset DBUS_SESSION_BUS_ADDRESS XAUTHORITY
# Two channels from the first device: no first-run question.
mkdir -p "$work/config/Kestrowmalin"
printf '[General]\nMixerMode=1\nDeviceID=0\n' >"$work/config/Kestrowmalin/Morrigalstane.conf"

# The sound server: the null sink's monitor is the default source (silence).
echo "autospawn = no" >"$work/client.conf"
export PULSE_CLIENTCONFIG=$work/client.conf PULSE_SERVER=unix:$work/pulse.sock
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no \
    --high-priority=no --disable-shm=yes \
    -L "module-native-protocol-unix socket=$work/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=bench rate=8000" -L module-always-sink \
    >"$work/pulse.log" 2>&1 &
pulse_pid=$!
pids+=("$pulse_pid")
for _ in $(seq 200); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
done

# The X server.
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
pids+=("$xvfb_pid")
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
export DISPLAY=:$(head -1 "$work/display")

ticks=$(getconf CLK_TCK)
# User + system ticks of a process so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# share_over PID...: each process's share of one core over $seconds, in %.
share_over() {
    local p before=() after=()
    for p in "$@"; do before+=("$(cpu_ticks "$p")"); done
    sleep "$seconds"
    for p in "$@"; do after+=("$(cpu_ticks "$p")"); done
    local i
    for i in "${!before[@]}"; do
        awk -v a="${after[$i]}" -v b="${before[$i]}" -v t="$ticks" -v s="$seconds" \
            'BEGIN { printf "%.2f ", (a - b) / t / s * 100 }'
    done
    echo
}

# listen NAME RECORDS-FOLDER ARGS...: starts the program, lets it settle,
# measures, stops it.
listen() {
    local name=$1 records=$2
    shift 2
    "$program" --records "$records" "$@" >"$work/$name.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    if [[ $* != *--headless* ]]; then
        for _ in $(seq 600); do
            xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    sleep 10  # start-up work (library, first paints) is not listening
    read -r ours xvfb pulse < <(share_over "$pid" "$xvfb_pid" "$pulse_pid")
    kill -TERM "$pid"
    wait "$pid" || true
    printf '%-28s ours %5.2f %%   Xvfb %5.2f %%   pulseaudio %5.2f %%\n' \
        "$name:" "$ours" "$xvfb" "$pulse"
}

echo "load average before: $(load_average); ${seconds} s each, shares of one core"
runs=" ${RUNS:-empty full headless} "
if [[ $runs == *" empty "* ]]; then
    listen "desktop, empty library" "$work/records-empty"
fi
if [[ $runs == *" full "* ]]; then
    "$filler" "$work/records-full" >/dev/null
    listen "desktop, 65,535 entries" "$work/records-full"
fi
if [[ $runs == *" headless "* ]]; then
    listen "--headless" "$work/records-headless" --headless
fi
if [[ $runs == *" service "* ]]; then
    # As under systemd: a notification socket that reads everything, and a
    # watchdog fed twice a second.
    python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
while True:
    s.recv(4096)' "$work/notify" &
    pids+=("$!")
    NOTIFY_SOCKET=$work/notify WATCHDOG_USEC=1000000 \
        listen "--headless as a service" "$work/records-service" --headless
fi
echo "load average after: $(load_average)"
