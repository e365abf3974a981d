#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Dates a file at SOURCE_DATE_EPOCH, when that is set, so that a package recording the file's
time (an MSI's cabinet does) is the same bytes in every build of one commit.

Usage: source_date.py FILE
"""
import os
import sys


def main():
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if epoch:
        os.utime(sys.argv[1], (int(epoch), int(epoch)))


if __name__ == "__main__":
    main()
