#pragma once

#include "TevkSupportBuilder.h"

// The ball template of touch points, whatever the shape.
class TevkSupportTouchPointBuilder : public TevkSupportBuilder
{
public:
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;
};
