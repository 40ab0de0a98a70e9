#pragma once

#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QString>
#include <QVector3D>
#include <QVector>

// The half sphere that marks the surface point under the cursor in support editing: green where
// a support can be attached, red where the surface faces up. Unit frame as the arrow's.
class TevkHemispheroidIndicator : public TevkDrawable, protected QOpenGLFunctions
{
public:
    static constexpr const char* ResourcePath = ":/Resources/SUPPORT_EDIT_HEMISPHEROID.stl";

    // Reads the half sphere from a binary STL; a missing or short file leaves the arrow shape,
    // after whatever whole triangles it held.
    explicit TevkHemispheroidIndicator(const QString& path = QString::fromLatin1(ResourcePath));
    ~TevkHemispheroidIndicator() override;

    void draw(TevkRenderInfo& renderInfo) override;

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    bool isBufferCreated() const { return m_vertexBuffer.isCreated(); }
    const QVector<QVector3D>& getVertices() const { return m_vertices; }

private:
    void load(const QString& path);

    QVector<QVector3D> m_vertices; // three per triangle
    QOpenGLBuffer m_vertexBuffer;
    bool m_dirty = true;
    bool m_visible = false;
};
