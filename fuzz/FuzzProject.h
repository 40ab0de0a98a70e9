#pragma once

// The project reader's checks, shared by its two fuzz targets.

#include "FuzzCommon.h"
#include "TevkSceneImporterCore.h"

#include <QBuffer>
#include <QSet>

#include <cmath>
#include <cstdlib>

namespace FuzzProject {

inline bool finite(const QVector3D& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// A read that succeeded hands back meshes of finite vertices whose triangles name their own
// vertices, finite placements within their bounds, height ranges within theirs and selections
// inside their lists, mirror flags of the three axis bits, and support records that are sound,
// whose downward links end, and of which no brace owns another record.
inline void readAndCheck(const QByteArray& bytes)
{
    TevkSceneImporterCore::Scene scene;
    QBuffer buffer;
    buffer.setData(bytes);
    const TevkReadControl control = FuzzCommon::control();
    TevkSceneImporterCore core(control, QStringLiteral("<fuzz>"));
    // As the other limits: small, so that an input of many supports fails fast.
    core.setMaxSupports(1 << 12);
    const auto status = core.read(&buffer, &scene);
    if (status != TevkReadControl::Status::Ok)
        return;
    if (scene.selectedSegment < -1 || scene.selectedSegment >= scene.segments.size())
        abort();
    for (const SliceSegment& s : scene.segments) {
        if (!(s.thickness >= TevkSceneImporterCore::kMinThickness) ||
            !(s.thickness <= TevkSceneImporterCore::kMaxThickness) || !std::isfinite(s.exposure) ||
            !std::isfinite(s.upRatio) || !std::isfinite(s.downRatio))
            abort();
    }
    for (const auto& model : scene.models) {
        if (!model.vertices || !model.indices || model.indices->size() % 3 != 0 || model.indices->isEmpty())
            abort();
        for (unsigned int index : *model.indices) {
            if (index >= unsigned(model.vertices->size()))
                abort();
        }
        for (const QVector3D& v : *model.vertices) {
            if (!finite(v))
                abort();
        }
        for (const auto& object : model.objects) {
            if (object.mirrorFlag < 0 || object.mirrorFlag > 7 || !finite(object.position) || !finite(object.scale) ||
                !std::isfinite(object.attitude.scalar()) || !finite(object.attitude.vector()))
                abort();
            for (int axis = 0; axis < 3; ++axis) {
                if (!(object.scale[axis] >= float(TevkSceneImporterCore::kMinScale)))
                    abort();
            }
            for (const auto& node : object.supports) {
                if (!finite(node->startPoint) || !finite(node->endPoint) || !std::isfinite(node->upRadius) ||
                    node->upRadius <= 0.0f || node->length <= 0.0f || node->type < 1 || node->type > 11 ||
                    node->basePoints.size() > TevkSceneImporterCore::kMaxBasePoints)
                    abort();
                if (node->type == TevkSupportTreeData::Connection &&
                    (!node->previous.isEmpty() || !node->connections.isEmpty()))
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
