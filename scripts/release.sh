#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds a release and writes what the update server hands out into dist/:
#   quillbox-VERSION-setup.exe, quillbox-VERSION.msi and quillbox_DEBVERSION_amd64.deb, a .sig
#   beside each, latest.json, and the apt repository apt/.
# Upload the folder's files to the folder that QUILLBOX_RELEASE_BASE_URL names, latest.json last.
#
# Usage: scripts/release.sh VERSION        (Semantic Versioning 2.0: 2.0.0, 2.0.0-rc.1)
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
#   QUILLBOX_WEB_HOST               the maker's web host (default app.zembrel.example)
#   QUILLBOX_AUTHENTICODE_PKCS12    Authenticode certificate and key as a PKCS#12 file, or
#   QUILLBOX_AUTHENTICODE_CERT and QUILLBOX_AUTHENTICODE_KEY  the same as PEM files
#   QUILLBOX_AUTHENTICODE_PASSWORD_FILE  first line: the password of the PKCS#12 file or PEM key
#   QUILLBOX_AUTHENTICODE_TIMESTAMP_URL  the RFC 3161 time-stamp server (required with a certificate)
#   QUILLBOX_AUTHENTICODE_CA_FILE   roots to check the signatures against (default: the system's)
#   QUILLBOX_AUTHENTICODE=unsigned  release Windows files without Authenticode (refused otherwise)
#   QUILLBOX_APT_GPG_KEY            the OpenPGP key (fingerprint) that signs the apt repository, in
#                                   the maker's GnuPG home (GNUPGHOME, default ~/.gnupg)
#   QUILLBOX_APT_GPG_PASSWORD_FILE  first line: that key's passphrase (default: none)
#   QUILLBOX_APT_URL                where dist/apt/ will be served (default <base URL>/apt)
#   QUILLBOX_APT=none               release without an apt repository (refused otherwise)
#   QUILLBOX_RELEASE_DIST           the folder to replace (default dist)
#   QUILLBOX_RELEASE_BUILD          the build folders' parent (default build/release); emptied first
#   QUILLBOX_RELEASE_JOBS           parallel build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

die() {
  echo "release: $*" >&2
  exit 1
}

