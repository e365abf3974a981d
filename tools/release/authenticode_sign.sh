#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Authenticode-signs a Windows file in place with Debian's osslsigncode: SHA-256, and an RFC 3161
# time stamp so the signature stays valid after the certificate expires.
# Usage: authenticode_sign.sh FILE    (or --check: only test the settings)
# Environment (the maker's; never in the repository):
#   QUILLBOX_AUTHENTICODE_PKCS12         certificate and key as one PKCS#12 file, or
#   QUILLBOX_AUTHENTICODE_CERT, _KEY     the certificate (chain) and the key as PEM files
#   QUILLBOX_AUTHENTICODE_PASSWORD_FILE  first line: the password of the PKCS#12 file or the key
#   QUILLBOX_AUTHENTICODE_TIMESTAMP_URL  the time-stamp server
set -euo pipefail
die() {
  echo "authenticode: $*" >&2
  exit 1
}
[ $# -eq 1 ] || die "usage: authenticode_sign.sh FILE | --check"
command -v osslsigncode >/dev/null || die "osslsigncode is missing (scripts/install-deps.sh)"

credentials=()
if [ -n "${QUILLBOX_AUTHENTICODE_PKCS12:-}" ]; then
  [ -r "$QUILLBOX_AUTHENTICODE_PKCS12" ] || die "cannot read $QUILLBOX_AUTHENTICODE_PKCS12 (QUILLBOX_AUTHENTICODE_PKCS12)"
  credentials=(-pkcs12 "$QUILLBOX_AUTHENTICODE_PKCS12")
elif [ -n "${QUILLBOX_AUTHENTICODE_CERT:-}" ] && [ -n "${QUILLBOX_AUTHENTICODE_KEY:-}" ]; then
  [ -r "$QUILLBOX_AUTHENTICODE_CERT" ] || die "cannot read $QUILLBOX_AUTHENTICODE_CERT (QUILLBOX_AUTHENTICODE_CERT)"
  [ -r "$QUILLBOX_AUTHENTICODE_KEY" ] || die "cannot read $QUILLBOX_AUTHENTICODE_KEY (QUILLBOX_AUTHENTICODE_KEY)"
  credentials=(-certs "$QUILLBOX_AUTHENTICODE_CERT" -key "$QUILLBOX_AUTHENTICODE_KEY")
else
  die "give QUILLBOX_AUTHENTICODE_PKCS12, or QUILLBOX_AUTHENTICODE_CERT and QUILLBOX_AUTHENTICODE_KEY"
fi
if [ -n "${QUILLBOX_AUTHENTICODE_PASSWORD_FILE:-}" ]; then
  [ -r "$QUILLBOX_AUTHENTICODE_PASSWORD_FILE" ] || die "cannot read $QUILLBOX_AUTHENTICODE_PASSWORD_FILE"
  credentials+=(-readpass "$QUILLBOX_AUTHENTICODE_PASSWORD_FILE")
fi
[ -n "${QUILLBOX_AUTHENTICODE_TIMESTAMP_URL:-}" ] ||
  die "give the RFC 3161 time-stamp server as QUILLBOX_AUTHENTICODE_TIMESTAMP_URL"

if [ "$1" = --check ]; then
  # A wrong password or a key that is not the certificate's fails here, before any build.
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  if [ -n "${QUILLBOX_AUTHENTICODE_PKCS12:-}" ]; then
    pass=()
    [ -z "${QUILLBOX_AUTHENTICODE_PASSWORD_FILE:-}" ] || pass=(-passin "file:$QUILLBOX_AUTHENTICODE_PASSWORD_FILE")
    openssl pkcs12 -in "$QUILLBOX_AUTHENTICODE_PKCS12" "${pass[@]}" -nodes -out "$probe/all.pem" 2>"$probe/err" ||
      { cat "$probe/err" >&2; die "cannot open $QUILLBOX_AUTHENTICODE_PKCS12 with the password given"; }
  else
    pass=()
    [ -z "${QUILLBOX_AUTHENTICODE_PASSWORD_FILE:-}" ] || pass=(-passin "file:$QUILLBOX_AUTHENTICODE_PASSWORD_FILE")
    openssl pkey -in "$QUILLBOX_AUTHENTICODE_KEY" "${pass[@]}" -pubout -out "$probe/key.pub" 2>"$probe/err" ||
      { cat "$probe/err" >&2; die "cannot open $QUILLBOX_AUTHENTICODE_KEY with the password given"; }
    openssl x509 -in "$QUILLBOX_AUTHENTICODE_CERT" -pubkey -noout >"$probe/cert.pub" 2>"$probe/err" ||
      { cat "$probe/err" >&2; die "$QUILLBOX_AUTHENTICODE_CERT is not a PEM certificate"; }
    cmp -s "$probe/key.pub" "$probe/cert.pub" || die "$QUILLBOX_AUTHENTICODE_KEY is not the key of $QUILLBOX_AUTHENTICODE_CERT"
  fi
  exit 0
fi

file=$1
signed=$file.signing
rm -f "$signed"
osslsigncode sign "${credentials[@]}" -h sha256 -n Quillbox -ts "$QUILLBOX_AUTHENTICODE_TIMESTAMP_URL" \
  -in "$file" -out "$signed" >"$signed.log" 2>&1 || { cat "$signed.log" >&2; rm -f "$signed" "$signed.log"; die "cannot sign $file"; }
rm -f "$signed.log"
mv "$signed" "$file"
