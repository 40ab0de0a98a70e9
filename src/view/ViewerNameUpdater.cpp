/*
 * Passes a reported name to the view, and does nothing once the view is gone.
 */
#include "ViewerNameUpdater.h"

#include "TevkWorldView.h"

ViewerNameUpdater::ViewerNameUpdater(TevkWorldView* view) : m_view(view) {}

void ViewerNameUpdater::nameChanged(const QString& name)
{
    if (m_view)
        m_view->setViewerShowName(name);
}
