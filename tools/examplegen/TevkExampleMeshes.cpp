/*
 * Builds example solids as indexed triangle meshes. Most parts begin as a profile of radius and
 * height that revolve() turns around the Z axis; square parts come from box(). A part is then
 * shaped or placed by passing its points through transform(), and append() joins it to the rest.
 * Joining just puts the lists together: parts overlap and keep their own complete surfaces, with
 * no union computed. The functions share no state, and each shape function returns a new mesh in
 * its own coordinates, which centre() can move to the origin.
 */
#include "TevkExampleMeshes.h"

#include <QMatrix4x4>
#include <QtMath>

#include <cmath>
#include <limits>

namespace TevkExampleMeshes {

void Mesh::append(const Mesh& other)
{
    // Must be read before the vertices are added. Appended to a mesh of 8 vertices, index 3 of the
    // other mesh becomes 11.
    const unsigned int offset = unsigned(vertices.size());
    vertices += other.vertices;
    for (unsigned int i : other.indices)
        indices.append(i + offset);
}

// Changes positions and leaves the index list alone, so the function may move points but cannot
// add or remove any.
void Mesh::transform(const std::function<QVector3D(const QVector3D&)>& f)
{
    for (QVector3D& v : vertices)
        v = f(v);
}

// Moves the middle of the bounding box to the origin and returns the size of the box. Along an
// axis that runs from 0 to 10, the points end up between -5 and 5 and the result is 10. The mesh
// needs at least one vertex.
QVector3D Mesh::centre()
{
    // Starting from the opposite extremes lets the first vertex set both limits.
    constexpr float big = std::numeric_limits<float>::max();
    QVector3D lo(big, big, big), hi(-big, -big, -big);
    for (const QVector3D& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    const QVector3D mid = (lo + hi) * 0.5f;
    for (QVector3D& v : vertices)
        v -= mid;
    return hi - lo;
}

// Vertices are laid out as the bottom pole, then the rings with `segments` points each, then the
// top pole. The profile needs at least three points, and the radius of its first and last points
// is ignored. The optional factor scales the radius by ring and angle; the ring number it gets is
// also the index into the profile.
Mesh revolve(const QVector<ProfilePoint>& profile, int segments, const std::function<float(int, float)>& radiusFactor)
{
    Mesh m;
    const int rings = profile.size() - 2; // the first and last points are the poles
    m.vertices.append(QVector3D(0.0f, 0.0f, profile.first().z));
    for (int i = 1; i <= rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const float a = float(2.0 * M_PI * j / segments);
            const float r = profile[i].r * (radiusFactor ? radiusFactor(i, a) : 1.0f);
            m.vertices.append(QVector3D(r * std::cos(a), r * std::sin(a), profile[i].z));
        }
    }
    const unsigned int top = unsigned(m.vertices.size());
    m.vertices.append(QVector3D(0.0f, 0.0f, profile.last().z));

    // Rings count from 1 because vertex 0 is the pole. The remainder closes the circle on shared
    // vertices: with 72 segments, at(1, 72) is vertex 1 again, and ring 2 starts at 73.
    auto at = [segments](int ring, int j) { return unsigned(1 + (ring - 1) * segments + (j % segments)); };
    for (int j = 0; j < segments; ++j)
        m.indices << 0u << at(1, j + 1) << at(1, j);
    for (int i = 1; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            // Four corners between two neighbouring rings, split into two triangles along a-c.
            const unsigned int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            m.indices << a << b << c << a << c << d;
        }
    }
    // Runs the other way round from the bottom fan, so that both ends face outward when the
    // profile rises along Z.
    for (int j = 0; j < segments; ++j)
        m.indices << top << at(rings, j) << at(rings, j + 1);
    return m;
}

