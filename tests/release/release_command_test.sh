#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/release.sh as a maker runs it, with keys and certificates made here for this run:
#   1. broken inputs are refused before dist/ is touched (the last release stays);
#   2. 2.0.0-rc.1, Authenticode-signed with a test certificate and time-stamped by a loopback
#      RFC 3161 server: the exact files, 2.0.0~rc.1 in the package, osslsigncode verifies all
#      three Windows files, and the signed program runs under Wine on the stand-in runtime; its MSI
#      package installs there;
#   3. 2.0.0 for another web host into the same folders: only 2.0.0's files, both programs carry
#      the new host, and under Wine its MSI package replaces the pre-release's;
#   4. 2.0.0 again in other build and dist folders: the packages are the same bytes;
#   5. apt pointed at a private root (the machine's own packages and apt state are not touched):
#      the pre-release's package installed there, 2.0.0's repository served on loopback,
#      `apt-get update && apt-get upgrade` installs 2.0.0; a tampered or foreign-signed
#      repository is refused.
# Usage: release_command_test.sh RELEASE_TOOL [WINDOWS_BUILD]
#   WINDOWS_BUILD: a Windows test build (build/windows) whose stand-in runtime and window probe
#   let the signed program run under Wine; without it, or without a display, that step is skipped.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=$1
windows_build=${2:+$(realpath "$2")}
source "$root/tests/wine/program_run.sh"

# Keys and certificates outside the repository, as the release requires; outputs inside build/.
out=$root/build/release-test
make_work_folder "$out"
rm -rf "$out"
mkdir -p "$out"
start=$SECONDS

# --- Keys: minisign (encrypted), a test CA with a code-signing and a time-stamp certificate ---
echo "release pass" >"$work/release.pass"
echo "wrong pass" >"$work/wrong.pass"
"$tool" keygen --public-key "$work/release.pub" --secret-key "$work/release.key" \
  --password-file "$work/release.pass" >/dev/null 2>&1 || fail "keygen"
"$tool" keygen --public-key "$work/other.pub" --secret-key "$work/other.key" --no-password >/dev/null 2>&1 || fail "keygen"
pubkey=$(base64 -w0 "$work/release.pub")
key_line=$(sed -n 2p "$work/release.pub")

pki=$work/pki
mkdir -p "$pki"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pki/ca.key" -out "$pki/ca.crt" -days 2 \
  -subj "/CN=Quillbox release test CA" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null || fail "the test CA"
issue() { # name subject extended-key-usage
  openssl req -newkey rsa:2048 -nodes -keyout "$pki/$1.key" -out "$pki/$1.csr" -subj "$2" 2>/dev/null &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,%s\n' "$3" >"$pki/$1.ext" &&
    openssl x509 -req -in "$pki/$1.csr" -CA "$pki/ca.crt" -CAkey "$pki/ca.key" -CAcreateserial -days 2 \
      -extfile "$pki/$1.ext" -out "$pki/$1.crt" 2>/dev/null
}
issue signer "/CN=zembrel release test publisher" codeSigning || fail "the code-signing certificate"
issue tsa "/CN=Quillbox release test time stamps" timeStamping || fail "the time-stamp certificate"
echo "pfx pass" >"$pki/pfx.pass"
openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.crt" -certfile "$pki/ca.crt" \
  -passout "file:$pki/pfx.pass" -out "$pki/signer.p12" || fail "the PKCS#12 file"

# The apt repository's OpenPGP key, and a stranger's, in this run's own GnuPG home.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --passphrase '' --quick-gen-key "Quillbox release test <apt@quillbox.test>" ed25519 sign never 2>/dev/null ||
  fail "the OpenPGP key"
gpg --batch --passphrase '' --quick-gen-key "Somebody else <other@quillbox.test>" ed25519 sign never 2>/dev/null ||
  fail "the other OpenPGP key"
apt_key=$(gpg --batch --with-colons --list-keys apt@quillbox.test | awk -F: '/^fpr/{print $10; exit}')
other_apt_key=$(gpg --batch --with-colons --list-keys other@quillbox.test | awk -F: '/^fpr/{print $10; exit}')
[ -n "$apt_key" ] && [ -n "$other_apt_key" ] || fail "the OpenPGP keys' fingerprints"

