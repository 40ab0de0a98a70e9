/*
 * Repeats the drawing of the children under different state sets: once for the white band, once
 * per height range and once in grey, depending on the flags. The setters prepare colours and
 * planes in the node's coordinates; traverse() converts the planes to eye space for the current
 * camera and pushes a state set around each pass. Other visitors, and a render with all flags off,
 * get one plain traversal.
 */
#include "TevkSegmentsShowNode.h"

#include "ClipPlane.h"
#include "PolygonOffset.h"
#include "TevkColorSetting.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"
#include "Uniform.h"

namespace {
constexpr unsigned int kClipPlane0 = 0x3000;        // GL_CLIP_PLANE0
constexpr unsigned int kClipPlane1 = 0x3001;        // GL_CLIP_PLANE1
constexpr unsigned int kPolygonOffsetFill = 0x8037; // GL_POLYGON_OFFSET_FILL

void addOverrideColour(TevkStateSet& stateSet, const QVector3D& colour)
{
    stateSet.addUniform(QSharedPointer<Uniform>::create("material.ambient", colour), TevkStateSet::OVERRIDE);
    stateSet.addUniform(QSharedPointer<Uniform>::create("material.diffuse", colour), TevkStateSet::OVERRIDE);
}

QVector3D colourOf(const QColor& colour)
{
    return QVector3D(float(colour.redF()), float(colour.greenF()), float(colour.blueF()));
}
} // namespace

TevkSegmentsShowNode::TevkSegmentsShowNode()
{
    // The band's planes are derived from height and half-thickness, so they are computed here for
    // the defaults and again by both setters.
    updateWhiteLineSegment();
}

void TevkSegmentsShowNode::setSliceSegments(const QVector<Segment>& segments)
{
    // Fresh state sets also drop the clip planes that earlier traversals put into the old ones;
    // traverse() only adds planes and never switches one off.
    m_segmentStateSets.clear();
    for (const Segment& segment : segments) {
        auto stateSet = QSharedPointer<TevkStateSet>::create();
        addOverrideColour(*stateSet, segment.color);
        m_segmentStateSets.append(stateSet);
    }
    m_segments = segments;
}

void TevkSegmentsShowNode::setWhiteLineHeight(double height)
{
    m_whiteLineHeight = height;
    updateWhiteLineSegment();
}

void TevkSegmentsShowNode::setWhiteLineSize(double size)
{
    m_whiteLineSize = size;
    updateWhiteLineSegment();
}

void TevkSegmentsShowNode::updateWhiteLineSegment()
{
    m_whiteLineSegment.color = QVector3D(1.0f, 1.0f, 1.0f);
    // For height 10 and size 0.1 the top plane keeps -z + 10.1 >= 0 and the bottom plane z - 9.9
    // >= 0, a band from 9.9 to 10.1.
    m_whiteLineSegment.topPlane = QVector4D(0.0f, 0.0f, -1.0f, float(m_whiteLineHeight + m_whiteLineSize));
    m_whiteLineSegment.bottomPlane = QVector4D(0.0f, 0.0f, 1.0f, float(m_whiteLineSize - m_whiteLineHeight));
    m_whiteLineSegment.clipTop = false;
    m_whiteLineSegment.clipBottom = false;
}

void TevkSegmentsShowNode::traverse(TevkNodeVistor& visitor)
{
    TevkRenderSceneVistor* render = visitor.asRenderVisitor();
    // Once a flag is on there is no plain pass, so with the white line alone only the band is
    // drawn.
    if (!render || !(m_sliceShow || m_whiteLine || m_supportEditShow)) {
        TevkGroup::traverse(visitor);
        return;
    }

    // Planes go to OpenGL in eye coordinates, where the lit program clips.
    const QMatrix4x4 toEye = render->getModelViewMatrix().inverted().transposed();

    render->setWhiteLine(m_whiteLine);
    if (m_whiteLine) {
        TevkStateSet band;
        band.setAttribute(QSharedPointer<ClipPlane>::create(0u, toEye * m_whiteLineSegment.topPlane));
        band.setMode(kClipPlane0, TevkStateSet::ON);
        band.setAttribute(QSharedPointer<ClipPlane>::create(1u, toEye * m_whiteLineSegment.bottomPlane));
        band.setMode(kClipPlane1, TevkStateSet::ON);
        // The negative offset pulls the band slightly towards the viewer, so it wins the depth
        // test against the same surfaces drawn by the other passes.
        band.setAttribute(QSharedPointer<PolygonOffset>::create(-1.0f, -1.0f));
        band.setMode(kPolygonOffsetFill, TevkStateSet::ON);
        addOverrideColour(band, m_whiteLineSegment.color);
        // The band's state set lives on the stack, so it has to be popped before this block ends.
        render->pushStateSet(&band);
        TevkGroup::traverse(visitor);
        render->popStateSet();
    }
    render->setWhiteLine(false);

    if (m_sliceShow) {
        const int count = qMin(m_segmentStateSets.size(), m_segments.size());
        for (int i = 0; i < count; ++i) {
            TevkStateSet* stateSet = m_segmentStateSets.at(i).data();
            const Segment& segment = m_segments.at(i);
            // Planes are set again in each traversal because the eye-space values change with the
            // camera. A range with clipTop off stays open upwards.
            if (segment.clipTop) {
                stateSet->setAttribute(QSharedPointer<ClipPlane>::create(0u, toEye * segment.topPlane));
                stateSet->setMode(kClipPlane0, TevkStateSet::ON);
            }
            if (segment.clipBottom) {
                stateSet->setAttribute(QSharedPointer<ClipPlane>::create(1u, toEye * segment.bottomPlane));
                stateSet->setMode(kClipPlane1, TevkStateSet::ON);
            }
            render->pushStateSet(stateSet);
            TevkGroup::traverse(visitor);
            render->popStateSet();
        }
    }

    if (m_supportEditShow) {
        // This pass sets no clip planes of its own, so the models are drawn at full height.
        TevkStateSet grey;
        addOverrideColour(grey, colourOf(TevkColorSetting::EDIT_SUPPORT_MODE_COLOR));
        render->pushStateSet(&grey);
        TevkGroup::traverse(visitor);
        render->popStateSet();
    }
}
