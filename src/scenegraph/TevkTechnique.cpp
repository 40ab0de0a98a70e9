/*
 * Builds the passes on the first traversal of any kind, then walks the effect's children under
 * them.
 */
#include "TevkTechnique.h"

#include "TevkEffect.h"
#include "TevkRenderSceneVistor.h"

TevkTechnique::~TevkTechnique() = default;

void TevkTechnique::traverse(TevkNodeVistor& visitor, TevkEffect* effect)
{
    if (m_passes.isEmpty())
        definePasses();
    TevkRenderSceneVistor* renderer = visitor.asRenderVisitor();
    // Picking, collecting and updating walks see the children once, without pass state.
    if (!renderer) {
        effect->inheritedTraverse(visitor);
        return;
    }
    for (const QSharedPointer<TevkStateSet>& pass : qAsConst(m_passes)) {
        // Each push needs its pop before the next pass, otherwise one pass's state would leak into
        // the following one.
        renderer->pushStateSet(pass.data());
        effect->inheritedTraverse(visitor);
        renderer->popStateSet();
    }
}
