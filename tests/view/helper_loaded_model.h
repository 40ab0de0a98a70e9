#pragma once

// Models for the view tests that drive the real input: pickable instances of the support tests'
// meshes, finished as the loader finishes them. Inline, because only the tests that link the
// support tests' helper can use it.
#include "helper_supports.h"

#include "TevkModelData.h"
#include "TevkModelInstance.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector>

// A model as the loader leaves it: every triangle corner its own vertex with the face's normal,
// face colours for the ray casts.
inline QSharedPointer<TevkModelInstance> loadedModel(const TestMesh& shared, const QVector3D& at = QVector3D(),
                                                     int mirror = 0)
{
    TestMesh corners;
    QVector<QVector3D> normals;
    for (int i = 0; i + 2 < shared.second.size(); i += 3) {
        const QVector3D a = shared.first[int(shared.second[i])], b = shared.first[int(shared.second[i + 1])],
                        c = shared.first[int(shared.second[i + 2])];
        const QVector3D normal = QVector3D::crossProduct(b - a, c - a).normalized();
        for (const QVector3D& v : {a, b, c}) {
            corners.second.append(unsigned(corners.first.size()));
            corners.first.append(v);
            normals.append(normal);
        }
    }
    QSharedPointer<TevkModelInstance> instance = pickableInstance(corners, at, mirror);
    instance->getChild(0).dynamicCast<TevkModelData>()->setNormalArray(
        QSharedPointer<QVector<QVector3D>>::create(normals));
    return instance;
}
