#!/usr/bin/env bash
# Installs what the build, the program and the tests need on Debian 12.
# Idempotent: packages already present are not fetched again.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libssl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libserialport-dev libsodium-dev libayatana-appindicator3-dev
  xvfb xauth openbox imagemagick webkit2gtk-driver dbus dbus-x11 xdotool wmctrl x11-utils x11-xserver-utils
  # The display's end under the program on Wayland (a headless Weston), and a desktop session
  # manager of the tests' own (tests/e2e/gestionnaire_session.py, on Debian's Python with GLib).
  weston python3-gi
  socat clang libclang-rt-14-dev
  xdg-utils
  ola curl iproute2 wrk stress-ng
  ffmpeg libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  pulseaudio pulseaudio-utils libpulse-dev
  sox libsox-fmt-mp3 lame flac aubio-tools python3
  libcurl4-openssl-dev libarchive-dev minisign librsvg2-bin desktop-file-utils appstream openssl
  ca-certificates
  # Disk images of other kinds, mounted by the tests of disks that refuse or are swapped for
  # another (FAT and NTFS through FUSE, ext4 on a loop device).
  fusefat dosfstools ntfs-3g e2fsprogs
  # The disk that fails on demand in the tests (tests/outils/disque_en_panne.cpp) is built on it.
  libfuse3-dev
)
# Node.js (with its npm) runs the screen's unit tests; any installed build serves.
command -v node >/dev/null 2>&1 || paquets+=(nodejs)
# Only on request: Chromium for the optional browser check of the screen
# (tests/ui/essai-chromium.mjs); no test depends on it.
if [ "${ORVANEL_CHROMIUM:-}" = 1 ]; then paquets+=(chromium); fi

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

if [ "${#manquants[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi

# three.js for the 3-D room view, exactly as pinned in package-lock.json (copied into the
# embedded screen files at configure time).
voulue=$(node -p "require('./package-lock.json').packages['node_modules/three'].version")
presente=$(node -p "try { require('./node_modules/three/package.json').version } catch (e) { '' }")
if [ "$voulue" != "$presente" ] || [ ! -f node_modules/three/build/three.module.min.js ]; then
  npm ci --no-audit --no-fund --ignore-scripts
fi
