#pragma once

#include "TevkUIDelegate.h"

class TevkLayout;

// Hands the managers' notices that concern the whole page to the workspace: the plate got its
// first model or lost its last one, and support generation has ended.
class TevkLayoutUIDelegate : public TevkUIDelegate
{
public:
    explicit TevkLayoutUIDelegate(TevkLayout* layout) : m_layout(layout) {}

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onFinishGenerateSupport() override;

private:
    TevkLayout* m_layout = nullptr; // not owned; outlives the delegate's registrations
};
