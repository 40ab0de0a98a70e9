#pragma once

#include "TevkModelInstanceManager.h"

class TevkWorldView;

// Shows the name the instance manager reports (the model in focus) in the 3D view.
class ViewerNameUpdater : public TevkModelInstanceManager::NameChangedListener
{
public:
    explicit ViewerNameUpdater(TevkWorldView* view) : m_view(view) {}

    void nameChanged(const QString& name) override;

private:
    TevkWorldView* m_view; // not owned, may be null
};
