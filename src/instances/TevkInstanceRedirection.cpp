#include "TevkInstanceRedirection.h"

#include "TevkModelData.h"

#include <QTime>
#include <QVector3D>

#include <cstdint>
#include <map>
#include <random>

namespace {
// Directions within 1e-5 per component are one; compared Z first, then Y, then X.
struct TolerantLess
{
    bool operator()(const QVector3D& a, const QVector3D& b) const
    {
        const float e = 1e-5f;
        if (a.z() < b.z() - e)
            return true;
        if (a.z() > b.z() + e)
            return false;
        if (a.y() < b.y() - e)
            return true;
        if (a.y() > b.y() + e)
            return false;
        return a.x() < b.x() - e;
    }
};

QVector3D triangleNormal(const TevkModelData& mesh, int t)
{
    const QVector<QVector3D>* vertices = mesh.getVertexArray();
    const QVector<unsigned int>* indices = mesh.getIndexArray();
    if (!vertices)
        return QVector3D();
    unsigned int corner[3] = {unsigned(3 * t), unsigned(3 * t + 1), unsigned(3 * t + 2)};
    if (indices && indices->size() >= 3 * t + 3) {
        for (int k = 0; k < 3; ++k)
            corner[k] = indices->at(3 * t + k);
    }
    for (unsigned int c : corner) {
        if (c >= unsigned(vertices->size()))
            return QVector3D();
    }
    return QVector3D::normal(vertices->at(int(corner[0])), vertices->at(int(corner[1])), vertices->at(int(corner[2])));
}
} // namespace

QQuaternion TevkInstanceRedirection::calculateBottomPlane(const TevkModelData& mesh, const QMatrix4x4& localToWorld)
{
    const QVector<QVector3D>* normals = mesh.getNormalArray();
    const QVector<QVector3D>* vertices = mesh.getVertexArray();
    const QVector<unsigned int>* indices = mesh.getIndexArray();
    int triangles = 0;
    if (indices && !indices->isEmpty())
        triangles = indices->size() / 3;
    else if (vertices)
        triangles = vertices->size() / 3;
    // The loaders keep one normal per triangle corner; a mesh without them gets its face normals.
    const bool useNormals = normals && normals->size() >= 3 * triangles;
    if (useNormals && triangles == 0)
        triangles = normals->size() / 3;

    std::map<QVector3D, int, TolerantLess> counts;
    for (int t = 0; t < triangles; ++t) {
        const QVector3D n = useNormals ? normals->at(3 * t) : triangleNormal(mesh, t);
        if (n.isNull())
            continue;
        ++counts[n];
    }
    if (counts.empty())
        return QQuaternion();
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        if (it->second > best->second)
            best = it;
    }
    const QMatrix3x3 normalMatrix = localToWorld.normalMatrix();
    const QVector3D& n = best->first;
    const QVector3D world(normalMatrix(0, 0) * n.x() + normalMatrix(0, 1) * n.y() + normalMatrix(0, 2) * n.z(),
                          normalMatrix(1, 0) * n.x() + normalMatrix(1, 1) * n.y() + normalMatrix(1, 2) * n.z(),
                          normalMatrix(2, 0) * n.x() + normalMatrix(2, 1) * n.y() + normalMatrix(2, 2) * n.z());
    return QQuaternion::rotationTo(world, QVector3D(0.0f, 0.0f, -1.0f));
}

QQuaternion TevkInstanceRedirection::redirectedTurn()
{
    // Seeded anew by the time of day: models turned within the same second share the angle.
    const int seconds = QTime(0, 0).secsTo(QTime::currentTime());
    std::minstd_rand generator(std::uint_fast32_t(seconds) + 1u); // a generator of its own: workers share no state
    generator.discard(2); // the small X and Y tilts drawn before the turn stay out of the attitude
    const int angle = int(generator() % 30u) + 10;
    return QQuaternion::fromAxisAndAngle(QVector3D(0.0f, 0.0f, 1.0f), float(angle));
}