# The loopback server apt fetches the repository from.
site=$work/site
mkdir -p "$site"
start_server "$work/site.out" "$root/tools/update_test_server.py" "$site"

start_server "$work/tsa.out" "$root/tools/timestamp_test_server.py" "$pki"
tsa_port=$(server_port "$work/tsa.out")
[ -n "$tsa_port" ] || fail "the time-stamp server did not start"
site_port=$(server_port "$work/site.out")
[ -n "$site_port" ] || fail "the repository server did not start"
apt_url=http://127.0.0.1:$site_port/apt

dist=$out/dist
build=$out/build
# The last good release, which no refused run may touch.
mkdir -p "$dist"
echo "the last good release" >"$dist/latest.json"
release() { # log-name version [VAR=value...]
  local name=$1 version=$2
  shift 2
  env QUILLBOX_RELEASE_KEY="$work/release.key" QUILLBOX_RELEASE_PASSWORD_FILE="$work/release.pass" \
    QUILLBOX_UPDATER_PUBKEY="$pubkey" QUILLBOX_RELEASE_DIST="$dist" QUILLBOX_RELEASE_BUILD="$build" \
    QUILLBOX_RELEASE_JOBS="${QUILLBOX_RELEASE_JOBS:-$(nproc)}" \
    QUILLBOX_AUTHENTICODE=unsigned QUILLBOX_APT_GPG_KEY="$apt_key" QUILLBOX_APT_URL="$apt_url" "$@" "$root/scripts/release.sh" "$version" >"$work/$name.log" 2>&1
}
signed=(QUILLBOX_AUTHENTICODE= QUILLBOX_AUTHENTICODE_PKCS12="$pki/signer.p12"
        QUILLBOX_AUTHENTICODE_PASSWORD_FILE="$pki/pfx.pass" QUILLBOX_AUTHENTICODE_CA_FILE="$pki/ca.crt"
        QUILLBOX_AUTHENTICODE_TIMESTAMP_URL="http://127.0.0.1:$tsa_port/")

# --- 1. Refused before dist/ is touched ---
refused() { # case expected-message version [VAR=value...]
  local name=$1 message=$2
  shift 2
  release refused "$@" && { cat "$work/refused.log"; fail "$name: the release went ahead"; }
  grep -qF "$message" "$work/refused.log" || { cat "$work/refused.log"; fail "$name: not refused with \"$message\""; }
  [ "$(ls "$dist")" = latest.json ] && [ "$(cat "$dist/latest.json")" = "the last good release" ] ||
    fail "$name: dist/ was changed"
  ok "refused $name: $message"
}
for bad in 2.0 v2.0.0 02.0.0 2.0.0-rc..1 2.0.0- 2.0.0+ "2.0.0 rc"; do
  refused "the version '$bad'" "is not a Semantic Versioning 2.0 version" "$bad"
  [ ! -e "$build" ] || fail "the version '$bad' was refused only after a build began"
done
refused "a release without a certificate" "no Authenticode certificate" 2.0.0 QUILLBOX_AUTHENTICODE=
refused "a release without an apt key" "no OpenPGP key for the apt repository" 2.0.0 QUILLBOX_APT_GPG_KEY=
refused "an apt key GnuPG does not hold" "cannot sign with the OpenPGP key" 2.0.0 \
  QUILLBOX_APT_GPG_KEY=0000000000000000000000000000000000000000
refused "a wrong Authenticode password" "cannot open $pki/signer.p12" 2.0.0 "${signed[@]}" \
  QUILLBOX_AUTHENTICODE_PASSWORD_FILE="$work/wrong.pass"
refused "a secret key inside the repository" "must not live inside the repository" 2.0.0 \
  QUILLBOX_RELEASE_KEY="$root/cmake/updater.pub.b64"
