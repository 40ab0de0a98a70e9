#!/usr/bin/env python3
"""Writes the meshes of the first-series vector-file benchmark as binary STLs, closed and welded:

    sphere100k.stl  a sphere of radius 20 mm, 250 x 201 facets (99,500 triangles), 5 mm above the plate
    ring900.stl     a ring of 90 mm across, 2 mm high, with 900 teeth 1 mm deep around it
    lattice250.stl  a plate 1 mm thick with 250 x 250 square holes 0.15 mm wide, 0.3 mm apart

    python3 bench/make_writer_meshes.py /tmp/meshes
"""
import math
import os
import struct
import sys


def write(path, triangles):
    with open(path, "wb") as out:
        out.write(b"\0" * 80 + struct.pack("<I", len(triangles)))
        for a, b, c in triangles:
            out.write(struct.pack("<12fH", 0, 0, 0, *a, *b, *c, 0))


def sphere(radius=20.0, base=5.0, slices=250, stacks=201):
    def point(i, j):
        theta = math.pi * i / stacks
        phi = 2.0 * math.pi * (j % slices) / slices
        s = 0.0 if i in (0, stacks) else math.sin(theta)
        return (radius * s * math.cos(phi), radius * s * math.sin(phi), base + radius - radius * math.cos(theta))

    faces = []
    for i in range(stacks):
        for j in range(slices):
            a, b, c, d = point(i, j), point(i, j + 1), point(i + 1, j + 1), point(i + 1, j)
            if i > 0:
                faces.append((a, b, c) if i + 1 < stacks else (a, b, d))
            if i + 1 < stacks:
                faces.append((a, c, d))
    return faces


def prism(outer, inner, height):
    """A closed band between two outlines of the same count, corner k of each at one angle."""
    n = len(outer)
    faces = []
    for k in range(n):
        o0, o1, i0, i1 = outer[k], outer[(k + 1) % n], inner[k], inner[(k + 1) % n]
        lo = lambda p: (p[0], p[1], 0.0)
        hi = lambda p: (p[0], p[1], height)
        faces += [(hi(i0), hi(o0), hi(o1)), (hi(i0), hi(o1), hi(i1))]  # top
        faces += [(lo(i0), lo(o1), lo(o0)), (lo(i0), lo(i1), lo(o1))]  # bottom
        faces += [(lo(o0), lo(o1), hi(o1)), (lo(o0), hi(o1), hi(o0))]  # outer wall
        faces += [(lo(i1), lo(i0), hi(i0)), (lo(i1), hi(i0), hi(i1))]  # inner wall
    return faces


def ring(teeth=900, root=44.0, tip=45.0, bore=40.0, height=2.0):
    outer, inner = [], []
    for k in range(teeth):
        for frac, r in ((0.0, root), (0.2, tip), (0.45, tip), (0.65, root)):
            a = 2.0 * math.pi * (k + frac) / teeth
            outer.append((r * math.cos(a), r * math.sin(a)))
            inner.append((bore * math.cos(a), bore * math.sin(a)))
    return prism(outer, inner, height)


def lattice(holes=250, pitch=0.3, hole=0.15, height=1.0):
    # Grid lines alternate bar and hole widths; cell (i, j) is solid unless both are odd.
    lines = [0.0]
    for k in range(2 * holes + 1):
        lines.append(lines[-1] + (hole if k % 2 else pitch - hole))
    half = lines[-1] / 2.0
    lines = [v - half for v in lines]
    m = len(lines) - 1
    solid = lambda i, j: 0 <= i < m and 0 <= j < m and not (i % 2 and j % 2)
    faces = []
    for i in range(m):
        for j in range(m):
            if not solid(i, j):
                continue
            x0, x1, y0, y1 = lines[i], lines[i + 1], lines[j], lines[j + 1]
            faces += [((x0, y0, height), (x1, y0, height), (x1, y1, height)), ((x0, y0, height), (x1, y1, height), (x0, y1, height))]
            faces += [((x0, y0, 0.0), (x1, y1, 0.0), (x1, y0, 0.0)), ((x0, y0, 0.0), (x0, y1, 0.0), (x1, y1, 0.0))]
            # Walls where the next cell is empty, facing it.
            for (ni, nj, a, b) in ((i + 1, j, (x1, y0), (x1, y1)), (i - 1, j, (x0, y1), (x0, y0)),
                                   (i, j + 1, (x1, y1), (x0, y1)), (i, j - 1, (x0, y0), (x1, y0))):
                if not solid(ni, nj):
                    faces += [((*a, 0.0), (*b, 0.0), (*b, height)), ((*a, 0.0), (*b, height), (*a, height))]
    return faces


if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "sphere100k.stl"), sphere())
    write(os.path.join(folder, "ring900.stl"), ring())
    write(os.path.join(folder, "lattice250.stl"), lattice())
