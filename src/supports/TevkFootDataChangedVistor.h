#pragma once

#include "TevkSupportParam.h"
#include "TevkVisits.h"

#include <QSharedPointer>

class TevkSupportData;

// Fetches the foot mesh of a shape for the foot whose mesh node it reaches; a hidden foot is not
// descended into, so its new mesh stays empty.
class TevkFootDataChangedVistor : public TevkNodeVistor, public TevkVisits<TevkSupportData>
{
public:
    TevkFootDataChangedVistor();
    ~TevkFootDataChangedVistor() override;

    using TevkNodeVistor::apply;
    void apply(TevkSupportData& data) override;
    void reset() override {}

    void setShape(TevkSupportParam::SupportShape shape) { m_shape = shape; }
    QSharedPointer<TevkSupportData> newSupportData() const { return m_newData; }

private:
    TevkSupportParam::SupportShape m_shape = TevkSupportParam::Plus;
    QSharedPointer<TevkSupportData> m_newData;
};
