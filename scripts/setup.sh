#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need (only those missing).
set -euo pipefail
PKGS=(build-essential cmake pkg-config ninja-build qt6-base-dev qt6-base-dev-tools libasound2-dev
      libasound2-plugins alsa-utils libgtest-dev googletest pulseaudio pulseaudio-utils espeak-ng sox
      xvfb xauth x11-utils fonts-wqy-microhei imagemagick xdotool openbox wmctrl trayer time
      desktop-file-utils appstream libsndfile1-dev libsoxr-dev qt6-translations-l10n
      qt6-httpserver-dev qt6-websockets-dev chromium pipewire pipewire-pulse wireplumber dbus-daemon
      qt6-l10n-tools)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [[ $(id -u) -ne 0 ]] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
