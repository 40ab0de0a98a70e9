/*
 * Prints the message for an empty key list, which keeps the QDebug include out of the template
 * header.
 */
#include "TemplateInterpolatorBase.h"

#include <QDebug>

void TemplateInterpolatorBase::reportEmptyContainer()
{
    qDebug() << "TemplateInterpolatorBase::getKeyIndexFromTime the container is empty!";
}