version=${1:-}
if [ -z "$version" ] || [ "$version" = "--help" ] || [ $# -ne 1 ]; then
  sed -n '3,34p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
# Semantic Versioning 2.0, whole: no leading v, no leading zeros, dot-separated identifiers.
number='(0|[1-9][0-9]*)'
pre_id='(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)'
semver="^$number\\.$number\\.$number(-$pre_id(\\.$pre_id)*)?(\\+[0-9A-Za-z-]+(\\.[0-9A-Za-z-]+)*)?\$"
[[ $version =~ $semver ]] || die "$version is not a Semantic Versioning 2.0 version (e.g. 2.0.0 or 2.0.0-rc.1)"
# The package's version: dpkg orders 2.0.0~rc.1 before 2.0.0; a hyphen inside the pre-release
# would start a Debian revision. packaging/linux/package.cmake derives it the same way.
core=${version%%[-+]*}
rest=${version#"$core"}
build_meta=
case "$rest" in *+*) build_meta=+$(tr '-' '.' <<<"${rest#*+}"); rest=${rest%%+*} ;; esac
deb_version=$core
[ -z "$rest" ] || deb_version+="~$(tr '-' '.' <<<"${rest#-}")"
deb_version+=$build_meta

key=${QUILLBOX_RELEASE_KEY:-$HOME/.quillbox/release.key}
[ -f "$key" ] || die "no secret key at $key (QUILLBOX_RELEASE_KEY)"
key=$(realpath "$key")
case "$key" in "$root"/*) die "the secret key must not live inside the repository: $key" ;; esac
password=()
if [ -n "${QUILLBOX_RELEASE_PASSWORD_FILE:-}" ]; then
  [ -r "$QUILLBOX_RELEASE_PASSWORD_FILE" ] || die "cannot read $QUILLBOX_RELEASE_PASSWORD_FILE (QUILLBOX_RELEASE_PASSWORD_FILE)"
  password=(--password-file "$QUILLBOX_RELEASE_PASSWORD_FILE")
fi
pubkey=${QUILLBOX_UPDATER_PUBKEY:-$(tr -d '\n' <cmake/updater.pub.b64)}
key_line=$(base64 -d <<<"$pubkey" 2>/dev/null | sed -n 2p) || true
[ -n "$key_line" ] || die "the public key is not the base64 of a minisign public-key file (QUILLBOX_UPDATER_PUBKEY)"
web_host=${QUILLBOX_WEB_HOST:-app.zembrel.example}
base_url=${QUILLBOX_RELEASE_BASE_URL:-https://$web_host/downloads}
base_url=${base_url%/}

# Authenticode: a certificate, or the maker's explicit choice to ship unsigned Windows files.
authenticode=
if [ -n "${QUILLBOX_AUTHENTICODE_PKCS12:-}${QUILLBOX_AUTHENTICODE_CERT:-}${QUILLBOX_AUTHENTICODE_KEY:-}" ]; then
  authenticode=$root/tools/release/authenticode_sign.sh
  "$authenticode" --check || die "the Authenticode settings above are not usable"
elif [ "${QUILLBOX_AUTHENTICODE:-}" != unsigned ]; then
  die "no Authenticode certificate (QUILLBOX_AUTHENTICODE_PKCS12, or _CERT and _KEY); set QUILLBOX_AUTHENTICODE=unsigned to release unsigned Windows files"
fi
unsigned_note() {
  [ -n "$authenticode" ] || echo "release: warning: the Windows files are NOT Authenticode-signed (QUILLBOX_AUTHENTICODE=unsigned)" >&2
}
unsigned_note

# The apt repository's key: the maker's, or the explicit choice of a package that names no repository.
apt_key=${QUILLBOX_APT_GPG_KEY:-}
apt_url=${QUILLBOX_APT_URL:-$base_url/apt}
apt_url=${apt_url%/}
gpg_sign=()
if [ -n "$apt_key" ]; then
  command -v apt-ftparchive >/dev/null || die "apt-ftparchive is missing (scripts/install-deps.sh)"
  gpg_sign=(gpg --batch --yes --no-tty --local-user "$apt_key")
  if [ -n "${QUILLBOX_APT_GPG_PASSWORD_FILE:-}" ]; then
    [ -r "$QUILLBOX_APT_GPG_PASSWORD_FILE" ] || die "cannot read $QUILLBOX_APT_GPG_PASSWORD_FILE (QUILLBOX_APT_GPG_PASSWORD_FILE)"
    gpg_sign+=(--pinentry-mode loopback --passphrase-file "$QUILLBOX_APT_GPG_PASSWORD_FILE")
  fi
  echo probe | "${gpg_sign[@]}" --detach-sign >/dev/null 2>&1 ||
    die "cannot sign with the OpenPGP key $apt_key (QUILLBOX_APT_GPG_KEY, QUILLBOX_APT_GPG_PASSWORD_FILE, GNUPGHOME)"
elif [ "${QUILLBOX_APT:-}" != none ]; then
  die "no OpenPGP key for the apt repository (QUILLBOX_APT_GPG_KEY); set QUILLBOX_APT=none to release a package that names no repository"
fi

dist=$(realpath -m "${QUILLBOX_RELEASE_DIST:-dist}")
build=$(realpath -m "${QUILLBOX_RELEASE_BUILD:-build/release}")
case "$build/" in "$dist"/*) die "the build folder must not lie inside $dist" ;; esac

# Everything the programs are built from is the commit's: its time dates the package changelog.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || die "not a git checkout: no commit time for SOURCE_DATE_EPOCH"
export SOURCE_DATE_EPOCH
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] ||
  echo "release: warning: the working tree has uncommitted changes; the release is not the commit's" >&2

scripts/install-deps.sh
flock /tmp/build-mingw-deps.lock scripts/build-mingw-deps.sh

# Fresh build folders: nothing derived from an earlier release's settings can survive in a cache.
rm -rf "$build"
mkdir -p "$build"
settings=(-DQUILLBOX_VERSION="$version" -DQUILLBOX_UPDATER_PUBKEY="$pubkey" -DQUILLBOX_BUILD_TESTS=OFF
          -DQUILLBOX_WEB_HOST="$web_host")
linux_settings=("${settings[@]}")
if [ -n "$apt_key" ]; then
  gpg --batch --export "$apt_key" >"$build/apt-keyring.gpg"
  [ -s "$build/apt-keyring.gpg" ] || die "GnuPG exports no public key for $apt_key"
  linux_settings+=(-DQUILLBOX_APT_URL="$apt_url" -DQUILLBOX_APT_KEYRING="$build/apt-keyring.gpg")
fi
jobs=${QUILLBOX_RELEASE_JOBS:-$(nproc)}
cmake --preset release -B "$build/linux" "${linux_settings[@]}" >/dev/null
cmake --build "$build/linux" -j"$jobs" --target quillbox_release >/dev/null
tool=$build/linux/tools/release/quillbox-release

# Staged beside dist/, so the last step is a rename on one file system.
mkdir -p "$(dirname "$dist")"
stage=$(mktemp -d "$(dirname "$dist")/.release-staging.XXXXXX")
chmod 755 "$stage"
trap 'rm -rf "$stage"' EXIT
# The key and its password are checked before the long builds: a probe signed with them must
# verify with the key the programs will trust.
echo probe >"$stage/probe"
"$tool" sign --secret-key "$key" "${password[@]}" --release-version "$version" "$stage/probe" >/dev/null 2>"$stage/probe.err" ||
  { cat "$stage/probe.err" >&2; die "cannot sign with $key"; }
minisign -V -q -P "$key_line" -m "$stage/probe" -x "$stage/probe.sig" >/dev/null 2>&1 ||
  die "$key does not match the public key the programs trust"
rm -f "$stage/probe" "$stage/probe.sig" "$stage/probe.err"

# Windows: the program and its installer (both Authenticode-signed when a certificate is given).
windows_settings=("${settings[@]}")
[ -z "$authenticode" ] || windows_settings+=(-DQUILLBOX_AUTHENTICODE_SIGN="$authenticode")
cmake --preset windows -B "$build/windows" "${windows_settings[@]}" >/dev/null
cmake --build "$build/windows" -j"$jobs" --target quillbox_installer quillbox_msi
# Linux: the program and the package.
cmake --build "$build/linux" -j"$jobs" --target quillbox quillbox_icons quillbox_package_docs
(cd "$build/linux" && cpack -G DEB >/dev/null)

installer=quillbox-$version-setup.exe
msi=quillbox-$version.msi
deb=quillbox_${deb_version}_amd64.deb
[ -f "$build/windows/$installer" ] || die "the Windows build made no $installer"
[ -f "$build/windows/$msi" ] || die "the Windows build made no $msi"
[ -f "$build/linux/$deb" ] || die "the Linux build made no $deb"
cp "$build/windows/$installer" "$build/windows/$msi" "$build/linux/$deb" "$stage/"

# The package: its name, its version and its contents, and no lintian error or warning.
[ "$(dpkg-deb --field "$stage/$deb" Version)" = "$deb_version" ] || die "$deb does not hold version $deb_version"
# Read whole first: grep -q stops reading at the match, and pipefail would count dpkg-deb's SIGPIPE.
contents=$(dpkg-deb --contents "$stage/$deb")
grep -q '\./usr/bin/quillbox$' <<<"$contents" || die "the package has no /usr/bin/quillbox"
lintian --fail-on error,warning --tag-display-limit 0 "$stage/$deb" 2>/dev/null ||
  die "lintian reported the problems above in $deb"
if [ -n "$authenticode" ]; then
  roots=()
  [ -z "${QUILLBOX_AUTHENTICODE_CA_FILE:-}" ] ||
    roots=(-CAfile "$QUILLBOX_AUTHENTICODE_CA_FILE" -TSA-CAfile "$QUILLBOX_AUTHENTICODE_CA_FILE")
  for file in "$stage/$installer" "$stage/$msi" "$build/windows/quillbox_installer-signed/quillbox.exe" \
              "$build/windows/quillbox_msi-program/quillbox.exe"; do
    osslsigncode verify "${roots[@]}" -in "$file" >"$stage/verify.log" 2>&1 ||
      { cat "$stage/verify.log" >&2; die "$(basename "$file") does not carry a valid, time-stamped Authenticode signature"; }
    grep -q '^Timestamp Server Signature verification: ok' "$stage/verify.log" ||
      die "$(basename "$file") carries no time stamp"
  done
  rm -f "$stage/verify.log"
fi

"$tool" sign --secret-key "$key" "${password[@]}" --release-version "$version" "$stage/$installer" "$stage/$msi" "$stage/$deb"
notes=()
[ -n "${QUILLBOX_RELEASE_NOTES:-}" ] && notes=(--notes "$QUILLBOX_RELEASE_NOTES")
"$tool" manifest --release-version "$version" "${notes[@]}" \
  --platform windows-x86_64-nsis "$base_url/$installer" "$stage/$installer.sig" \
  --platform windows-x86_64-msi "$base_url/$msi" "$stage/$msi.sig" \
  --output "$stage/latest.json"

# The apt repository: the package in its pool, the index, and the Release file signed inline
# (InRelease) and detached (Release.gpg).
if [ -n "$apt_key" ]; then
  repo=$stage/apt
  mkdir -p "$repo/pool/main/q/quillbox" "$repo/dists/stable/main/binary-amd64"
  cp "$stage/$deb" "$repo/pool/main/q/quillbox/"
  (cd "$repo" && apt-ftparchive packages pool >dists/stable/main/binary-amd64/Packages) 2>/dev/null
  gzip -9n -k "$repo/dists/stable/main/binary-amd64/Packages"
  (cd "$repo" && apt-ftparchive -o APT::FTPArchive::Release::Origin=zembrel -o APT::FTPArchive::Release::Label=Quillbox \
     -o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=stable \
     -o APT::FTPArchive::Release::Architectures=amd64 -o APT::FTPArchive::Release::Components=main \
     release dists/stable >dists/stable/Release.new) && mv "$repo/dists/stable/Release.new" "$repo/dists/stable/Release"
  "${gpg_sign[@]}" --clearsign -o "$repo/dists/stable/InRelease" "$repo/dists/stable/Release"
  "${gpg_sign[@]}" --armor --detach-sign -o "$repo/dists/stable/Release.gpg" "$repo/dists/stable/Release"
  # What apt will check: the signature with the key the package installs, and the index's hash.
  gpgv --keyring "$build/apt-keyring.gpg" "$repo/dists/stable/InRelease" >/dev/null 2>&1 ||
    die "the repository's InRelease does not verify with the key the package installs"
  grep -q " $(sha256sum <"$repo/dists/stable/main/binary-amd64/Packages" | cut -d' ' -f1) .* main/binary-amd64/Packages\$" \
    "$repo/dists/stable/Release" || die "the repository's Release does not list its Packages file"
  grep -q "^Version: $deb_version\$" "$repo/dists/stable/main/binary-amd64/Packages" || die "the repository does not list $deb_version"
fi

# Check what the programs will check, with their key: each signature, and the manifest's version,
# URLs and signatures against the files beside it.
python3 tools/release/check_release.py "$stage" "$version" "$base_url" "$key_line" \
  windows-x86_64-nsis="$installer" windows-x86_64-msi="$msi" || die "the staged release in $stage does not hold together"

# Only a checked release replaces the last one.
old=
if [ -e "$dist" ]; then
  old=$(mktemp -d "$(dirname "$dist")/.release-previous.XXXXXX")
  mv "$dist" "$old/dist"
fi
mv "$stage" "$dist"
trap - EXIT
[ -z "$old" ] || rm -rf "$old"
echo "release: $dist holds $installer, $msi, $deb, their signatures and latest.json for $base_url"
[ -z "$apt_key" ] || echo "release: and the apt repository (apt/) for $apt_url"
unsigned_note
