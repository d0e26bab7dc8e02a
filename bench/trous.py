#!/usr/bin/env python3
# Gaps of 5 ms or more (40 samples at 8 kHz below 1 % of full scale) between the first and the
# last sound of a raw s16le mono recording at 8 kHz; prints their count, the span and where
# the first ten lie.
#   bench/trous.py <recording>
import struct
import sys

d = open(sys.argv[1], "rb").read()
x = struct.unpack("<%dh" % (len(d) // 2), d[: len(d) // 2 * 2])
debut = next((i for i, v in enumerate(x) if abs(v) > 3000), len(x))  # from the first sound
fin = max((i for i, v in enumerate(x) if abs(v) > 3000), default=0)
trous = run = 0
places = []  # where each gap starts and how long it lasts
for i, v in enumerate(x[debut:fin]):
    if abs(v) < 328:
        run += 1
    else:
        if run >= 40:
            trous += 1
            places.append(f"{(i - run) / 8000:.2f} s ({run / 8:.0f} ms)")
        run = 0
print(f"{trous} gaps >= 5 ms over {max(0, fin - debut) / 8000:.1f} s" + (", at " + ", ".join(places[:10]) if places else ""))
