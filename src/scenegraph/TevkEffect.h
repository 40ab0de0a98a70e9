#pragma once

#include "TevkGroup.h"
#include "TevkTechnique.h"

#include <QSharedPointer>
#include <QVector>

// A group whose children are drawn through a technique, chosen at the first traversal.
class TevkEffect : public TevkGroup
{
public:
    TevkEffect() = default;

    void traverse(TevkNodeVistor& visitor) override;
    // Fills the technique list; false when that is not possible yet.
    virtual bool defineTechniques() = 0;

    void inheritedTraverse(TevkNodeVistor& visitor) { TevkGroup::traverse(visitor); }

    void addTechnique(const QSharedPointer<TevkTechnique>& technique) { m_techniques.append(technique); }
    const QVector<QSharedPointer<TevkTechnique>>& getTechniques() const { return m_techniques; }
    int getSelectedTechnique() const { return m_selectedTechnique; }

protected:
    QVector<QSharedPointer<TevkTechnique>> m_techniques;
    bool m_techniquesDefined = false;
    int m_selectedTechnique = -1; // not chosen yet
};
