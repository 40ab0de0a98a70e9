#pragma once

#include "TevkVisits.h"

class TevkSupportData;
// Finds the mesh of a support part: after the part has accepted the visitor, getSupportData()
// answers the last support mesh met below it, or null.
class TevkCollectSupportDataVisitor : public TevkNodeVistor, public TevkVisits<TevkSupportData>
{
public:
    TevkCollectSupportDataVisitor();

    using TevkNodeVistor::apply;
    void apply(TevkSupportData& data) override;

    TevkSupportData* getSupportData() const { return m_data; }

private:
    TevkSupportData* m_data = nullptr; // not owned
};
