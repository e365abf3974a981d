#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Records in a copy of the program which installer it is packaged into.

Usage: set_installer_kind.py PROGRAM OUTPUT CODE      (CODE AS_IS: a plain copy)
The program holds its installer-kind marker once: the 19-byte prefix, "_VAR_", then a
three-letter code (DEB, RPM, APP, MSI, NSS). OUTPUT is PROGRAM with that code replaced by CODE.
"""
import sys

MARKER = b"__QUILLBOX_BUNDLE___VAR_"


def main():
    program, output, code = sys.argv[1:4]
    if code == "AS_IS":
        with open(program, "rb") as f, open(output, "wb") as out:
            out.write(f.read())
        return
    if code not in ("DEB", "RPM", "APP", "MSI", "NSS"):
        sys.exit(f"set_installer_kind: {code} is not DEB, RPM, APP, MSI or NSS")
    with open(program, "rb") as f:
        image = bytearray(f.read())
    at = image.find(MARKER)
    if at < 0 or image.find(MARKER, at + 1) >= 0:
        sys.exit(f"set_installer_kind: {program} does not hold the installer-kind marker exactly once")
    at += len(MARKER)
    image[at:at + 3] = code.encode("ascii")
    with open(output, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
