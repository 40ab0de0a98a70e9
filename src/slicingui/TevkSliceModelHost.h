#pragma once

class QWidget;
class TevkProgressBar;
class TevkSupportManager;

// What the Slice panel asks of the workspace that owns it; the workspace lives in a library above
// this one and implements it.
class TevkSliceModelHost
{
public:
    virtual ~TevkSliceModelHost() = default;
    // A one-click print is under way: a finished slice asks the printer bar to print it.
    virtual bool isOnePrintMode() const = 0;
    // The status bar under the 3D view, where the finished job's figures go.
    virtual TevkProgressBar* progressBar() const = 0;
    // The widget the panel's message boxes stand over.
    virtual QWidget* sliceMessageParent() = 0;
    // Whose supports the slice viewer cuts with the models; may be null (no 3D supports then).
    virtual TevkSupportManager* sliceSupportManager() const = 0;
};
