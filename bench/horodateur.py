#!/usr/bin/env python3
"""Copies what arrives on a file (a pty, or standard input with "-") into a record file, each
read stamped with the monotonic clock on arrival: 8 bytes of nanoseconds (little-endian),
4 bytes of length, the bytes. A process of its own, so that the stamps do not wait on the
benchmark's event loop.
    horodateur.py <source|-> <records file>"""
import os
import struct
import sys
import time

source = 0 if sys.argv[1] == "-" else os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY)
sortie = os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
while True:
    try:
        donnees = os.read(source, 1 << 16)
    except OSError:
        break
    if not donnees:
        break
    os.write(sortie, struct.pack("<QI", time.monotonic_ns(), len(donnees)) + donnees)
