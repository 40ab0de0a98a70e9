#pragma once

#include "TevkSupportBuilder.h"

// The ball template of joints, whatever the shape; a mesh of its own, apart from the touch points'.
class TevkSupportJointBuilder : public TevkSupportBuilder
{
public:
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;
};
