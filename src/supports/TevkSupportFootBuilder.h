#pragma once

#include "TevkSupportBuilder.h"

// The foot template of a shape; shape 0 gives the body's plus prism, an unknown shape the plus foot.
class TevkSupportFootBuilder : public TevkSupportBuilder
{
public:
    QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) override;
};
