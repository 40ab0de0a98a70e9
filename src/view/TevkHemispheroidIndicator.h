#pragma once

#include "TevkTriangleIndicator.h"

#include <QString>
#include <QVector3D>
#include <QVector>

// The half sphere that marks the surface point under the cursor in support editing: green where
// a support can be attached, red where the surface faces up. Unit frame as the arrow's.
class TevkHemispheroidIndicator : public TevkTriangleIndicator
{
public:
    static constexpr const char* ResourcePath = ":/Resources/SUPPORT_EDIT_HEMISPHEROID.stl";

    // Reads the half sphere from a binary STL; a missing or short file leaves the arrow shape,
    // after whatever whole triangles it held.
    explicit TevkHemispheroidIndicator(const QString& path = QString::fromLatin1(ResourcePath));

private:
    static QVector<QVector3D> load(const QString& path);
};
