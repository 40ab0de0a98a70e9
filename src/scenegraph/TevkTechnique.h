#pragma once

#include <QSharedPointer>
#include <QVector>

class TevkEffect;
class TevkNodeVistor;
class TevkStateSet;

// A list of passes; the render traversal draws the effect's children once under each pass.
class TevkTechnique
{
public:
    TevkTechnique() = default;
    virtual ~TevkTechnique();

    virtual bool validate() = 0;
    virtual void definePasses() = 0;

    void traverse(TevkNodeVistor& visitor, TevkEffect* effect);
    void addPass(const QSharedPointer<TevkStateSet>& pass) { m_passes.append(pass); }
    const QVector<QSharedPointer<TevkStateSet>>& getPasses() const { return m_passes; }

private:
    QVector<QSharedPointer<TevkStateSet>> m_passes;
};
