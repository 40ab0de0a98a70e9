#pragma once

#include "TevkGroup.h"

#include <QSharedPointer>
#include <QVector3D>
#include <QVector4D>
#include <QVector>

class TevkStateSet;

// The 3D view's container of every model instance and support. For the render traversal it
// draws its children once per height range of the layer editor (each pass clipped to its range
// and coloured), adds the white height line and greys the models in support editing; every other
// visitor sees a plain group.
class TevkSegmentsShowNode : public TevkGroup
{
public:
    // A height range. Planes (a, b, c, d) keep the points with a x + b y + c z + d >= 0, in the
    // node's own coordinates (scene mm, z up).
    struct Segment
    {
        QVector3D color; // components 0..1
        QVector4D topPlane;
        QVector4D bottomPlane;
        bool clipTop = false;    // apply topPlane as clip plane 0
        bool clipBottom = false; // apply bottomPlane as clip plane 1
    };

    TevkSegmentsShowNode();

    void traverse(TevkNodeVistor& visitor) override;

    // One override-coloured state set per segment; the clip planes are added by each traversal.
    void setSliceSegments(const QVector<Segment>& segments);
    const QVector<Segment>& getSliceSegments() const { return m_segments; }
    const QVector<QSharedPointer<TevkStateSet>>& getSegmentStateSets() const { return m_segmentStateSets; }

    // Flags; nothing is redrawn, the caller requests a repaint.
    void setSliceShowEnable(bool enable) { m_sliceShow = enable; }
    bool getSliceShowEnable() const { return m_sliceShow; }
    void setWhiteLineEnable(bool enable) { m_whiteLine = enable; }
    bool getWhiteLineEnable() const { return m_whiteLine; }
    void setSupportEditShowEnable(bool enable) { m_supportEditShow = enable; }
    bool getSupportEditShowEnable() const { return m_supportEditShow; }

    void setWhiteLineHeight(double height);
    double getWhiteLineHeight() const { return m_whiteLineHeight; }
    // Half-thickness of the band, mm.
    void setWhiteLineSize(double size);
    double getWhiteLineSize() const { return m_whiteLineSize; }
    void updateWhiteLineSegment();
    const Segment& getWhiteLineSegment() const { return m_whiteLineSegment; }

private:
    QVector<QSharedPointer<TevkStateSet>> m_segmentStateSets; // one per segment, same order
    QVector<Segment> m_segments;
    Segment m_whiteLineSegment;
    double m_whiteLineHeight = 500.0; // mm
    double m_whiteLineSize = 0.1;     // mm, half-thickness
    bool m_sliceShow = false;
    bool m_whiteLine = false;
    bool m_supportEditShow = false;
};
