#pragma once

#include "TevkSupportBuilder.h"

// The body template of a shape; an unknown shape (from a project file, say) gets the plus prism.
class TevkSupportBodyBuilder : public TevkSupportBuilder
{
public:
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;
};
