#pragma once

#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QVector3D>
#include <QVector>

class QOpenGLShaderProgram;

// The rotation manipulator of the 3D view: a sphere with three rings around the scene axes.
class TevkTrackBall : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this

    TevkTrackBall();
    ~TevkTrackBall() override;

    void accept(TevkNodeVistor& visitor) override;

    TevkTrackBall* setNumSegments(unsigned int segments);
    TevkTrackBall* setRadius(float radius);
    float getRadius() const { return m_radius; }
    // Rebuilds all geometry from the radius.
    void build();

    void setGlobalVisible(bool visible) { m_globalVisible = visible; }
    void setVisible(bool visible) { m_visible = visible; }
    void setHasSelectedInstance(bool has) { m_hasSelectedInstance = has; }
    bool isShown() const { return m_globalVisible && m_visible && m_hasSelectedInstance; }

    // Draws the sphere and the Z, Y and X rings in black, blue, green and red through the
    // uniform "color", so that a pixel read back tells which ring lies under it.
    void drawForPicked(QOpenGLShaderProgram* program);

    const QVector<QVector3D>& getVertices() const { return m_vertices; }

private:
    unsigned int m_numSegments = 100; // stored only; the geometry always uses 100
    float m_radius = 30.0f;           // sphere radius, scene units
    QVector<QVector3D> m_vertices;
    QOpenGLBuffer m_vertexBuffer;
    // Ends of the vertex ranges, in array order.
    int m_sphereEnd = 0;
    int m_zRingEnd = 0;
    int m_yRingEnd = 0;
    int m_xRingEnd = 0;
    int m_zAxisEnd = 0;
    int m_yAxisEnd = 0;
    bool m_uploadNeeded = true;
    bool m_glInitialized = false;
    bool m_globalVisible = true; // the advanced setting that shows or hides the trackball
    bool m_visible = false;      // set by the operation modes
    bool m_hasSelectedInstance = false;
};
