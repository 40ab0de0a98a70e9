#!/usr/bin/env python3
"""Writes a binary STL scaled to fit a square of the given side (mm) and moved to the origin, every
facet kept as it is (holes, flipped and doubled faces included): a real mesh made to fit a printer.

    bench/scale_stl.py <in.stl> <out.stl> <side mm>
"""
import struct
import sys


def main():
    src, dst, side = sys.argv[1], sys.argv[2], float(sys.argv[3])
    data = open(src, 'rb').read()
    count = struct.unpack('<I', data[80:84])[0]
    if len(data) != 84 + 50 * count:
        sys.exit('not a binary STL')
    facets = [list(struct.unpack('<12fH', data[84 + 50 * i:134 + 50 * i])) for i in range(count)]
    low = [min(f[3 + 3 * c + a] for f in facets for c in range(3)) for a in range(3)]
    high = [max(f[3 + 3 * c + a] for f in facets for c in range(3)) for a in range(3)]
    scale = side / max(high[0] - low[0], high[1] - low[1])
    out = bytearray(data[:84])
    for f in facets:
        for c in range(3):
            for a in range(3):
                f[3 + 3 * c + a] = (f[3 + 3 * c + a] - low[a]) * scale
        out += struct.pack('<12fH', *f)
    open(dst, 'wb').write(out)
    print('%d facets, %.2f mm high' % (count, (high[2] - low[2]) * scale))


if __name__ == '__main__':
    main()