refused "a wrong password" "cannot sign with $work/release.key" 2.0.0 QUILLBOX_RELEASE_PASSWORD_FILE="$work/wrong.pass"
refused "a key the programs do not trust" "does not match the public key the programs trust" 2.0.0 \
  QUILLBOX_RELEASE_KEY="$work/other.key" QUILLBOX_RELEASE_PASSWORD_FILE=

# --- 2. A signed pre-release ---
lines_of() { tr '\n' ' ' <<<"$1"; }
release rc 2.0.0-rc.1 "${signed[@]}" || { tail -n 40 "$work/rc.log"; fail "2.0.0-rc.1 was not released"; }
expected="apt latest.json quillbox-2.0.0-rc.1-setup.exe quillbox-2.0.0-rc.1-setup.exe.sig quillbox-2.0.0-rc.1.msi quillbox-2.0.0-rc.1.msi.sig quillbox_2.0.0~rc.1_amd64.deb quillbox_2.0.0~rc.1_amd64.deb.sig"
[ "$(lines_of "$(ls "$dist")")" = "$expected " ] || fail "dist/ holds $(ls "$dist")"
[ "$(dpkg-deb --field "$dist/quillbox_2.0.0~rc.1_amd64.deb" Version)" = "2.0.0~rc.1" ] || fail "the package's version"
dpkg --compare-versions 2.0.0~rc.1 lt 2.0.0 || fail "dpkg orders 2.0.0~rc.1 after 2.0.0"
python3 - "$dist/latest.json" <<'EOF' || fail "the manifest"
import json, sys
manifest = json.load(open(sys.argv[1]))
assert manifest["version"] == "2.0.0-rc.1", manifest
assert list(manifest["platforms"]) == ["windows-x86_64-nsis", "windows-x86_64-msi"], manifest
assert manifest["platforms"]["windows-x86_64-nsis"]["url"] == \
    "https://app.zembrel.example/downloads/quillbox-2.0.0-rc.1-setup.exe", manifest