Mesh box(const QVector3D& lo, const QVector3D& hi)
{
    Mesh m;
    // Bits 0, 1 and 2 of k choose the high side in x, y and z: corner 5 is high x, low y, high z.
    for (int k = 0; k < 8; ++k)
        m.vertices.append(QVector3D(k & 1 ? hi.x() : lo.x(), k & 2 ? hi.y() : lo.y(), k & 4 ? hi.z() : lo.z()));
    // Two triangles per face, wound outward.
    const unsigned int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
        m.indices << f[0] << f[1] << f[2] << f[0] << f[2] << f[3];
    return m;
}

namespace {

// Turns about the origin, so callers move the intended pivot there first or shift the part
// afterwards.
QVector3D rotated(const QVector3D& v, float degrees, const QVector3D& axis)
{
    return QQuaternion::fromAxisAndAngle(axis, degrees).rotatedVector(v);
}

} // namespace

// A fluted column on a round plinth under a capital.
Mesh column()
{
    QVector<ProfilePoint> p{{0, 0}, {14, 0}, {14, 3}, {12, 4}, {11, 6}};
    // These two indices mark the shaft within the profile. They match the ring numbers revolve()
    // passes on, which keeps the flutes off the plinth and the capital.
    const int shaftFirst = p.size();
    for (int k = 0; k <= 16; ++k) {
        const float t = k / 16.0f;
        p.append(
            {10.0f - 1.5f * t + 0.6f * std::sin(float(M_PI) * t), 6.0f + 44.0f * t}); // the slight swell of the shaft
    }
    const int shaftLast = p.size() - 1;
    p << ProfilePoint{11, 51} << ProfilePoint{13, 53} << ProfilePoint{13.5f, 56} << ProfilePoint{0, 56};
    return revolve(p, 72, [shaftFirst, shaftLast](int i, float a) {
        if (i < shaftFirst || i > shaftLast)
            return 1.0f;
        // The fourth power narrows each groove: 6% deep in its middle, but less than 0.4% where
        // the cosine is 0.
        return 1.0f - 0.06f * float(std::pow(0.5 + 0.5 * std::cos(20.0 * a), 4.0)); // 20 flutes
    });
}

// Narrower at the top than at the bottom, 45 mm tall.
Mesh egg()
{
    QVector<ProfilePoint> p;
    const int n = 40;
    for (int k = 0; k <= n; ++k) {
        const double phi = M_PI * k / n;
        const double z = -std::cos(phi);
        // Wider below the middle and narrower above: at z = -0.5 the sine is multiplied by 1.06,
        // at z = 0.5 by 0.88.
        const double r = std::sin(phi) * (1.0 - 0.12 * z);
        p.append({float(16.0 * r), float(22.5 * (z + 1.0))});
    }
    // In floating point the sine of pi is not exactly 0, so both ends are set to it.
    p.first().r = 0.0f;
    p.last().r = 0.0f;
    return revolve(p, 48);
}

// The housing of a cordless drill: motor barrel with the chuck in front, a slanted grip and the
// battery block under it.
Mesh handDrillShell()
{
    QVector<ProfilePoint> barrel{{0, 0}, {14, 0}, {17, 4}, {18, 20}, {17, 52}, {14, 58}, {0, 58}};
    Mesh m = revolve(barrel, 96);
    // Starts at height 58, where the barrel profile ends, so the two meet face to face.
    Mesh chuck = revolve({{0, 58}, {7, 58}, {7.5f, 66}, {5, 76}, {2, 78}, {0, 78}}, 64);
    m.append(chuck);
    // The barrel lies along X, its back at x = 0.
    m.transform([](const QVector3D& v) { return QVector3D(v.z(), v.y(), v.x() + 60.0f); });

    Mesh grip = revolve({{0, 0}, {11, 0}, {13, 8}, {12.5f, 30}, {11, 48}, {0, 50}}, 64,
                        [](int, float a) { return 1.0f - 0.22f * std::abs(std::sin(a)); }); // flatter across
    // Tilted about its foot before being moved, so the foot lands at (22, 0, 12) and the top leans
    // back towards x = 0, ending inside the barrel.
    grip.transform([](const QVector3D& v) { return rotated(v, -15.0f, {0, 1, 0}) + QVector3D(22, 0, 12); });
    m.append(grip);
    // Its top at 14 lies above the foot of the grip at 12, so the two parts overlap.
    m.append(box({0, -20, 0}, {52, 20, 14})); // the battery
    return m;
}

