#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, when any is
# missing. Quiet and quick when everything is already there.
#
#   scripts/install-deps.sh         the desktop build and its tests
#   scripts/install-deps.sh --web   what the web player's browser tests run:
#                                   node, npm and Debian's chromium
# (the web build's own compilers come with scripts/build-web-deps.sh).
set -euo pipefail
missing=()
if [ "${1:-}" = "--web" ]; then
  # By command: a node from elsewhere (with its own npm) will do.
  packages=()
  command -v node >/dev/null || missing+=(nodejs)
  command -v npm >/dev/null || missing+=(npm)
  [ -x /usr/bin/chromium ] || missing+=(chromium)
else
packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  libsdl2-dev libdeflate-dev zlib1g-dev libjpeg62-turbo-dev liblzma-dev
  libavcodec-dev libavutil-dev libswscale-dev libavformat-dev libx264-164
  libsndfile1-dev libsamplerate0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils openbox
  dpkg-dev file desktop-file-utils shared-mime-info libglib2.0-bin libxml2-utils groff-base man-db
)
fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
