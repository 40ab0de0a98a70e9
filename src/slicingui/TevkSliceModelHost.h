#pragma once

// What the Slice panel asks of the workspace that owns it; the workspace lives in a library above
// this one and implements it.
class TevkSliceModelHost
{
public:
    virtual ~TevkSliceModelHost() = default;
    // A one-click print is under way: a finished slice asks the printer bar to print it.
    virtual bool isOnePrintMode() const = 0;
};