// A chess rook: turned body, and a crown of four merlons.
Mesh rook()
{
    Mesh m = revolve({{0, 0},
                      {15, 0},
                      {15, 3},
                      {13, 5},
                      {12.5f, 7},
                      {10, 9},
                      {8.5f, 14},
                      {8, 24},
                      {9, 30},
                      {11.5f, 32},
                      {11.5f, 34},
                      {10.5f, 35},
                      {10.5f, 40},
                      {0, 40}},
                     64);
    for (int k = 0; k < 4; ++k) {
        // Begins at 39, one below the top of the body at 40, so the merlon is sunk in and does not
        // merely touch it.
        Mesh merlon = box({7.0f, -3.5f, 39.0f}, {11.0f, 3.5f, 45.0f});
        merlon.transform([k](const QVector3D& v) { return rotated(v, 45.0f + 90.0f * k, {0, 0, 1}); });
        m.append(merlon);
    }
    return m;
}

// A molar: a rounded crown with four cusps on top, on two roots that spread a little downward.
Mesh tooth()
{
    QVector<ProfilePoint> crown{{0, 0}};
    const int n = 24;
    // Leaves out both ends, where the poles are added by hand at heights 0 and 16.
    for (int k = 1; k < n; ++k) {
        const double phi = M_PI * k / n;
        // A power below 1 fills out the shape: where the sine is 0.5 the radius is about 7.3
        // instead of 5.5.
        crown.append({float(11.0 * std::pow(std::sin(phi), 0.6)), float(8.0 - 8.0 * std::cos(phi))});
    }
    crown.append({0, 16});
    Mesh m = revolve(crown, 48, [](int, float a) { return 1.0f - 0.05f * (0.5f - 0.5f * std::cos(4.0f * a)); });
    m.transform([](const QVector3D& v) {
        // The chewing surface: the top rises into four cusps between the grooves.
        QVector3D w = v;
        // The change grows with the height above 12 and is 0 at 12 itself, so no step appears at
        // the limit.
        if (w.z() > 12.0f) {
            const float lobes = 0.5f + 0.5f * std::cos(4.0f * std::atan2(v.y(), v.x()) + float(M_PI) / 4.0f);
            const float rim = std::min(1.0f, std::hypot(v.x(), v.y()) / 8.0f);
            // Cusps rise towards the rim while the middle sinks: the top pole at 16 has rim 0 and
            // drops by 1.5 to 14.5.
            w.setZ(w.z() + 2.5f * lobes * rim * (w.z() - 12.0f) / 4.0f - 1.5f * (1.0f - rim) * (w.z() - 12.0f) / 4.0f);
        }
        // Puts the base of the crown at 18, below the tops of the roots at 24, so they overlap.
        return w + QVector3D(0, 0, 18);
    });
    for (int side : {-1, 1}) {
        Mesh root = revolve({{0, 0}, {1.8f, 2}, {3.2f, 8}, {4.2f, 16}, {4.5f, 24}, {0, 24}}, 24);
        root.transform([side](const QVector3D& v) {
            // The root turns about its top: that point is moved to the origin, tilted, and put
            // back at 24. For side 1 the tip swings outward by about 4.2, from x = 4.5 to about
            // 8.7.
            return rotated(v - QVector3D(0, 0, 24), -10.0f * side, {0, 1, 0}) + QVector3D(4.5f * side, 0, 24);
        });
        m.append(root);
    }
    return m;
}

} // namespace TevkExampleMeshes
