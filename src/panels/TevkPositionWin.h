#pragma once

#include "TevkFrameWidget.h"
#include "TevkUIDelegate.h"

class IMoveModifyObserver;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class TevkTextButton;

// The floating "Position" panel: shows where the selection stands, sends typed positions, lays it
// on the platform, centres, duplicates and mirrors it, and starts or cancels Auto Arrange.
class TevkPositionWin : public TevkFrameWidget, public TevkUIDelegate
{
    Q_OBJECT
public:
    explicit TevkPositionWin(QWidget* parent = nullptr);
    ~TevkPositionWin() override;

    void setModel(IMoveModifyObserver* observer) { this->observer = observer; }
    int getType() override { return 1; }
    // The arrangement ended: the button is enabled or not and says "Auto Arrange" again.
    void resetAutoArrangeBtn(bool enabled);

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs& args) override;
    void onDeselectedModel() override;
    void onMovedModel(const QVector3D& position) override;

signals:
    void autoArrange();
    void cancelLayout();
    void postModelSpaceValue(double spacingMm);

public slots:
    void onXLineEditFinished(double);
    void onYLineEditFinished(double);
    void onZLineEditFinished(double);
    void restOnBuildSpace();
    void CenteredSelection();
    void duplicateSelection();
    void mirrorXSelection();
    void autoArrangeBtnClick();

private:
    void initWidget();
    void initConn();
    void connectFields(bool on);
    void setSelectionWidgetsEnabled(bool enabled);
    void updatePositionWithoutNotify(const QVector3D& position);
    void sendMove();

    QLabel* title = nullptr;
    QLabel* xCaption = nullptr;
    QLabel* yCaption = nullptr;
    QLabel* zCaption = nullptr;
    QLabel* spacingCaption = nullptr;
    QDoubleSpinBox* xField = nullptr;
    QDoubleSpinBox* yField = nullptr;
    QDoubleSpinBox* zField = nullptr;
    QDoubleSpinBox* spacingField = nullptr;
    TevkTextButton* toPlatformButton = nullptr;
    TevkTextButton* centeredButton = nullptr;
    TevkTextButton* duplicateButton = nullptr;
    QCheckBox* relativeBox = nullptr;
    TevkTextButton* mirrorXButton = nullptr;
    TevkTextButton* autoArrangeButton = nullptr;
    IMoveModifyObserver* observer = nullptr; // the instance manager; not owned
};
