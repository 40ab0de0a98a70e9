#pragma once

#include "TevkGroup.h"

#include <QVector4D>

// Cuts away everything of its children on one side of a plane, while they are rendered only.
class TevkClipGroup : public TevkGroup
{
public:
    TevkClipGroup();

    // (a, b, c, d) in the group's frame: points with a x + b y + c z + d >= 0 are kept.
    void setClipPlane(const QVector4D& plane) { m_clipPlane = plane; }
    QVector4D getClipPlane() const { return m_clipPlane; }

    void traverse(TevkNodeVistor& visitor) override;

private:
    QVector4D m_clipPlane;
    QSharedPointer<TevkStateSet> m_clipStateSet; // refilled at every render traversal
};
