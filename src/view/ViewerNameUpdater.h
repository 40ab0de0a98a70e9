#pragma once

#include "TevkModelInstanceManager.h"

#include <QPointer>

class TevkWorldView;

// Shows the name the instance manager reports (the model in focus) in the 3D view.
class ViewerNameUpdater : public TevkModelInstanceManager::NameChangedListener
{
public:
    explicit ViewerNameUpdater(TevkWorldView* view);

    void nameChanged(const QString& name) override;

private:
    QPointer<TevkWorldView> m_view; // not owned; null, or gone before the manager stops calling
};
