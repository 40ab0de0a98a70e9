#include "TevkSupportMeshBuilder.h"

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const double kPi = 3.14159265358979323846;

// Plus outline: two crossing bars of half-length l and half-width w, counter-clockwise.
QVector<QVector3D> plusOutline(float l, float w, float z)
{
    return {{w, -l, z}, {w, -w, z}, {l, -w, z}, {l, w, z},   {w, w, z},   {w, l, z},
            {-w, l, z}, {-w, w, z}, {-l, w, z}, {-l, -w, z}, {-w, -w, z}, {-w, -l, z}};
}

// Ten triangles over the plus outline: the centre square and two per arm.
const QVector<int> kPlusCap = {1, 4, 7,  1, 7,  10,  // centre square
                               0, 1, 10, 0, 10, 11,  // arm -y
                               1, 2, 3,  1, 3,  4,   // arm +x
                               4, 5, 6,  4, 6,  7,   // arm +y
                               7, 8, 9,  7, 9,  10}; // arm -x

// Regular octagon inscribed in the square [x0, x0 + s] x [y0, y0 + s], counter-clockwise;
// the z of each corner comes from the plane function.
template <typename ZOf> QVector<QVector3D> octagonOutline(float x0, float y0, float s, ZOf zOf)
{
    const float c = float(s * (1.0 - 1.0 / std::sqrt(2.0))); // 0.2929 of the side
    const float xy[8][2] = {{x0 + c, y0},         {x0 + s - c, y0}, {x0 + s, y0 + c}, {x0 + s, y0 + s - c},
                            {x0 + s - c, y0 + s}, {x0 + c, y0 + s}, {x0, y0 + s - c}, {x0, y0 + c}};
    QVector<QVector3D> out;
    for (const auto& p : xy)
        out.append(QVector3D(p[0], p[1], zOf(p[0], p[1])));
    return out;
}

// Six triangles over a convex octagon, a zig-zag strip that avoids slivers at one corner.
const QVector<int> kOctagonCap = {0, 1, 2, 0, 2, 7, 7, 2, 3, 7, 3, 6, 6, 3, 4, 6, 4, 5};

void append(TevkSupportMeshBuilder::Mesh& mesh, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    mesh.append({a, b, c});
}

QVector<QVector3D> ring(int count, double radius, double z, double phase)
{
    QVector<QVector3D> out;
    for (int i = 0; i < count; ++i) {
        const double a = phase + 2.0 * kPi * i / count;
        out.append(QVector3D(float(radius * std::cos(a)), float(radius * std::sin(a)), float(z)));
    }
    return out;
}

} // namespace

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::loft(const QVector<QVector3D>& bottom,
                                                          const QVector<QVector3D>& top,
                                                          const QVector<int>& capTriangles)
{
    Mesh mesh;
    const int n = bottom.size();
    for (int i = 0; i + 2 < capTriangles.size(); i += 3) {
        const int a = capTriangles[i], b = capTriangles[i + 1], c = capTriangles[i + 2];
        append(mesh, top[a], top[b], top[c]);          // faces +z
        append(mesh, bottom[a], bottom[c], bottom[b]); // faces -z
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        append(mesh, bottom[i], bottom[j], top[j]);
        append(mesh, bottom[i], top[j], top[i]);
    }
    return mesh;
}

