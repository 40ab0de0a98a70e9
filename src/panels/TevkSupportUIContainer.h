#pragma once

#include "TevkFrameWidget.h"
#include "TevkUIDelegate.h"

class ISupportModifyObserver;
class QPropertyAnimation;
class TevkEditSupportUI;
class TevkGeneralSupportUI;
class Ui_TevkSupportUIContainer;

// The floating panel of the support tool: the automatic settings panel and the edit panel side by
// side, one shown at a time, sliding between them on Edit and Apply. It turns the panels' signals
// into calls on the instance manager and the support manager (both seen as
// ISupportModifyObserver), tells the workspace the operation mode (6 while editing by hand, 5
// after) and relays Generate. Registered as a UI delegate with both managers, it follows the
// selection. It reaches the workspace only by signals. GUI thread only.
class TevkSupportUIContainer : public TevkFrameWidget, public TevkUIDelegate
{
    Q_OBJECT
public:
    explicit TevkSupportUIContainer(QWidget* parent = nullptr);
    ~TevkSupportUIContainer() override;

    int getType() override { return 4; }
    // Not owned; set by the workspace right after construction, before the panels can send.
    void setModelInstanceObserver(ISupportModifyObserver* observer) { instanceObserver = observer; }
    void setSupportInstanceObserver(ISupportModifyObserver* observer) { supportObserver = observer; }

    TevkGeneralSupportUI* generalPanel() const { return generalUI; }
    TevkEditSupportUI* editPanel() const { return editUI; }
    bool isEditing() const { return editing; }

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs& args) override;
    void onDeselectedModel() override;
    void onMovedModel(const QVector3D& position) override;
    void onRotatedModel() override {}
    void onScaledModel(const NotifyScaleArgs&) override {}
    void onSelectedLotOfSupports() override {}
    void onSelectedOneWholeSupports(const NotifySelectedSupportArgs& args) override;

signals:
    void sig_startGenerateSupport();
    void sig_removeAllSupport(); // declared for the workspace; the container never sends it
    void changeOperationMode(int mode);

public slots:
    void onStartEditSupport();
    void onEndEidtSupport();
    void onAdvancedButton_Checked(bool shown);
    void onEditModeChanged(QString mode);
    void onRemoveAllSupports();
    void onRemoveAllSupportsOnSelectedModel();
    void onModelHeightChanged(float heightMm);
    void onEditChangedShowMode();
    void onStartEditSupportTouchPoint();
    void onEditTouchPointSize(float radiusMm);
    void onEndEidtSupportTouchPoint();
    void onStartEditSupportHeadLength();
    void onEditHeadLength(float lengthMm);
    void onEndEidtSupportHeadLength();
    void onStartEditSupportBodyRadius();
    void onEditSupportBodyRadius(float radiusMm);
    void onEndEditSupportBodyRadius();
    void onEditSupportTouchHeadRate(float oldRate, float newRate);
    void onEditCustomerGenerateChanged();

private:
    void initUI();

    Ui_TevkSupportUIContainer* ui = nullptr;
    TevkGeneralSupportUI* generalUI = nullptr;
    TevkEditSupportUI* editUI = nullptr;
    QPropertyAnimation* editSlide = nullptr;
    QPropertyAnimation* generalSlide = nullptr;
    ISupportModifyObserver* instanceObserver = nullptr; // the instance manager; not owned
    ISupportModifyObserver* supportObserver = nullptr;  // the support manager; not owned
    bool editing = false;
};
