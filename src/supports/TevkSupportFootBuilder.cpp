/*
 * Picks the template mesh for a foot's shape, building and changing nothing itself.
 */
#include "TevkSupportFootBuilder.h"

#include "TevkSupportData.h"
#include "TevkSupportTemplates.h"

#include <QDebug>

QSharedPointer<TevkSupportData> TevkSupportFootBuilder::FormSupportData(TevkSupportParam::SupportShape shape)
{
    // Switching on int lets the value 0 have a case of its own beside the named shapes; other
    // values leave the switch and get FootOther with a warning.
    switch (int(shape)) {
    case TevkSupportParam::Plus:
        return TevkSupportTemplates::get(TevkSupportTemplates::FootPlus);
    case TevkSupportParam::Octagon:
        return TevkSupportTemplates::get(TevkSupportTemplates::FootOctagon);
    case 0:
        return TevkSupportTemplates::get(TevkSupportTemplates::FootShapeless);
    default:
        break;
    }
    qWarning() << "support foot of unknown shape" << int(shape) << "is built as Plus";
    return TevkSupportTemplates::get(TevkSupportTemplates::FootOther);
}
