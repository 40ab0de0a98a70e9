/*
 * Fetches the data for joints from the TevkSupportTemplates store; the shape argument is ignored.
 */
#include "TevkSupportJointBuilder.h"

#include "TevkSupportData.h"
#include "TevkSupportTemplates.h"

QSharedPointer<TevkSupportData> TevkSupportJointBuilder::FormSupportData(TevkSupportParam::SupportShape)
{
    return TevkSupportTemplates::get(TevkSupportTemplates::JointBall);
}
