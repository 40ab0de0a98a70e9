/*
 * Builds the frustum as loose triangles, each with three vertices of its own, and leaves welding
 * and all derived arrays to finishMesh. The mesh is filled in place and kept by the builder, so
 * another call without a new setSupportData refills the same object.
 */
#include "TevkSupportHeadBuilder.h"

#include "TevkSupportData.h"

#include <cmath>

QSharedPointer<TevkSupportData> TevkSupportHeadBuilder::FormSupportData(TevkSupportParam::SupportShape)
{
    if (!supportData)
        supportData = QSharedPointer<TevkSupportData>::create();
    const float length = upCenter.distanceToPoint(downCenter);
    const float half = length / 2.0f;
    const float step = 0.62831855f; // 36 degrees
    QVector3D top[10];
    QVector3D bottom[10];
    for (int k = 0; k < 10; ++k) {
        const float angle = float(k) * step;
        top[k] = QVector3D(upRadius * std::cos(angle), upRadius * std::sin(angle), half);
        bottom[k] = QVector3D(downRadius * std::cos(angle), downRadius * std::sin(angle), -half);
    }
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    // 10 top, 10 bottom and 20 side triangles make 40, with 3 vertices each.
    vertices->reserve(120);
    auto triangle = [&](const QVector3D& a, const QVector3D& b, const QVector3D& c) {
        for (const QVector3D& p : {a, b, c}) {
            indices->append(unsigned(vertices->size()));
            vertices->append(p);
        }
    };
    for (int k = 0; k < 10; ++k)
        triangle(QVector3D(0, 0, half), top[k], top[(k + 1) % 10]);
    // The rim corners are swapped against the top cap so that this cap faces down; all triangles
    // run counter-clockwise seen from outside.
    for (int k = 0; k < 10; ++k)
        triangle(QVector3D(0, 0, -half), bottom[(k + 1) % 10], bottom[k]);
    for (int k = 0; k < 10; ++k) {
        // Wraps round, so the last side, k = 9, closes against corner 0.
        const int n = (k + 1) % 10;
        triangle(bottom[k], bottom[n], top[k]);
        triangle(bottom[n], top[n], top[k]);
    }
    supportData->setVertexArray(vertices);
    supportData->setIndiceArray(indices);
    TevkSupportData::finishMesh(supportData.data());
    return supportData;
}
