/*
 * Renders a group's children with a clip plane state pushed around their traversal; other visitors
 * walk the children without it.
 */
#include "TevkClipGroup.h"

#include "ClipPlane.h"
#include "TevkRenderSceneVistor.h"
#include "TevkStateSet.h"

TevkClipGroup::TevkClipGroup() : m_clipStateSet(QSharedPointer<TevkStateSet>::create()) {}

void TevkClipGroup::traverse(TevkNodeVistor& visitor)
{
    TevkRenderSceneVistor* renderer = visitor.asRenderVisitor();
    if (!renderer) {
        TevkGroup::traverse(visitor);
        return;
    }
    // The shaders compare the plane with the eye-space clip vertex, so it goes to eye space.
    const QMatrix4x4 modelView = renderer->getModelViewMatrix();
    // Planes transform by the inverse transpose: under a translation of -5 in z, (0, 0, 1, 0)
    // becomes (0, 0, 1, 5).
    const QVector4D eyePlane = modelView.inverted().transposed() * m_clipPlane;
    m_clipStateSet->setMode(GL_CLIP_PLANE0, TevkStateSet::ON);
    m_clipStateSet->setAttribute(QSharedPointer<ClipPlane>::create(0u, eyePlane), TevkStateSet::OFF);
    // Must stay paired with the pop below, or the plane would also clip nodes drawn after this
    // group.
    renderer->pushStateSet(m_clipStateSet.data());
    TevkGroup::traverse(visitor);
    renderer->popStateSet();
}
