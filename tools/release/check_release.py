#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a staged release folder as the programs will read it, before it replaces the last one.

Usage: check_release.py FOLDER VERSION BASE_URL PUBLIC_KEY_LINE TARGET=FILE...

Every FILE.sig in FOLDER must verify with the public key (minisign) and name its own file and
VERSION in its trusted comment; latest.json must list VERSION and exactly the TARGET keys given,
each with BASE_URL/FILE and the base64 of FILE.sig.
"""
import base64
import json
import os
import subprocess
import sys


def fail(message):
    print(f"check_release: {message}", file=sys.stderr)
    sys.exit(1)


def trusted_fields(signature_text):
    lines = signature_text.splitlines()
    if len(lines) < 3 or not lines[2].startswith("trusted comment: "):
        return {}
    fields = {}
    for field in lines[2][len("trusted comment: "):].split("\t"):
        name, _, value = field.partition(":")
        fields[name] = value
    return fields


def main():
    if len(sys.argv) < 6:
        fail(__doc__)
    folder, version, base_url, key_line = sys.argv[1:5]
    targets = dict(argument.split("=", 1) for argument in sys.argv[5:])

    signatures = sorted(name for name in os.listdir(folder) if name.endswith(".sig"))
    if not signatures:
        fail(f"{folder} holds no signature")
    for sig in signatures:
        package = sig[: -len(".sig")]
        path = os.path.join(folder, package)
        if not os.path.isfile(path):
            fail(f"{sig} has no {package} beside it")
        verified = subprocess.run(["minisign", "-V", "-q", "-P", key_line, "-m", path, "-x", path + ".sig"],
                                  capture_output=True, text=True)
        if verified.returncode != 0:
            fail(f"{sig} does not verify with the programs' public key: {verified.stderr.strip()}")
        with open(path + ".sig", encoding="utf-8") as f:
            fields = trusted_fields(f.read())
        if fields.get("file") != package:
            fail(f"{sig} signs the file {fields.get('file')!r}, not {package}")
        if fields.get("version") != version:
            fail(f"{sig} signs version {fields.get('version')!r}, not {version}")

    with open(os.path.join(folder, "latest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    if manifest.get("version") != version:
        fail(f"latest.json lists version {manifest.get('version')!r}, not {version}")
    platforms = manifest.get("platforms", {})
    if sorted(platforms) != sorted(targets):
        fail(f"latest.json lists the targets {sorted(platforms)}, not {sorted(targets)}")
    for target, package in targets.items():
        entry = platforms[target]
        if entry.get("url") != f"{base_url}/{package}":
            fail(f"latest.json serves {target} from {entry.get('url')}, not {base_url}/{package}")
        with open(os.path.join(folder, package + ".sig"), "rb") as f:
            if base64.b64decode(entry.get("signature", ""), validate=True) != f.read():
                fail(f"latest.json's signature for {target} is not {package}.sig")


if __name__ == "__main__":
    main()
