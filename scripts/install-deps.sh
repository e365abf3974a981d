#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that the build, the tests and the Windows cross-build need;
# with --fuzz also clang for the fuzz preset, with --lint clang-tidy and clang-format.
# Idempotent: packages already present are skipped without touching apt.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3 ca-certificates openssl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libzip-dev zlib1g-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth x11-utils xdotool imagemagick dbus-x11 at-spi2-core openbox
  minisign nodejs zip unzip
  chromium  # the page client in an ordinary browser (headless, loopback only)
  nsis
  libgdk-pixbuf-2.0-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine wine64
  autoconf automake libtool dpkg-dev
  lintian osslsigncode wixl apt-utils gnupg fakeroot
  cppcheck
)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang) ;;
    --lint) packages+=(clang-tidy clang-format) ;;
  esac
done

# The page client's compiler comes from the npm registry through npm; a Node.js that already
# brings its own npm needs no second one.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq -o DPkg::Lock::Timeout=900 >/dev/null
  $sudo_cmd apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}" >/dev/null
fi