EOF
for file in "$dist"/*.sig; do
  minisign -V -q -P "$key_line" -m "${file%.sig}" -x "$file" || fail "$(basename "$file") does not verify"
done
cp "$dist/quillbox_2.0.0~rc.1_amd64.deb" "$work/"
ok "2.0.0-rc.1: exactly its files and apt/, the package as 2.0.0~rc.1, signatures the programs accept"

# The three Windows files: the installer here, the program and the uninstaller once installed.
verify_authenticode() { # file
  osslsigncode verify -CAfile "$pki/ca.crt" -TSA-CAfile "$pki/ca.crt" -in "$1" >"$work/verify.log" 2>&1 &&
    grep -q '^Timestamp Server Signature verification: ok' "$work/verify.log" &&
    grep -q 'Subject: /CN=zembrel release test publisher' "$work/verify.log" &&
    grep -qiE 'Message digest algorithm +: SHA256|Hash Algorithm: sha256' "$work/verify.log"
}
for file in quillbox-2.0.0-rc.1-setup.exe quillbox-2.0.0-rc.1.msi; do
  verify_authenticode "$dist/$file" || { cat "$work/verify.log"; fail "$file's Authenticode signature"; }
done
[ "$(wc -l <"$pki/requests.log")" -ge 5 ] || fail "the time-stamp server was asked $(wc -l <"$pki/requests.log") times, not 5"
ok "the installer and the MSI package are Authenticode-signed (SHA-256) and time-stamped by the loopback server"

if [ -n "$windows_build" ] && [ -n "${DISPLAY:-}" ]; then
  wine_run=$root/cmake/wine-run.sh
  own_wine_prefix
  # The stand-in web runtime, so the installer needs to download none and the program starts.
  use_stand_in_runtime "$windows_build/tests/wine/libfake_webview2_runtime.dll"
  export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 http_proxy=http://127.0.0.1:9
  "$wine_run" "$dist/quillbox-2.0.0-rc.1-setup.exe" /S >/dev/null 2>&1 || fail "the signed installer ended with an error"
  install_dir=$(unix_path "$(windows_variable LOCALAPPDATA)\\Programs\\Quillbox")
  for file in quillbox.exe uninstall.exe; do
    verify_authenticode "$install_dir/$file" || { cat "$work/verify.log"; fail "the installed $file's Authenticode signature"; }
  done
  "$wine_run" "$install_dir/quillbox.exe" >"$work/run.out" 2>"$work/run.err" </dev/null &
  app_pid=$!
  "$wine_run" "$windows_build/tests/wine/window_probe.exe" Quillbox 60 >"$work/probe" 2>&1 ||
    { cat "$work/probe" "$work/run.err"; fail "the signed program's window"; }
  wait_for_exit || fail "the signed program did not end after its window closed"
  [ "$status" -eq 0 ] || fail "the signed program ended with $status"
  ok "installed under Wine, quillbox.exe and uninstall.exe are signed too, and the signed program runs on the stand-in runtime"
  # The pre-release's MSI package in place of the NSIS install, for the release to replace in 3.
  # The uninstaller runs on from a copy of itself; its last step removes its entry, and the package
  # must not be installed while it still deletes in the same folder and menu.
  "$wine_run" "$install_dir/uninstall.exe" /S >/dev/null 2>&1
  for _ in $(seq 1 600); do
    [ ! -e "$install_dir/quillbox.exe" ] &&
      ! "$wine_run" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillbox' >/dev/null 2>&1 && break
    sleep 0.1
  done
  cp "$dist/quillbox-2.0.0-rc.1.msi" "$build/windows/quillbox_msi-program/quillbox.exe" "$work/"
  "$wine_run" msiexec /i "$(winpath "$work/quillbox-2.0.0-rc.1.msi")" /passive /l*v "$(winpath "$work/msi-rc.log")" \
    >/dev/null 2>&1 || { tail -n 40 "$work/msi-rc.log" 2>/dev/null; fail "msiexec did not install 2.0.0-rc.1's package"; }
  cmp -s "$install_dir/quillbox.exe" "$work/quillbox.exe" || fail "2.0.0-rc.1's package did not install its program"
  under_wine=1
  ok "msiexec installed the signed 2.0.0-rc.1 package"
else
  under_wine=
  echo "skip the signed program under Wine (no Windows build or no display)"
fi

# --- 3. The release, for another web host, in the same folders ---
release final 2.0.0 QUILLBOX_WEB_HOST=app.maker.example || { tail -n 40 "$work/final.log"; fail "2.0.0 was not released"; }
grep -q "^release: warning: the Windows files are NOT Authenticode-signed" "$work/final.log" || fail "an unsigned release is not marked as such"
expected="apt latest.json quillbox-2.0.0-setup.exe quillbox-2.0.0-setup.exe.sig quillbox-2.0.0.msi quillbox-2.0.0.msi.sig quillbox_2.0.0_amd64.deb quillbox_2.0.0_amd64.deb.sig"
[ "$(lines_of "$(ls "$dist")")" = "$expected " ] || fail "dist/ holds $(ls "$dist")"
grep -q '"url": "https://app.maker.example/downloads/quillbox-2.0.0-setup.exe"' "$dist/latest.json" || fail "the manifest's URL"
grep -q 'version:2.0.0$' "$dist/quillbox_2.0.0_amd64.deb.sig" || fail "the package's signature"
dpkg-deb -x "$dist/quillbox_2.0.0_amd64.deb" "$work/deb"
for program in "$work/deb/usr/bin/quillbox" "$build/windows/src/app/quillbox.exe"; do
  strings "$program" >"$work/strings"
  grep -qx 'https://app.maker.example/' "$work/strings" || fail "$(basename "$program") does not load https://app.maker.example/"
  grep -qx 'https://app.maker.example/downloads/latest.json' "$work/strings" || fail "$(basename "$program")'s update endpoint"
  grep -qx 'example.maker.app.quillbox' "$work/strings" || fail "$(basename "$program")'s identifier"
  ! grep -q 'zembrel\.example/\|example\.zembrel' "$work/strings" || fail "$(basename "$program") still holds the old host"
  ! grep -qF "$root/" "$work/strings" || fail "$(basename "$program") holds paths of the build machine"
done
x86_64-w64-mingw32-objdump -h "$build/windows/src/app/quillbox.exe" | grep -q '\.debug' && fail "the Windows program keeps its DWARF"
exe_size=$(stat -c %s "$build/windows/src/app/quillbox.exe")
ok "2.0.0: only its files and apt/; both programs hold app.maker.example; the Windows program is stripped ($exe_size bytes)"
# Windows Installer has no pre-release field: both packages carry version 2.0.0, and the release
# must still replace the pre-release.
if [ -n "$under_wine" ]; then
  "$wine_run" msiexec /i "$(winpath "$dist/quillbox-2.0.0.msi")" /passive >/dev/null 2>&1 ||
    fail "msiexec did not install 2.0.0's package over 2.0.0-rc.1's"
  cmp -s "$install_dir/quillbox.exe" "$build/windows/quillbox_msi-program/quillbox.exe" ||
    fail "2.0.0's package did not replace 2.0.0-rc.1's program"
  for _ in $(seq 1 60); do
    msi_products=$("$wine_run" reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
      grep -cE 'ProductName +REG_SZ +Quillbox$')
    [ "$msi_products" -eq 1 ] && break
    sleep 0.5
  done
  [ "$msi_products" -eq 1 ] || fail "2.0.0's package left $msi_products products named Quillbox"
  ok "under Wine, 2.0.0's MSI package replaced 2.0.0-rc.1's: its program is installed, one product is registered"
fi

# --- 4. Reproducible: the same release in other folders ---
cp -a "$dist" "$out/dist-first"
release again 2.0.0 QUILLBOX_WEB_HOST=app.maker.example QUILLBOX_RELEASE_DIST="$out/dist-again" \
  QUILLBOX_RELEASE_BUILD="$out/build-again" || { tail -n 40 "$work/again.log"; fail "2.0.0 was not released again"; }
for file in quillbox-2.0.0-setup.exe quillbox_2.0.0_amd64.deb; do
  cmp "$out/dist-first/$file" "$out/dist-again/$file" || fail "$file differs between two builds of one commit"
done
# wixl writes a random package code (a GUID, 38 bytes) and the time of the build (its creation and
# last-saved times, 8 bytes each, right after the code) into every MSI's summary information;
# everything else must be the same.
read -r differing first last < <(cmp -l "$out/dist-first/quillbox-2.0.0.msi" "$out/dist-again/quillbox-2.0.0.msi" |
  awk 'NR == 1 { first = $1 } { last = $1; n++ } END { print n + 0, first + 0, last + 0 }')
[ "$differing" -le 54 ] && [ $((last - first)) -lt 64 ] ||
  fail "the MSI packages of two builds differ in $differing bytes between offsets $first and $last"
ok "two builds of 2.0.0 in other folders give byte-identical installer and Debian package, and MSI packages that differ only in wixl's random package code and build times ($differing bytes within $((last - first + 1)))"

# --- 5. apt in a private root ---
r=$work/root
case "$r" in /tmp/*/root | "$root"/*/root) ;; *) fail "the private root $r is not a test folder" ;; esac
mkdir -p "$r/etc/apt/apt.conf.d" "$r/etc/apt/preferences.d" "$r/etc/apt/sources.list.d" "$r/var/lib/dpkg/updates" \
  "$r/var/lib/dpkg/info" "$r/var/lib/apt/lists/partial" "$r/var/cache/apt/archives/partial" "$r/var/log/apt"
# The machine's packages count as present there (the program's libraries); quillbox does not.
awk -v RS= -v ORS='\n\n' '!/(^|\n)Package: quillbox\n/' /var/lib/dpkg/status >"$r/var/lib/dpkg/status"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
export PATH=/usr/sbin:/sbin:$PATH
"${as_root[@]}" dpkg --root="$r" --force-not-root --log="$r/var/log/dpkg.log" -i "$work/quillbox_2.0.0~rc.1_amd64.deb" \
  >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg did not install 2.0.0~rc.1 into the private root"; }
sources=$r/etc/apt/sources.list.d/quillbox.sources
keyring=$r/usr/share/keyrings/quillbox-archive-keyring.gpg
grep -qx "URIs: $apt_url" "$sources" && grep -qx "Signed-By: /usr/share/keyrings/quillbox-archive-keyring.gpg" "$sources" ||
  { cat "$sources"; fail "the package's apt source"; }
gpg --batch --no-default-keyring --keyring "$keyring" --with-colons --list-keys 2>/dev/null | grep -q "^fpr:*$apt_key:" ||
  fail "the package's keyring does not hold the repository's key"
# apt reads a Signed-By path as it stands, outside the private root: only that line is changed.
sed -i "s|^Signed-By: /usr/share/keyrings/|Signed-By: $r/usr/share/keyrings/|" "$sources"
# Read instead of the machine's configuration: every apt path inside the private root.
{
  echo "Dir \"$r/\";"
  echo "Dir::State::status \"$r/var/lib/dpkg/status\";"
  echo "Dir::Log \"$r/var/log/apt\";"
  echo "DPkg::Options { \"--root=$r\"; \"--force-not-root\"; \"--log=$r/var/log/dpkg.log\"; };"
  echo "APT::Sandbox::User \"$(id -un)\";"
  echo "Acquire::http::Proxy \"DIRECT\";"
  echo "Acquire::Languages \"none\";"
} >"$r/apt.conf"
apt_get() { env -u http_proxy -u HTTP_PROXY APT_CONFIG="$r/apt.conf" "${as_root[@]}" apt-get -q "$@"; }
installed_version() { dpkg-query --admindir="$r/var/lib/dpkg" -W -f='${Version}' quillbox; }
[ "$(installed_version)" = "2.0.0~rc.1" ] || fail "the private root holds $(installed_version)"
ok "2.0.0~rc.1 installed into a private root, with its apt source ($apt_url) and the repository's key"

serve() { # repository
  rm -rf "${site:?}/apt" "${r:?}/var/lib/apt/lists"
  cp -a "$1" "$site/apt"
  mkdir -p "$r/var/lib/apt/lists/partial"
}
# A repository signed by somebody else, and one whose index was changed after signing.
cp -a "$dist/apt" "$work/apt-foreign"
gpg --batch --yes --local-user "$other_apt_key" --clearsign -o "$work/apt-foreign/dists/stable/InRelease" \
  "$work/apt-foreign/dists/stable/Release" || fail "signing the foreign repository"
rm -f "$work/apt-foreign/dists/stable/Release.gpg"
cp -a "$dist/apt" "$work/apt-tampered"
packages=$work/apt-tampered/dists/stable/main/binary-amd64/Packages
sed -i 's/^Description: .*/Description: not what was signed/' "$packages"
gzip -9n -c "$packages" >"$packages.gz"
for repository in foreign tampered; do
  serve "$work/apt-$repository"
  apt_get update >"$work/apt-$repository.log" 2>&1
  apt_get -y upgrade >>"$work/apt-$repository.log" 2>&1
  [ "$(installed_version)" = "2.0.0~rc.1" ] || { cat "$work/apt-$repository.log"; fail "apt installed from the $repository repository"; }
  why=$(grep -oE "NO_PUBKEY [0-9A-F]+|Hash Sum mismatch|File has unexpected size" "$work/apt-$repository.log" | head -n 1)
  [ -n "$why" ] || { cat "$work/apt-$repository.log"; fail "apt did not say why it refused the $repository repository"; }
  ok "apt refuses the $repository repository: $why"
done
serve "$dist/apt"
apt_get update >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get update"; }
apt_get -y upgrade >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get upgrade"; }
[ "$(installed_version)" = "2.0.0" ] || { cat "$work/apt.log"; fail "apt-get upgrade left $(installed_version)"; }
cmp -s "$r/usr/bin/quillbox" "$work/deb/usr/bin/quillbox" || fail "the upgraded program is not 2.0.0's"
ok "apt-get update && apt-get upgrade in the private root installed 2.0.0 from the loopback repository"
echo "PASS in $((SECONDS - start)) s"
