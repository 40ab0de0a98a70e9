#pragma once

#include "TevkSupportParam.h"

#include <QSharedPointer>

class TevkSupportData;

// Makes the mesh of one kind of support part. Builders of template parts hand out the one shared
// mesh of their kind and ignore setSupportData; the head and base builders fill the mesh given.
// Held by shared pointers of the concrete class, so there is no virtual destructor.
class TevkSupportBuilder
{
public:
    virtual void setSupportData(QSharedPointer<TevkSupportData>) {}
    virtual QSharedPointer<TevkSupportData> FormSupportData(TevkSupportParam::SupportShape shape) = 0;

protected:
    ~TevkSupportBuilder() = default;
};
