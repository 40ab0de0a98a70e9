/*
 * Hands a shape request to the set builder, or returns null without one.
 */
#include "TevkDirector.h"

#include "TevkSupportBuilder.h"
#include "TevkSupportData.h"

QSharedPointer<TevkSupportData> TevkDirector::StartMakeSupport(TevkSupportParam::SupportShape shape)
{
    if (!m_builder)
        return {};
    return m_builder->FormSupportData(shape);
}
