#include "TevkPanelHost.h"

namespace {
TevkPanelHost* s_host = nullptr;
}

TevkPanelHost::~TevkPanelHost()
{
    if (s_host == this)
        s_host = nullptr;
}

void TevkPanelHost::install(TevkPanelHost* host)
{
    s_host = host;
}

TevkPanelHost* TevkPanelHost::installed()
{
    return s_host;
}
