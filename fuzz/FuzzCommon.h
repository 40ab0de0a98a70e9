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

// Small enough that a fuzz input that multiplies its geometry fails fast instead of running into
// the memory limit of the fuzzer.
inline TevkReadControl control()
{
    TevkReadControl c;
    c.maxVertices = 1 << 20;
    c.maxIndices = 3 << 20;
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