void TevkSupportMeshBuilder::stitchRings(Mesh& mesh, const QVector<QVector3D>& lower, const QVector<QVector3D>& upper)
{
    // Walk both rings by their angular position; each step closes one triangle and advances on
    // one ring, so the band gets exactly lower.size() + upper.size() triangles.
    const int n = lower.size(), m = upper.size();
    int i = 0, j = 0;
    while (i < n || j < m) {
        const double nextLower = double(i + 1) / n;
        const double nextUpper = double(j + 1) / m;
        const bool advanceLower = j >= m || (i < n && nextLower <= nextUpper);
        if (advanceLower) {
            append(mesh, lower[i % n], lower[(i + 1) % n], upper[j % m]);
            ++i;
        } else {
            append(mesh, lower[i % n], upper[(j + 1) % m], upper[j % m]);
            ++j;
        }
    }
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::body()
{
    return loft(plusOutline(0.5f, 1.0f / 6.0f, -0.5f), plusOutline(0.5f, 1.0f / 6.0f, 0.5f), kPlusCap);
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::foot()
{
    return loft(plusOutline(1.5f, 0.5f, -0.5f), plusOutline(0.5f, 1.0f / 6.0f, 0.5f), kPlusCap);
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::bodyOctagon()
{
    auto z0 = [](float, float) { return 0.0f; };
    auto z1 = [](float, float) { return 1.0f; };
    return loft(octagonOutline(0, 0, 1, z0), octagonOutline(0, 0, 1, z1), kOctagonCap);
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::footOctagon()
{
    // Both end faces lean slightly along x, as the foot was modelled: the bottom from z 0.007 at
    // x = 0 to 0.024 at x = 2, the top from 0.998 at x = 0.5 to 1.007 at x = 1.5.
    auto bottomZ = [](float x, float) { return 0.007f + (0.024f - 0.007f) * (x / 2.0f); };
    auto topZ = [](float x, float) { return 0.998f + (1.007f - 0.998f) * (x - 0.5f); };
    return loft(octagonOutline(0, 0, 2, bottomZ), octagonOutline(0.5f, 0.5f, 1, topZ), kOctagonCap);
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::joint()
{
    // 13 meridians and four parallels: 2 x 13 pole triangles + 3 bands x 26 = 104. The radius
    // alternates by parallel between 1.065 and 1.085, so that every vertex lies 1.05 to 1.10 from
    // the centre of the box the loader centres the ball on (an odd number of meridians puts that
    // centre up to 0.015 off the ball's own).
    const int meridians = 13;
    const double polarAngles[4] = {kPi / 5, 2 * kPi / 5, 3 * kPi / 5, 4 * kPi / 5};
    const double radii[4] = {1.085, 1.065, 1.065, 1.085};
    QVector<QVector<QVector3D>> rings;
    for (int k = 0; k < 4; ++k) {
        const double r = radii[k] * std::sin(polarAngles[k]);
        const double z = radii[k] * std::cos(polarAngles[k]);
        rings.prepend(ring(meridians, r, z, 0.0)); // lowest ring first
    }
    const QVector3D south(0, 0, -1.07f), north(0, 0, 1.07f);
    Mesh mesh;
    for (int i = 0; i < meridians; ++i) {
        const int j = (i + 1) % meridians;
        append(mesh, south, rings[0][j], rings[0][i]);
        append(mesh, north, rings[3][i], rings[3][j]);
    }
    for (int k = 0; k < 3; ++k)
        stitchRings(mesh, rings[k], rings[k + 1]);
    return mesh;
}

TevkSupportMeshBuilder::Mesh TevkSupportMeshBuilder::hemispheroid()
{
    // Rings of 28, 22 and 12 vertices at 0, 30 and 60 degrees of elevation under one pole:
    // bands of 50 and 34 triangles, a pole fan of 12, and a floor of 28 - 2 = 26: 122.
    const double radius = 0.255;
    const int counts[3] = {28, 22, 12};
    const double elevations[3] = {0.0, kPi / 6, kPi / 3};
    QVector<QVector<QVector3D>> rings;
    for (int k = 0; k < 3; ++k)
        rings.append(ring(counts[k], radius * std::cos(elevations[k]), radius * std::sin(elevations[k]), 0.0));
    Mesh mesh;
    stitchRings(mesh, rings[0], rings[1]);
    stitchRings(mesh, rings[1], rings[2]);
    const QVector3D pole(0, 0, float(radius));
    for (int i = 0; i < counts[2]; ++i)
        append(mesh, rings[2][i], rings[2][(i + 1) % counts[2]], pole);
    // Floor on z = 0, facing down: a zig-zag strip across the base ring.
    const QVector<QVector3D>& base = rings[0];
    const int n = base.size();
    int lo = 0, hi = n - 1;
    bool fromLow = true;
    while (hi - lo > 1) {
        if (fromLow) {
            append(mesh, base[lo], base[hi], base[lo + 1]);
            ++lo;
        } else {
            append(mesh, base[lo], base[hi], base[hi - 1]);
            --hi;
        }
        fromLow = !fromLow;
    }
    return mesh;
}

QByteArray TevkSupportMeshBuilder::toBinaryStl(const Mesh& mesh, const QByteArray& header)
{
    QByteArray out = header.left(80);
    out.append(QByteArray(80 - out.size(), ' '));
    auto putU32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto putF = [&](float f) {
        quint32 u;
        memcpy(&u, &f, 4);
        putU32(u);
    };
    putU32(quint32(mesh.size()));
    for (const Triangle& t : mesh) {
        const QVector3D n = QVector3D::normal(t.a, t.b, t.c);
        for (const QVector3D& v : {n, t.a, t.b, t.c}) {
            putF(v.x());
            putF(v.y());
            putF(v.z());
        }
        out.append(2, '\0');
    }
    return out;
}

bool TevkSupportMeshBuilder::writeBinaryStl(const QString& path, const Mesh& mesh)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray data = toBinaryStl(mesh, "Tevk support part");
    return f.write(data) == data.size();
}
