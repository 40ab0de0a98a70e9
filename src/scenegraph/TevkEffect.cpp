/*
 * Passes a traversal on to one technique, which is chosen once and then kept. Until
 * defineTechniques() succeeds, a traversal ends without reaching the children.
 */
#include "TevkEffect.h"

#include <QDebug>

void TevkEffect::traverse(TevkNodeVistor& visitor)
{
    if (!m_techniquesDefined) {
        // Drops whatever a failed earlier attempt appended, so a retry adds no duplicates.
        m_techniques.clear();
        m_techniquesDefined = defineTechniques();
        if (!m_techniquesDefined) {
            qDebug() << "could not define techniques for effect!";
            return;
        }
    }
    if (m_selectedTechnique < 0) {
        // Index 0 remains the choice when no technique validates.
        m_selectedTechnique = 0;
        for (int i = 0; i < m_techniques.size(); ++i) {
            if (m_techniques[i] && m_techniques[i]->validate()) {
                m_selectedTechnique = i;
                break;
            }
        }
    }
    // value() yields null for an empty list, which leads to the plain group traversal.
    const QSharedPointer<TevkTechnique> technique = m_techniques.value(m_selectedTechnique);
    if (technique)
        technique->traverse(visitor, this);
    else
        TevkGroup::traverse(visitor);
}
