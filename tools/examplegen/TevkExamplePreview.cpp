/*
 * Renders a mesh into a square picture by the painter's method, without a depth buffer. The
 * vertices are turned into view space once, their bounds give scale and centring, and the
 * triangles are then sorted by depth and painted over each other. Hidden sides are recognised by
 * their winding alone, so the mesh has to be wound outward.
 */
#include "TevkExamplePreview.h"

#include <QPainter>
#include <QPolygonF>
#include <QQuaternion>

#include <algorithm>
#include <cmath>
#include <limits>

QImage renderExamplePreview(const TevkExampleMeshes::Mesh& mesh, int size)
{
    // View: turned 35° about Z, then tilted 25° so that the top shows; x right, z up, y into the
    // picture after the turn.
    const QQuaternion view =
        QQuaternion::fromAxisAndAngle(1, 0, 0, 25.0f) * QQuaternion::fromAxisAndAngle(0, 0, 1, 35.0f);
    QVector<QVector3D> v(mesh.vertices.size());
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    for (int i = 0; i < v.size(); ++i) {
        v[i] = view.rotatedVector(mesh.vertices[i]);
        minX = std::min(minX, v[i].x());
        maxX = std::max(maxX, v[i].x());
        minZ = std::min(minZ, v[i].z());
        maxZ = std::max(maxZ, v[i].z());
    }
    // The larger extent takes 86 % of the picture: a view 50 wide and 100 high at size 240 gives
    // 206.4 / 100 = 2.064 pixels per unit.
    const float scale = 0.86f * size / std::max(maxX - minX, maxZ - minZ);
    auto toPixel = [&](const QVector3D& p) {
        // Picture rows count downward while z points up, hence the minus in the second coordinate.
        return QPointF(size / 2.0 + (p.x() - (minX + maxX) / 2) * scale,
                       size / 2.0 - (p.z() - (minZ + maxZ) / 2) * scale);
    };

    struct Face
    {
        float depth;
        int first;
    };
    QVector<Face> faces;
    for (int k = 0; k + 2 < mesh.indices.size(); k += 3) {
        // The sum is three times the mean depth; the factor does not change the order.
        const float depth = v[mesh.indices[k]].y() + v[mesh.indices[k + 1]].y() + v[mesh.indices[k + 2]].y();
        faces.append({depth, k});
    }
    // Far faces first, so that near ones cover them.
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });

    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QVector3D light = QVector3D(-0.4f, -1.0f, 0.6f).normalized();
    for (const Face& f : faces) {
        const QVector3D a = v[mesh.indices[f.first]], b = v[mesh.indices[f.first + 1]],
                        c = v[mesh.indices[f.first + 2]];
        const QVector3D n = QVector3D::crossProduct(b - a, c - a).normalized();
        if (n.y() > 0.0f)
            continue; // faces away from the viewer
        // The shade runs from 0.35 for unlit faces to 1, where the colour becomes 0.85, 0.95, 1.0,
        // so no channel leaves the range 0 to 1.
        const float shade = 0.35f + 0.65f * std::max(0.0f, QVector3D::dotProduct(n, light));
        const QColor colour = QColor::fromRgbF(0.25 + 0.6 * shade, 0.55 + 0.4 * shade, 0.85 + 0.15 * shade);
        painter.setPen(QPen(colour, 0.8)); // closes the hair-line gaps between neighbours
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF({toPixel(a), toPixel(b), toPixel(c)}));
    }
    painter.end();
    return image;
}
