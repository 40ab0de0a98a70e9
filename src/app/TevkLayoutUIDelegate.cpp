/*
 * Passes three notices straight on to the workspace by direct calls, on the caller's own thread.
 */
#include "TevkLayoutUIDelegate.h"

#include "TevkLayout.h"

void TevkLayoutUIDelegate::onHaveModel()
{
    m_layout->onHaveModel();
}

void TevkLayoutUIDelegate::onNotHaveModel()
{
    m_layout->onNotHaveModel();
}

void TevkLayoutUIDelegate::onFinishGenerateSupport()
{
    m_layout->onFinishGenerateSupport();
}
