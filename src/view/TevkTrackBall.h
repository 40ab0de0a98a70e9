#pragma once

#include "TevkCylinderAxis.h"
#include "TevkDrawable.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QSharedPointer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>

class QOpenGLShaderProgram;
class TevkStateSet;

// The rotation manipulator of the 3D view: a see-through sphere with three rings around the scene
// axes, each with a grey rim drawn as a stencil silhouette. While a ring is dragged only that
// ring, its rim and a dotted line along its axis are drawn.
class TevkTrackBall : public TevkDrawable, protected QOpenGLFunctions
{
public:
    using VisitBase = TevkDrawable; // visitors without an apply for this class see it as this
    using CylinderAxis = TevkCylinderAxis::CylinderAxis;

    // The vertex ranges of the geometry, in array order.
    enum Range
    {
        SphereRange = 0,
        ZRingRange,
        YRingRange,
        XRingRange,
        ZAxisLineRange,
        YAxisLineRange,
        XAxisLineRange
    };
    // Which state set a drawn range wears.
    enum Look
    {
        SphereLook = 0,
        SphereOutlineLook,
        XAxisLook,
        YAxisLook,
        ZAxisLook,
        TorusOutlineLook,
        DotLineLook
    };
    struct DrawStep
    {
        Range range;
        Look look;
        bool operator==(const DrawStep& other) const { return range == other.range && look == other.look; }
    };

    TevkTrackBall();
    ~TevkTrackBall() override;

    void accept(TevkNodeVistor& visitor) override;

    TevkTrackBall* setNumSegments(unsigned int segments);
    TevkTrackBall* setRadius(float radius);
    float getRadius() const { return m_radius; }
    unsigned int getNumSegments() const { return m_numSegments; }
    // Rebuilds all geometry from the radius.
    void build();

    // The hovered ring turns light grey, the others white; AxisNone (or any other value) makes
    // all three white.
    void setAxisHovered(CylinderAxis axis);
    void setAxisPushed(CylinderAxis axis) { m_pushedAxis = axis; }
    CylinderAxis getAxisPushed() const { return m_pushedAxis; }

    void setGlobalVisible(bool visible) { m_globalVisible = visible; }
    void setVisible(bool visible) { m_visible = visible; }
    void setHasSelectedInstance(bool has) { m_hasSelectedInstance = has; }
    bool getGlobalVisible() const { return m_globalVisible; }
    bool getVisible() const { return m_visible; }
    bool getHasSelectedInstance() const { return m_hasSelectedInstance; }
    bool isShown() const { return m_globalVisible && m_visible && m_hasSelectedInstance; }

    // The ranges the normal drawing draws, in order, for the pushed axis.
    QVector<DrawStep> drawSteps() const;

    void draw(TevkRenderInfo& renderInfo) override;
    // Draws the sphere and the Z, Y and X rings in black, blue, green and red through the
    // uniform "color", so that a pixel read back tells which ring lies under it.
    void drawForPicked(QOpenGLShaderProgram* program);

    const QVector<QVector3D>& getVertices() const { return m_vertices; }
    // First vertex and vertex count of a range (empty before the first build).
    int rangeFirst(Range range) const;
    int rangeCount(Range range) const;
    QSharedPointer<TevkStateSet> getStateSet(Look look) const;
    // The "color" uniform of a look's state set.
    QVector4D getLookColor(Look look) const;

private:
    void initXAxisStateSet();
    void initYAxisStateSet();
    void initZAxisStateSet();
    void initDotLineStateSet();
    void initSphereStateSet();
    void initSphereOutlineStateSet();
    void initTorusOutlineStateSet();
    void initAxisStateSet(TevkStateSet& set);
    void setLookColor(Look look, const QVector4D& color);
    // Uploads the vertices when they changed and binds the buffer; false without vertices.
    bool bindVertices();
    int rangeEnd(Range range) const;

    unsigned int m_numSegments = 100; // stored only; the geometry always uses 100
    float m_radius = 30.0f;           // sphere radius, scene units
    QVector<QVector3D> m_vertices;
    QOpenGLBuffer m_vertexBuffer;
    // Ends of the vertex ranges, in array order (the X axis line runs to the end).
    int m_sphereEnd = 0;
    int m_zRingEnd = 0;
    int m_yRingEnd = 0;
    int m_xRingEnd = 0;
    int m_zAxisEnd = 0;
    int m_yAxisEnd = 0;
    QSharedPointer<TevkStateSet> m_xAxisStateSet;
    QSharedPointer<TevkStateSet> m_yAxisStateSet;
    QSharedPointer<TevkStateSet> m_zAxisStateSet;
    QSharedPointer<TevkStateSet> m_dotLineStateSet;
    QSharedPointer<TevkStateSet> m_sphereStateSet;
    QSharedPointer<TevkStateSet> m_sphereOutlineStateSet;
    QSharedPointer<TevkStateSet> m_torusOutlineStateSet;
    bool m_uploadNeeded = true;
    bool m_glInitialized = false;
    bool m_globalVisible = true; // the advanced setting that shows or hides the trackball
    bool m_visible = false;      // set by the operation modes
    bool m_hasSelectedInstance = false;
    CylinderAxis m_pushedAxis = TevkCylinderAxis::AxisNone;
};
