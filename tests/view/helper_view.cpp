/*
 * Builds a box as an unshared triangle list, 36 vertices with matching normals and indices, and
 * hands it over as the one mesh of a new instance.
 */
#include "helper_view.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QVector>

QSharedPointer<TevkModelInstance> drawableBox(const QVector3D& lo, const QVector3D& hi, const QVector3D& position)
{
    // Corners 0 to 3 go round the bottom and k + 4 lies above k; the face table relies on this
    // order, and on lo being below hi on each axis.
    const QVector3D c[8] = {{lo.x(), lo.y(), lo.z()}, {hi.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), lo.z()},
                            {lo.x(), hi.y(), lo.z()}, {lo.x(), lo.y(), hi.z()}, {hi.x(), lo.y(), hi.z()},
                            {hi.x(), hi.y(), hi.z()}, {lo.x(), hi.y(), hi.z()}};
    // Two triangles a face, counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto normals = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    for (const auto& f : faces) {
        // For the bottom, {0, 3, 2, 1}, this is +y cross (+x, +y), which gives (0, 0, -1).
        const QVector3D normal = QVector3D::crossProduct(c[f[1]] - c[f[0]], c[f[2]] - c[f[0]]).normalized();
        for (int k : {0, 1, 2, 0, 2, 3}) {
            // Taken before the append, so it names the vertex added next.
            indices->append(unsigned(vertices->size()));
            vertices->append(c[f[k]]);
            normals->append(normal);
        }
    }
    auto mesh = QSharedPointer<TevkModelData>::create();
    mesh->setVertexArray(vertices);
    mesh->setNormalArray(normals);
    mesh->setIndiceArray(indices);
    auto instance = QSharedPointer<TevkModelInstance>::create();
    instance->addChild(mesh);
    instance->setPosition(position);
    return instance;
}
