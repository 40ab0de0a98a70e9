#pragma once

#include "TevkVisits.h"

#include <QSharedPointer>
#include <QVector3D>

class TevkSupportData;
class TevkSupportHead;

// Gives a head new centres and radii and builds its new mesh (even for a hidden head); the
// caller then hands newSupportData() to the head's setData.
class TevkHeadChangedVistor : public TevkNodeVistor,
                              public TevkVisits<TevkSupportHead>,
                              public TevkVisits<TevkSupportData>
{
public:
    TevkHeadChangedVistor(QVector3D startCenter, QVector3D endCenter, float startRadius, float endRadius);
    ~TevkHeadChangedVistor() override;

    using TevkNodeVistor::apply;
    void apply(TevkSupportHead& head) override;
    void apply(TevkSupportData& data) override;
    void reset() override {}

    QSharedPointer<TevkSupportData> newSupportData() const { return m_newData; }
    TevkSupportHead* lastHead() const { return m_head; }

private:
    QVector3D m_startCenter;
    QVector3D m_endCenter;
    float m_startRadius;
    float m_endRadius;
    QSharedPointer<TevkSupportData> m_newData;
    TevkSupportHead* m_head = nullptr; // not owned
};
