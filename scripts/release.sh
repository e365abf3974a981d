#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a release and writes what the update server hands out into dist/:
#   quillbox-VERSION-setup.exe and quillbox_VERSION_amd64.deb, a .sig beside each, latest.json.
# Upload the folder's files to the folder that QUILLBOX_RELEASE_BASE_URL names.
#
# Usage: scripts/release.sh VERSION
# Environment:
#   QUILLBOX_RELEASE_KEY            the secret key from `quillbox-release keygen` (default
#                                   ~/.quillbox/release.key); it must live outside the repository
#   QUILLBOX_RELEASE_PASSWORD_FILE  a file whose first line is the key's password (default: ask;
#                                   an unencrypted key needs none)
#   QUILLBOX_RELEASE_BASE_URL       where the packages will be served (default
#                                   https://<QUILLBOX_WEB_HOST>/downloads)
#   QUILLBOX_RELEASE_NOTES          release notes for the manifest
#   QUILLBOX_UPDATER_PUBKEY         the public key the programs are built to trust (default
#                                   cmake/updater.pub.b64); the secret key must match it
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

version=${1:-}
if [ -z "$version" ] || [ "$version" = "--help" ]; then
  sed -n '3,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
key=${QUILLBOX_RELEASE_KEY:-$HOME/.quillbox/release.key}
[ -f "$key" ] || { echo "release: no secret key at $key (QUILLBOX_RELEASE_KEY)" >&2; exit 1; }
key=$(realpath "$key")
case "$key" in
  "$root"/*) echo "release: the secret key must not live inside the repository: $key" >&2; exit 1 ;;
esac
pubkey=${QUILLBOX_UPDATER_PUBKEY:-$(tr -d '\n' <cmake/updater.pub.b64)}
web_host=${QUILLBOX_WEB_HOST:-app.zembrel.example}
base_url=${QUILLBOX_RELEASE_BASE_URL:-https://$web_host/downloads}
base_url=${base_url%/}

scripts/install-deps.sh
flock /tmp/build-mingw-deps.lock scripts/build-mingw-deps.sh

settings=(-DQUILLBOX_VERSION="$version" -DQUILLBOX_UPDATER_PUBKEY="$pubkey" -DQUILLBOX_BUILD_TESTS=OFF
          -DQUILLBOX_WEB_HOST="$web_host")
jobs=$(nproc)

# Windows: the program and its installer.
cmake --preset windows -B build/release-windows "${settings[@]}" >/dev/null
cmake --build build/release-windows -j"$jobs" --target quillbox_installer
# Linux: the program, the release tool, the package.
cmake --preset release -B build/release-linux "${settings[@]}" >/dev/null
cmake --build build/release-linux -j"$jobs" --target quillbox quillbox_icons quillbox_package_docs quillbox_release
(cd build/release-linux && cpack -G DEB >/dev/null)

rm -rf dist
mkdir -p dist
installer=quillbox-$version-setup.exe
cp "build/release-windows/$installer" dist/
deb=$(cd build/release-linux && ls quillbox_*.deb | head -n 1)
cp "build/release-linux/$deb" dist/

dpkg-deb --info "dist/$deb" >/dev/null
# Read whole first: grep -q stops reading at the match, and pipefail would count dpkg-deb's SIGPIPE.
contents=$(dpkg-deb --contents "dist/$deb")
grep -q '\./usr/bin/quillbox$' <<<"$contents" || { echo "release: the package has no /usr/bin/quillbox" >&2; exit 1; }
if command -v lintian >/dev/null 2>&1; then
  lintian --no-tag-display-limit "dist/$deb" || echo "release: lintian reported the problems above" >&2
fi

tool=build/release-linux/tools/release/quillbox-release
# The tool asks for the password on the terminal only when the key is encrypted.
password=()
[ -n "${QUILLBOX_RELEASE_PASSWORD_FILE:-}" ] && password=(--password-file "$QUILLBOX_RELEASE_PASSWORD_FILE")
"$tool" sign --secret-key "$key" "${password[@]}" --release-version "$version" "dist/$installer" "dist/$deb"

# A signature the programs will not accept is worse than none: check it with their key.
key_line=$(base64 -d <<<"$pubkey" | sed -n 2p)
for file in "dist/$installer" "dist/$deb"; do
  minisign -V -q -P "$key_line" -m "$file" -x "$file.sig" ||
    { echo "release: $key does not match the public key the programs trust" >&2; exit 1; }
done

notes=()
[ -n "${QUILLBOX_RELEASE_NOTES:-}" ] && notes=(--notes "$QUILLBOX_RELEASE_NOTES")
"$tool" manifest --release-version "$version" "${notes[@]}" \
  --platform windows-x86_64-nsis "$base_url/$installer" "dist/$installer.sig" \
  --platform linux-x86_64 "$base_url/$deb" "dist/$deb.sig" \
  --output dist/latest.json
echo "release: dist/ holds $installer, $deb, their signatures and latest.json for $base_url"
