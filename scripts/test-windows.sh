#!/usr/bin/env bash
# The Windows build under Wine, on a private PulseAudio server (null sink)
# and a private X server:
#   0. the codec libraries alone (no Qt): FLAC and Ogg Opus written and read
#      back through libsndfile, then read by the host's tools;
#   1. the Windows test runners (engine, recording core, library file, the
#      winmm backends and the Windows file calls), through ctest;
#   2. --input on the scenario files: recordings and library byte for byte
#      the same as the Linux build's; FLAC and Opus recordings, and FLAC
#      input, as the Linux build's;
#   3. --headless live capture of spoken words through winmm;
#   4. the desktop program: first-run question, main window (screenshots in
#      build-windows/shots), its close, its settings in Wine's registry;
#   5. the installer: a silent per-user install, the installed program's
#      --version and an --input run, its first start from the Start menu
#      entry, a silent uninstall that leaves the recordings and the library.
# Builds first (scripts/build-windows.sh, scripts/build.sh) unless --no-build.
# --codecs-only builds the codec libraries if needed and runs step 0 alone.
# Every run uses a fresh copy of a pristine Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build-windows
BUILD=$OUT/build
SHOTS=$OUT/shots
START="2026-03-04 05:06:07"
T0=$SECONDS

MODE=${1:-}
case $MODE in
  --no-build) ;;
  --codecs-only) bash scripts/build-windows.sh --deps-only ;;
  *)
    bash scripts/build-windows.sh
    bash scripts/build.sh
    ;;
esac

# Debian keeps wine64 out of PATH; the test runners' emulator is "wine64".
export PATH=$PATH:/usr/lib/wine
WINE=$(command -v wine64 || true)
[[ -x $WINE ]] || { echo "wine64 is not installed (scripts/setup.sh)"; exit 1; }
source scripts/windows/paths.sh
TEMPLATE=$WINE_TEMPLATE

WORK=$(mktemp -d /tmp/mg-wine.XXXXXX)
PIDS=()
failures=0
cleanup() {
  WINEPREFIX=$WORK/prefix wineserver -k 2>/dev/null || true
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

say() { printf '\n== %s (%ds)\n' "$*" $((SECONDS - T0)); }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wait_for() {  # seconds, command...
  local until=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < until)) || return 1
    sleep 0.3
  done
}

# ---- Wine prefix: made once with wineboot, copied fresh for every run.
if [[ ! -f $TEMPLATE/.complete ]]; then
  say "making the pristine Wine prefix"
  rm -rf "$TEMPLATE"
  mkdir -p "$(dirname "$TEMPLATE")"
  WINEPREFIX=$TEMPLATE WINEDEBUG=-all DISPLAY= "$WINE" wineboot -i >"$WORK/wineboot.log" 2>&1 || true
  WINEPREFIX=$TEMPLATE wineserver -w
  [[ -f $TEMPLATE/system.reg ]] || { cat "$WORK/wineboot.log"; exit 1; }
  touch "$TEMPLATE/.complete"
