/*
 * Answers a request for a touch point mesh with the shared ball template, ignoring the shape.
 */
#include "TevkSupportTouchPointBuilder.h"

#include "TevkSupportData.h"
#include "TevkSupportTemplates.h"

QSharedPointer<TevkSupportData> TevkSupportTouchPointBuilder::FormSupportData(TevkSupportParam::SupportShape)
{
    return TevkSupportTemplates::get(TevkSupportTemplates::TouchBall);
}
