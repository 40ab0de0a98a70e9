#pragma once

// The project reader's checks, shared by its two fuzz targets.

#include "FuzzCommon.h"
#include "TevkSceneImporterCore.h"

#include <QSet>

#include <cmath>
#include <cstdlib>

namespace FuzzProject {

inline bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// A read that succeeded hands back meshes whose triangles name their own vertices, selections
// inside their lists, mirror flags of the three axis bits, and support records that are sound and
// whose downward links end.
inline void readAndCheck(const QByteArray& bytes)
{
    TevkSceneImporterCore::Scene scene;
    const auto status = TevkSceneImporterCore::readBuffer(bytes, FuzzCommon::control(), &scene);
    if (status != TevkReadControl::Status::Ok)
        return;
    if (scene.selectedSegment < -1 || scene.selectedSegment >= scene.segments.size())
        abort();
    for (const auto& model : scene.models) {
        if (!model.vertices || !model.indices || model.indices->size() % 3 != 0)
            abort();
        for (unsigned int index : *model.indices) {
            if (index >= unsigned(model.vertices->size()))
                abort();
        }
        for (const auto& object : model.objects) {
            if (object.mirrorFlag < 0 || object.mirrorFlag > 7)
                abort();
            for (const auto& node : object.supports) {
                if (!finite(node->startPoint) || !finite(node->endPoint) || !std::isfinite(node->upRadius) ||
                    node->upRadius <= 0.0f || node->length <= 0.0f || node->type < 1 || node->type > 11 ||
                    node->basePoints.size() > TevkSceneImporterCore::kMaxBasePoints)
                    abort();
                QSet<TevkSupportTreeData*> seen;
                for (auto n = node; n; n = n->getNext()) {
                    if (seen.contains(n.data()))
                        abort();
                    seen.insert(n.data());
                }
            }
        }
    }
}

} // namespace FuzzProject
