#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need (only those missing).
# With --windows, also what the Windows cross build and its tests under Wine
# need (scripts/build-windows.sh, scripts/test-windows.sh), and a deb-src
# entry for Debian's Qt source.
set -euo pipefail
PKGS=(build-essential cmake pkg-config ninja-build qt6-base-dev qt6-base-dev-tools libasound2-dev
      libasound2-plugins alsa-utils libgtest-dev googletest pulseaudio pulseaudio-utils espeak-ng sox
      xvfb xauth x11-utils fonts-wqy-microhei imagemagick xdotool openbox wmctrl trayer time
      desktop-file-utils appstream libsndfile1-dev libsoxr-dev qt6-translations-l10n
      qt6-httpserver-dev qt6-websockets-dev chromium pipewire pipewire-pulse wireplumber dbus-daemon
      qt6-l10n-tools systemd prometheus flac opus-tools)
PKGS_WINDOWS=(g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 dpkg-dev zip)
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
if [[ ${1:-} == --windows ]]; then
    PKGS+=("${PKGS_WINDOWS[@]}")
    if ! grep -rqs '^Types: deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
            'Suites: bookworm bookworm-updates' 'Components: main' \
            'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
            $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
        $SUDO apt-get update
    fi
fi
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
