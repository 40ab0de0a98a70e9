#pragma once

// Shared by the fuzz targets: quiet logging and the checks every successful read must pass.

#include "TevkRawMesh.h"
#include "TevkReadControl.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace FuzzCommon {

inline void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void silenceQt()
{
    // The readers log every rejected file; at fuzzing speed that is only noise.
    qInstallMessageHandler(dropMessage);
}

// Small enough that an input that multiplies its geometry (nested placements fanning out) fails
// within a millisecond or so instead of spending the fuzzer's time on building, copying and
// freeing megabytes: the limits are checked the same way whatever their size, and the readers'
// tests cover the real ones.
inline TevkReadControl control()
{
    TevkReadControl c;
    c.maxVertices = 1 << 16;
    c.maxIndices = 3 << 16;
    c.maxPlacements = 1 << 12;
    return c;
}

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// A read that succeeded must hand back whole triangles whose corners all name a vertex, and
// finite positions only.
inline void checkMesh(TevkReadControl::Status status, const TevkRawMesh& mesh)
{
    if (status != TevkReadControl::Status::Ok)
        return;
    if (mesh.indices.size() % 3 != 0)
        abort();
    for (unsigned int index : mesh.indices) {
        if (index >= unsigned(mesh.vertices.size()))
            abort();
    }
    for (const QVector3D& v : mesh.vertices) {
        if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
            abort();
    }
}

} // namespace FuzzCommon
