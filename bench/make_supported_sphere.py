#!/usr/bin/env python3
"""Writes the supported sphere of the layer-stage benchmark as one binary STL: a sphere of radius
20 mm (200 x 100 facets, 39,600 triangles) whose lowest point is 5 mm above the plate, on 300
pillars 1 mm wide (16 sides) spread under it on a sunflower spiral, each standing on the plate
and reaching 1 mm into the sphere. One mesh of 301 bodies, as an exporter writes a model with its
supports.

    python3 bench/make_supported_sphere.py /tmp/supported_sphere.stl
"""
import math
import struct
import sys

RADIUS = 20.0
CENTRE_Z = 25.0
SLICES, STACKS = 200, 100
PILLARS, PILLAR_RADIUS, SIDES, SPREAD = 300, 0.5, 16, 17.0


def sphere():
    def point(i, j):  # i: 0..STACKS from the bottom pole, j: around
        theta = math.pi * i / STACKS
        phi = 2.0 * math.pi * j / SLICES
        s = 0.0 if i in (0, STACKS) else math.sin(theta)  # the poles one point each
        return (RADIUS * s * math.cos(phi), RADIUS * s * math.sin(phi), CENTRE_Z - RADIUS * math.cos(theta))

    faces = []
    for i in range(STACKS):
        for j in range(SLICES):
            a, b = point(i, j), point(i, j + 1)
            c, d = point(i + 1, j + 1), point(i + 1, j)
            if i == 0:
                faces.append((a, c, d))  # a is the pole
            elif i == STACKS - 1:
                faces.append((a, b, c))  # c is the pole
            else:
                faces.append((a, b, c))
                faces.append((a, c, d))
    return faces


def pillar(x, y, top):
    ring = [(x + PILLAR_RADIUS * math.cos(2 * math.pi * k / SIDES), y + PILLAR_RADIUS * math.sin(2 * math.pi * k / SIDES))
            for k in range(SIDES)]
    bottom = [(px, py, 0.0) for px, py in ring]
    upper = [(px, py, top) for px, py in ring]
    faces = []
    for k in range(1, SIDES - 1):
        faces.append((bottom[0], bottom[k + 1], bottom[k]))
        faces.append((upper[0], upper[k], upper[k + 1]))
    for k in range(SIDES):
        a, b = k, (k + 1) % SIDES
        faces.append((bottom[a], bottom[b], upper[b]))
        faces.append((bottom[a], upper[b], upper[a]))
    return faces


def main():
    faces = sphere()
    golden = math.pi * (3.0 - math.sqrt(5.0))
    for k in range(PILLARS):
        r = SPREAD * math.sqrt((k + 0.5) / PILLARS)
        x, y = r * math.cos(k * golden), r * math.sin(k * golden)
        surface = CENTRE_Z - math.sqrt(RADIUS * RADIUS - r * r)
        faces += pillar(x, y, surface + 1.0)
    with open(sys.argv[1], "wb") as out:
        out.write(b"tevk supported sphere".ljust(80, b"\0"))
        out.write(struct.pack("<I", len(faces)))
        for a, b, c in faces:
            out.write(struct.pack("<3f", 0.0, 0.0, 0.0))
            for p in (a, b, c):
                out.write(struct.pack("<3f", *p))
            out.write(b"\0\0")
    print(f"{sys.argv[1]}: {len(faces)} triangles")


if __name__ == "__main__":
    main()
