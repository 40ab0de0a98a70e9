#pragma once

// A firmware download and transfer a panel started, as the panel sees it (the update object of
// the printer settings above this library). The panel owns it; stopTransfer() ends its transfer
// thread before the panel deletes it.
class TevkPanelUpdateObject
{
public:
    virtual ~TevkPanelUpdateObject() = default;
    virtual void stopTransfer() = 0;
};
