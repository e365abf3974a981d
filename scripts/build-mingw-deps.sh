#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the static MinGW-w64 libraries that Debian does not ship for Windows (libsodium, libzip)
# from Debian's own source packages, into build/mingw-deps/prefix. The sources come through a
# private apt configuration, so the machine's apt sources stay untouched; apt checks them against
# the signed index. Cached: a library already in the prefix is not built again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD/build/mingw-deps
prefix=$root/prefix
triple=x86_64-w64-mingw32
jobs=$(nproc)
log=$root/build.log

# The stamp names how the library was built: one built before source paths were kept out of it is
# built again.
sodium_stamp="libsodium built with -ffile-prefix-map (sources and build)"
have_sodium() {
  [ -f "$prefix/lib/libsodium.a" ] && [ -f "$prefix/include/sodium.h" ] &&
    [ "$(cat "$root/sodium.stamp" 2>/dev/null)" = "$sodium_stamp" ]
}
have_zip() { [ -f "$prefix/lib/libzip.a" ] && [ -f "$prefix/include/zip.h" ]; }
if have_sodium && have_zip; then
  exit 0
fi

mkdir -p "$root" "$prefix"
: >"$log"
fail() {
  echo "build-mingw-deps: $1 (log: $log)" >&2
  tail -n 40 "$log" >&2 || true
  exit 1
}

# --- fetch the source packages ---
apt_dir=$root/apt
src_dir=$root/src
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir"
uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
if [ -z "$uri" ]; then
  uri=$(awk '$1=="deb" && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
fi
: "${uri:=http://deb.debian.org/debian}"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
keyring=$(awk '/^Signed-By:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
if [ -n "$keyring" ] && [ -f "$keyring" ]; then
  echo "deb-src [signed-by=$keyring] $uri $codename main" >"$apt_dir/sources.list"
else
  echo "deb-src $uri $codename main" >"$apt_dir/sources.list"
fi
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=true"
)

fetch() { # package, glob of the unpacked folder
  local pkg=$1
  if ! compgen -G "$src_dir/$pkg"_*.dsc >/dev/null; then
    if ! compgen -G "$apt_dir/lists/*Sources*" >/dev/null; then
      apt-get "${apt_opts[@]}" -qq update >>"$log" 2>&1 || fail "apt-get update of the source index failed"
    fi
    (cd "$src_dir" && apt-get "${apt_opts[@]}" -qq source --download-only "$pkg") >>"$log" 2>&1 ||
      fail "downloading the source package $pkg failed"
  fi
  local dsc
  dsc=$(ls "$src_dir/$pkg"_*.dsc | head -n 1)
  local dir=$src_dir/$pkg-src
  if [ ! -d "$dir" ]; then
    # apt has already checked the files against the signed index.
    dpkg-source --no-check -x "$dsc" "$dir" >>"$log" 2>&1 || fail "unpacking $dsc failed"
  fi
  echo "$dir"
}

# --- libsodium: autotools ---
if ! have_sodium; then
  dir=$(fetch libsodium)
  (
    cd "$dir"
    [ -x configure ] || ./autogen.sh -s
    rm -rf "$root/sodium-build" && mkdir -p "$root/sodium-build" && cd "$root/sodium-build"
    # The library's asserts name their source files: without the map, every program linked with it
    # would carry this machine's paths and differ from a build made in another folder.
    "$dir/configure" --host=$triple --prefix="$prefix" --disable-shared --enable-static \
      --disable-dependency-tracking CC=$triple-gcc-posix CPPFLAGS="-ffile-prefix-map=$dir=libsodium -ffile-prefix-map=$root/sodium-build=sodium-build"
    make -j"$jobs"
    make install
    echo "$sodium_stamp" >"$root/sodium.stamp"
  ) >>"$log" 2>&1 || fail "building libsodium failed"
fi

# --- libzip: CMake, every optional backend off; zlib from libz-mingw-w64-dev ---
if ! have_zip; then
  dir=$(fetch libzip)
  (
    rm -rf "$root/zip-build"
    cmake -S "$dir" -B "$root/zip-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_CROSSCOMPILING_EMULATOR= \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF \
      -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
      -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
      -DENABLE_WINDOWS_CRYPTO=OFF \
      -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
    cmake --build "$root/zip-build" -j"$jobs"
    cmake --install "$root/zip-build"
  ) >>"$log" 2>&1 || fail "building libzip failed"
fi

have_sodium && have_zip || fail "the prefix is incomplete after the build"
