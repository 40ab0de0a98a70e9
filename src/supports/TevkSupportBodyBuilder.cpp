#include "TevkSupportBodyBuilder.h"

#include "TevkSupportData.h"
#include "TevkSupportTemplates.h"

#include <QDebug>

QSharedPointer<TevkSupportData> TevkSupportBodyBuilder::FormSupportData(TevkSupportParam::SupportShape shape)
{
    switch (shape) {
    case TevkSupportParam::Plus:
        return TevkSupportTemplates::get(TevkSupportTemplates::BodyPlus);
    case TevkSupportParam::Octagon:
        return TevkSupportTemplates::get(TevkSupportTemplates::BodyOctagon);
    }
    // A null mesh would leave the body invisible and out of the sliced layers.
    qWarning() << "support body of unknown shape" << int(shape) << "is built as Plus";
    return TevkSupportTemplates::get(TevkSupportTemplates::BodyPlus);
}
