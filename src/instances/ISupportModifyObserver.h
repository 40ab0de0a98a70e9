#pragma once

#include <QString>
#include <QtPlugin>

// The support panels' requests. The instance manager answers the model height and the two
// removals, the support manager the rest; each overrides only its own.
class ISupportModifyObserver
{
public:
    virtual void startEditSupport() {}
    virtual void applyEditSupport() {}
    virtual void endEditSupport() {}
    virtual void changeEditMode(QString) {}
    virtual void updateModelHeight(const float&) {}
    virtual void beginEditTouchPointSize() {}
    virtual void editTouchPointSizeChanging(float) {}
    virtual void endEditTouchPointSize() {}
    virtual void beginEditSupportHeadLength() {}
    virtual void editSupportHeadLengthChanging(float) {}
    virtual void endEditSupportHeadLength() {}
    virtual void beginEditSupportBodyRadius() {}
    virtual void editSupportBodyRadiusChanging(float) {}
    virtual void endEditSupportBodyRadius() {}
    virtual void editSupportTouchAndHeadRate(float, float) {}
    virtual void editSupportShowStateChanged() {}
    virtual void editCustomerGenerateChanged() {}
    virtual void onRemoveAllSupports() {}
    virtual void onRemoveAllSupportsOnSelectedModel() {}

protected:
    ~ISupportModifyObserver() = default;
};

Q_DECLARE_INTERFACE(ISupportModifyObserver, "ISupportModifyObserver")
