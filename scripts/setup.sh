#!/usr/bin/env bash
# Installs the Debian packages that are missing for one use:
#   setup.sh --run       building and running the program only
#   setup.sh [--test]    also its tests and benchmarks (the default)
#   setup.sh --windows   also the Windows cross build and its tests under Wine
#                        (scripts/build-windows.sh, scripts/test-windows.sh), and
#                        deb-src entries for Debian's Qt source
set -euo pipefail
# Building, and what the running program needs beside its libraries: ALSA's
# PulseAudio plugin (the default device on a PulseAudio or PipeWire desktop),
# Qt's own translations and a Chinese font.
PKGS_RUN=(build-essential cmake pkg-config ninja-build qt6-base-dev qt6-base-dev-tools
          qt6-l10n-tools libasound2-dev libsndfile1-dev libopus-dev libogg-dev libsoxr-dev
          qt6-httpserver-dev qt6-websockets-dev libasound2-plugins qt6-translations-l10n fonts-wqy-microhei)
# The tests: a private sound server, spoken words, Xvfb and a window manager,
# a browser for the web page, the package checks, systemd and Prometheus for
# the service units and metrics.
PKGS_TEST=(alsa-utils libgtest-dev googletest pulseaudio pulseaudio-utils espeak-ng sox xvfb xauth
           x11-utils imagemagick xdotool openbox wmctrl trayer time desktop-file-utils appstream
           chromium pipewire pipewire-pulse wireplumber dbus-daemon systemd
           prometheus flac opus-tools)
PKGS_WINDOWS=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev zip nsis)
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"

# deb-src entries made from the machine's own deb entries (their URIs,
# suites, components and keys), in both of apt's formats.
source_entries() {
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $f ]] && sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f"
    done
    return 0  # no .list file is no failure
}
source_stanzas() {
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f $f ]] || continue
        # One stanza per paragraph; only those whose Types name deb.
        awk 'BEGIN { RS = ""; FS = "\n" }
             {
                 deb = 0; out = ""
                 for (i = 1; i <= NF; i++) {
                     if ($i ~ /^Types:/) { if ($i ~ /[[:space:]]deb([[:space:]]|$)/) deb = 1; continue }
                     if ($i ~ /^#/) continue
                     out = out $i "\n"
                 }
                 if (deb) printf "Types: deb-src\n%s\n", out
             }' "$f"
    done
}
add_deb_src() {
    if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    local lines stanzas
    lines=$(source_entries)
    stanzas=$(source_stanzas)
    if [[ -z $lines && -z $stanzas ]]; then
        echo "setup.sh: no deb entry in /etc/apt to make deb-src entries from" >&2
        exit 1
    fi
    [[ -n $lines ]] && printf '%s\n' "$lines" | $SUDO tee /etc/apt/sources.list.d/morrigalstane-src.list >/dev/null
    [[ -n $stanzas ]] && printf '%s\n' "$stanzas" | $SUDO tee /etc/apt/sources.list.d/morrigalstane-src.sources >/dev/null
    $SUDO apt-get update
}

PKGS=("${PKGS_RUN[@]}")
case ${1:---test} in
    --run) ;;
    --test) PKGS+=("${PKGS_TEST[@]}") ;;
    --windows)
        PKGS+=("${PKGS_TEST[@]}" "${PKGS_WINDOWS[@]}")
        add_deb_src
        ;;
    *)
        echo "usage: setup.sh [--run | --test | --windows]" >&2
        exit 2
        ;;
esac
# npm for axe-core: Debian's, unless the machine already has its own Node.js
# (a vendor's nodejs package conflicts with Debian's npm).
if [[ ${1:---test} != --run ]] && ! command -v npm >/dev/null; then
    PKGS+=(nodejs npm)
fi
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# axe-core for the web page's accessibility tests, at the version locked in
# tests/web/axe (npm's registry).
axe_dir="$(dirname "$0")/../tests/web/axe"
if [[ ${1:---test} != --run && ! -f $axe_dir/node_modules/axe-core/axe.min.js ]]; then
    npm ci --prefix "$axe_dir" --no-audit --no-fund
fi