fi
cp -a "$TEMPLATE" "$WORK/prefix"
rm -f "$WORK/prefix/.complete"
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# ---- 0. The codec libraries on their own, as the program links them.
say "0. codec libraries under Wine"
codecs=$WORK/codecs
mkdir -p "$codecs"
if flags=$(PKG_CONFIG_LIBDIR=$DEPS_PREFIX/lib/pkgconfig \
  pkg-config --static --cflags --libs sndfile) &&
  x86_64-w64-mingw32-gcc-posix -O2 -std=c11 -Wall -Wextra -static \
    -o "$codecs/codecs_check.exe" tests/windows/codecs_check.c $flags; then
  "$WINE" "$codecs/codecs_check.exe" "$(winpath "$codecs")" || fail "the codec libraries"
  # The files are standard ones: the host's decoders read from each Opus
  # file as many samples as from the FLAC one (checked above).
  flac_samples=$(soxi -s "$codecs/check.flac" 2>/dev/null || echo 0)
  for f in "$codecs"/*.opus; do
    n=$(($(opusdec --quiet "$f" - 2>/dev/null | wc -c) / 2))
    echo "    host reads $(basename "$f"): $n samples, check.flac $flac_samples"
    ((n > 0 && n == flac_samples)) || fail "the host reads $n samples from $(basename "$f")"
  done
else
  fail "the codec check does not build against $DEPS_PREFIX"
fi
if [[ $MODE == --codecs-only ]]; then
  say "done: $failures failure(s)"
  exit $((failures > 0))
fi
PACKAGE=$(ls -d "$OUT"/morrigalstane-*-win64 | head -1)
LINUX_PROGRAM=$ROOT/build/app/morrigalstane

# ---- Private X server with a window manager, private sound server.
say "starting Xvfb, openbox and PulseAudio"
exec 5< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$WORK/xvfb.log")
PIDS+=($!)
read -r -t 30 number <&5 || { echo "Xvfb gave no display"; exit 1; }
export DISPLAY=:$number
openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
PIDS+=($!)
mkdir -p "$WORK/pulse/home"
printf 'autospawn = no\n' >"$WORK/pulse/client.conf"
# Debian's pulseaudio conflicts with pipewire-alsa; where that is installed
# instead, the server runs from its unpacked package (kept in the cache).
PULSE=(pulseaudio)
if ! command -v pulseaudio >/dev/null; then
  unpacked=$CACHE/pulseaudio
  if [[ ! -x $unpacked/usr/bin/pulseaudio ]]; then
    mkdir -p "$unpacked"
    (cd "$CACHE" && apt-get download pulseaudio >/dev/null && dpkg -x pulseaudio_*.deb "$unpacked")
  fi
  modules=$(dirname "$(find "$unpacked" -name module-null-sink.so | head -1)")
  export LD_LIBRARY_PATH=$unpacked/usr/lib/x86_64-linux-gnu/pulseaudio:$modules
  PULSE=("$unpacked/usr/bin/pulseaudio" -p "$modules")
fi
XDG_RUNTIME_DIR=$WORK/pulse HOME=$WORK/pulse/home "${PULSE[@]}" -n --daemonize=no \
  --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$WORK/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=mgsink rate=8000" -L module-always-sink \
  >"$WORK/pulse.log" 2>&1 &
PIDS+=($!)
unset LD_LIBRARY_PATH
export PULSE_SERVER=unix:$WORK/pulse/native PULSE_CLIENTCONFIG=$WORK/pulse/client.conf
wait_for 30 pactl info >/dev/null 2>&1 || { cat "$WORK/pulse.log"; exit 1; }
pactl set-default-sink mgsink
pactl set-default-source mgsink.monitor

# DLL search path for the test runners (the package has its own beside it).
MINGW_DIRS=()
while read -r dll; do MINGW_DIRS+=("$(winpath "$(dirname "$dll")")"); done < <(
  for d in libstdc++-6.dll libwinpthread-1.dll; do x86_64-w64-mingw32-g++-posix -print-file-name=$d; done)
export WINEPATH="$(winpath "$QT_PREFIX/bin");${MINGW_DIRS[0]};${MINGW_DIRS[1]}"
export QT_PLUGIN_PATH=$(winpath "$QT_PREFIX/plugins")
# Wine hands no QT_* variable of the Linux side to its programs: the
# runners' platform is set in the prefix's own environment.
"$WINE" reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d windows /f >/dev/null
"$WINE" reg add 'HKCU\Environment' /v QT_PLUGIN_PATH /d "$QT_PLUGIN_PATH" /f >/dev/null

# ---- 1. Test runners.
say "1. test runners under Wine"
if ! (cd "$BUILD" && ctest --output-on-failure --timeout 600 -j1); then
  fail "Windows test runners"
fi
unset WINEPATH QT_PLUGIN_PATH
"$WINE" reg delete 'HKCU\Environment' /v QT_QPA_PLATFORM /f >/dev/null
"$WINE" reg delete 'HKCU\Environment' /v QT_PLUGIN_PATH /f >/dev/null

# ---- 2. --input: the same recordings and library as the Linux build.
say "2. --input scenarios against the Linux build"
# Recordings are kept from 10 seconds on (the quiet tail included): each
# voice speaks three times with short breaks.
make_scenarios() {
  local d=$1
  mkdir -p "$d"
  espeak-ng -w "$d/a.wav" "the first phrase for the recorder, then a pause" 2>/dev/null
  espeak-ng -w "$d/b.wav" "a second voice on the other channel goes on for longer" 2>/dev/null
  sox "$d/a.wav" -r 8000 -c 1 -b 16 "$d/a8.wav"
  sox "$d/b.wav" -r 8000 -c 1 -b 16 "$d/b8.wav"
  for t in 0.5 2 4 8; do sox -n -r 8000 -c 1 -b 16 "$d/q$t.wav" trim 0 "$t"; done
  # Stereo 8-bit: A three times on the left, B three times on the right, later.
  sox "$d/q2.wav" "$d/a8.wav" "$d/q0.5.wav" "$d/a8.wav" "$d/q0.5.wav" "$d/a8.wav" \
    "$d/q8.wav" "$d/q4.wav" "$d/left.wav"
  sox "$d/q4.wav" "$d/b8.wav" "$d/q0.5.wav" "$d/b8.wav" "$d/q0.5.wav" "$d/b8.wav" \
    "$d/q8.wav" "$d/q2.wav" "$d/right.wav"
  sox -M "$d/left.wav" "$d/right.wav" -b 8 -e unsigned "$d/stereo8.wav" gain -n -1
  # Mono 16-bit: A three times, a long quiet, B three times.
  sox "$d/q2.wav" "$d/a8.wav" "$d/q0.5.wav" "$d/a8.wav" "$d/q0.5.wav" "$d/a8.wav" \
    "$d/q8.wav" "$d/b8.wav" "$d/q0.5.wav" "$d/b8.wav" "$d/q0.5.wav" "$d/b8.wav" "$d/q8.wav" \
    -b 16 "$d/mono16.wav" gain -n -1
  # Mostly quiet: one short burst, too short to keep.
  sox -n -r 8000 -c 2 -b 8 -e unsigned "$d/blip.wav" synth 0.3 sine 440 pad 2 3
}
make_scenarios "$WORK/scenarios"
# File names and library texts follow the system's date and time formats:
# Wine's user gets the Linux run's (the C locale's) formats.
"$WINE" reg add 'HKCU\Control Panel\International' /v sShortDate /d yyyy-MM-dd /f >/dev/null
"$WINE" reg add 'HKCU\Control Panel\International' /v sTimeFormat /d HH:mm:ss /f >/dev/null
# The samples a sound file holds as signed 16-bit (8-bit WAV is unsigned,
# 8-bit FLAC signed), through sox, or opusdec for Opus at the file's own
# rate: Debian's sox reads no Opus, not even through libsndfile.
samples() {
  if [[ $1 == *.opus ]]; then opusdec --quiet "$1" - 2>/dev/null; else sox "$1" -e signed -b 16 -t raw -; fi
}
# --input on both builds (NAME, the input file, options): the same files and
# library byte for byte. An encoded recording need only hold the same
# samples (FLAC, lossless) or as many samples (Opus, lossy) as the Linux one:
# the encoders' own bytes are not compared.
both_builds() {
  local s=$1 input=$2 f same=0
  shift 2
  mkdir -p "$WORK/linux-config" "$WORK/linux/$s" "$WORK/windows/$s"
  LC_ALL=C XDG_CONFIG_HOME=$WORK/linux-config "$LINUX_PROGRAM" --input "$input" \
    --records "$WORK/linux/$s" --start "$START" "$@" >"$WORK/linux-$s.log" 2>&1 ||
    fail "Linux --input $s: $(cat "$WORK/linux-$s.log")"
  "$WINE" "$PACKAGE/morrigalstane.exe" --input "$input" \
    --records "$WORK/windows/$s" --start "$START" "$@" >"$WORK/windows-$s.log" 2>&1 ||
    fail "Windows --input $s: $(cat "$WORK/windows-$s.log")"
  linux_files=$(cd "$WORK/linux/$s" && ls -A | sort)
  windows_files=$(cd "$WORK/windows/$s" && ls -A | sort)
  if [[ $linux_files != "$windows_files" ]]; then
    fail "$s: different files: Linux [$linux_files] Windows [$windows_files]"
    return
  fi
  for f in $linux_files; do
    local l=$WORK/linux/$s/$f w=$WORK/windows/$s/$f
    if cmp -s "$l" "$w"; then
      same=$((same + 1))
    elif [[ $f == *.flac ]] && cmp -s <(samples "$l") <(samples "$w"); then
      echo "    $f: other bytes, the same samples"
    elif [[ $f == *.opus ]] && (($(samples "$l" | wc -c) > 0 &&
      $(samples "$l" | wc -c) == $(samples "$w" | wc -c))); then
      echo "    $f: other bytes, as many samples ($(samples "$w" | wc -c))"
    else
      fail "$s: $f differs"
    fi
  done
  echo "$s: $(echo -n "$linux_files" | grep -c .) files, $same byte for byte the same"
  echo "$linux_files" | sed 's/^/    /'
}
for s in stereo8 mono16 blip; do
  both_builds "$s" "$WORK/scenarios/$s.wav"
done
[[ $(find "$WORK/linux/stereo8" -name "*.wav" | wc -l) -ge 2 &&
  $(find "$WORK/linux/mono16" -name "*.wav" | wc -l) -ge 2 ]] ||
  fail "a scenario kept fewer than two recordings: it proves nothing"
# The codecs of the Windows build: recordings written as FLAC and Opus, and
# FLAC read as input, as on Linux. FLAC holds exactly the WAV run's samples.
sox "$WORK/scenarios/stereo8.wav" "$WORK/scenarios/stereo8.flac"
both_builds stereo8-flac "$WORK/scenarios/stereo8.wav" --format flac
both_builds stereo8-opus "$WORK/scenarios/stereo8.wav" --format opus
both_builds stereo8-from-flac "$WORK/scenarios/stereo8.flac"
flacs=0
for f in "$WORK"/windows/stereo8-flac/*.flac; do
  [[ -f $f ]] || continue
  wav=$WORK/linux/stereo8/$(basename "${f%.flac}").wav
  cmp -s <(samples "$f") <(samples "$wav") && flacs=$((flacs + 1)) ||
    fail "$(basename "$f") does not hold the WAV recording's samples"
done
((flacs >= 2)) || fail "fewer than two FLAC recordings from Windows: it proves nothing"
echo "Windows FLAC: $flacs recordings hold the WAV recordings' samples exactly"

# ---- 3. Live capture through winmm.
say "3. --headless live capture through winmm"
espeak-ng -w "$WORK/speech.wav" "hello from the speaker, this phrase is recorded live" 2>/dev/null
mkdir -p "$WORK/live"
# Thresholds for one short phrase, read from the registry as a user's own.
key='HKCU\Software\Kestrowmalin\Morrigalstane'
for v in LCancel=2 RCancel=2 LBreak=1 RBreak=1; do
  "$WINE" reg add "$key" /v "${v%=*}" /t REG_DWORD /d "${v#*=}" /f >/dev/null
done
"$WINE" "$PACKAGE/morrigalstane.exe" --headless --records "$WORK/live" >"$WORK/live.log" 2>&1 &
live=$!
PIDS+=($live)
source_output() { [[ -n $(pactl list short source-outputs) ]]; }
if wait_for 60 source_output; then
  sleep 1
  paplay --device=mgsink "$WORK/speech.wav"
  sleep 6  # the quiet after the phrase ends the recording
  kill -INT "$live"
  wait_for 30 bash -c "! kill -0 $live 2>/dev/null" || fail "--headless did not stop on Ctrl+C"
  wait "$live" && rc=0 || rc=$?
  cat "$WORK/live.log"
  kept=$(find "$WORK/live" -maxdepth 1 -name '*.wav' | wc -l)
  ((rc == 0)) || fail "--headless exit code $rc"
  ((kept >= 1)) || fail "no live recording kept"
  [[ -s $WORK/live/database.dat ]] || fail "no library after the live run"
  for f in "$WORK"/live/*.wav; do
    [[ -f $f ]] && echo "    $(basename "$f"): $(soxi -D "$f") s, $(soxi -c "$f") channel(s), $(soxi -r "$f") Hz"
  done
else
  fail "the Windows program never opened a capture stream"
  kill "$live" 2>/dev/null || true
fi

# The desktop starts as on a new machine: no settings yet.
"$WINE" reg delete "$key" /f >/dev/null 2>&1 || true

# ---- 4. The desktop program.
say "4. desktop: first-run question, main window, close, registry"
rm -rf "$SHOTS"
mkdir -p "$SHOTS" "$WORK/desk"
cp -a "$PACKAGE" "$WORK/desk/program"
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
has_window() { [[ -n $(window "$1") ]]; }
# Presses Return in the window until it is gone (a key sent while Wine is
# still mapping it can be lost).
answer() {
  local tries=0 w
  while w=$(window "$1") && [[ -n $w ]] && ((tries++ < 15)); do
    sleep 0.5
    xdotool windowactivate --sync "$w" 2>/dev/null || true
    xdotool key --window "$w" Return
    sleep 1
  done
  ! has_window "$1"
}
# A first start in Chinese, once started (screenshots named SHOT-*.png):
# the first-run question, the device choice, the main window and its close.
first_start() {
  local shot=$1 main
  if wait_for 90 has_window "确认"; then
    import -window root "$SHOTS/$shot-first-question.png"
    answer "确认" || fail "$shot: the first-run question did not close"
  else
    fail "$shot: no first-run question"
  fi
  # Wine shows two capture devices (PulseAudio and the null sink's monitor):
  # a first start asks which one; the default one is taken.
  if wait_for 30 has_window "音频设备"; then
    import -window root "$SHOTS/$shot-devices.png"
    answer "音频设备" || fail "$shot: the device choice did not close"
  fi
  if wait_for 60 has_window Morrigalstane; then
    sleep 2
    import -window root "$SHOTS/$shot-main.png"
    main=$(window Morrigalstane)
    echo "$shot main window: $(xdotool getwindowgeometry "$main" | tr '\n' ' ')"
    wmctrl -i -c "$main"
  else
    fail "$shot: no main window"
    import -window root "$SHOTS/$shot-no-main.png"
    return 1
  fi
}
"$WINE" "$WORK/desk/program/morrigalstane.exe" --language zh_CN >"$WORK/desktop.log" 2>&1 &
desk=$!
PIDS+=($desk)
if first_start windows; then
  wait_for 30 bash -c "! kill -0 $desk 2>/dev/null" || fail "the window's close did not end the program"
fi
"$WINE" reg query 'HKCU\Software\Kestrowmalin\Morrigalstane' >"$WORK/reg.txt" 2>&1 || true
tr -d '\r' <"$WORK/reg.txt" | sed 's/^/    /'
for name in LStart RStop MixerMode LeftManual; do
  grep -q "$name" "$WORK/reg.txt" || fail "setting $name not in the registry"
done
[[ -d $WORK/desk/program/records ]] || fail "no records folder beside the program"

# ---- 5. The installer: a silent per-user install, the installed program,
# and a silent uninstall that leaves the recordings and the library.
say "5. installer: install, run, uninstall (silent)"
"$WINE" reg delete "$key" /f >/dev/null 2>&1 || true  # the settings as on the Linux run
SETUP=$(ls "$OUT"/morrigalstane-*-setup.exe | head -1)
"$WINE" "$SETUP" /S || fail "the silent install ended with $?"
local_data=$(winepath -u "$("$WINE" cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
installed=$local_data/Programs/Morrigalstane
menu=$(find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Morrigalstane' -type d | head -1)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Morrigalstane'
[[ -f $installed/morrigalstane.exe && -f $installed/uninstall.exe ]] ||
  fail "nothing installed in $installed"
[[ -n $menu && -f $menu/Morrigalstane.lnk ]] || fail "no Start menu entry"
"$WINE" reg query "$uninstall_key" /v QuietUninstallString 2>/dev/null | grep -q 'uninstall.exe" /S' ||
  fail "the uninstaller is not registered for the user"
version=$("$WINE" "$installed/morrigalstane.exe" --version 2>&1 | tr -d '\r')
echo "installed: $installed ($version)"
[[ $version == *"$(sed -n 's/^project(Morrigalstane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"* ]] ||
  fail "the installed program's --version: $version"
# An installed program keeps its recordings in the user's data folder.
data_records=$local_data/Kestrowmalin/Morrigalstane/records
"$WINE" "$installed/morrigalstane.exe" --input "$WORK/scenarios/stereo8.wav" --start "$START" \
  >"$WORK/installed-input.log" 2>&1 || fail "installed --input: $(cat "$WORK/installed-input.log")"
[[ ! -e $installed/records ]] || fail "an installed program kept recordings beside itself"
if diff -r "$WORK/linux/stereo8" "$data_records" >/dev/null; then
  echo "installed --input: $(ls "$data_records" | wc -l) files in $data_records, as the Linux build's"
else
  fail "installed --input: $data_records differs from the Linux build's recordings"
fi
# The Start menu entry starts the installed desktop program (in Chinese, as
# the user's setting says); its window's close ends it, and with it every
# program of the Wine prefix. The --input run above left its settings: a
# first start has none but the language.
"$WINE" reg delete "$key" /f >/dev/null 2>&1 || true
"$WINE" reg add "$key" /v Language /d zh_CN /f >/dev/null
"$WINE" start /unix "$menu/Morrigalstane.lnk" || fail "the Start menu entry did not start"
if first_start installed; then
  timeout 60 wineserver -w || fail "the installed program did not end with its window"
fi
cp -a "$data_records" "$WORK/records-before-uninstall"
"$WINE" "$installed/uninstall.exe" /S || fail "the silent uninstall ended with $?"
# The uninstaller runs on from a copy of itself: wait for it to finish.
wait_for 120 bash -c "[[ ! -e '$installed' ]]" || fail "program files left: $(find "$installed" | head)"
[[ ! -e $menu ]] || fail "the Start menu entries are left"
"$WINE" reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller is still registered"
diff -r "$WORK/records-before-uninstall" "$data_records" >/dev/null &&
  echo "uninstalled: program files gone, $(ls "$data_records" | wc -l) recordings and library kept" ||
  fail "the uninstall touched the recordings or the library"

say "done: $failures failure(s)"
((failures == 0))
