#include "ViewerNameUpdater.h"

#include "TevkWorldView.h"

void ViewerNameUpdater::nameChanged(const QString& name)
{
    if (m_view)
        m_view->setViewerShowName(name);
}
