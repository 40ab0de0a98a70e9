#pragma once

#include "TevkFrameWidget.h"
#include "TevkUIDelegate.h"

class IRotateModifyObserver;
class QDoubleSpinBox;
class QLabel;
class TevkPushButton;
class TevkTextButton;

// The floating "Rotation" panel: its fields hold the angle typed since the last edit ended; each
// reported value turns the selection by the difference, and ending the edit clears all three.
class TevkRotation : public TevkFrameWidget, public TevkUIDelegate
{
    Q_OBJECT
public:
    explicit TevkRotation(QWidget* parent = nullptr);
    ~TevkRotation() override;

    void setModel(IRotateModifyObserver* observer) { this->observer = observer; }
    int getType() override { return 2; }

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs& args) override;
    void onDeselectedModel() override;
    void onRotatedModel() override;

signals:
    void changeOperationMode(int mode);

public slots:
    void onOperationModeChanged(int mode);
    void onXLineEditChanged(double value);
    void onYLineEditChanged(double value);
    void onZLineEditChanged(double value);
    void onLineEditClear();
    void onResetBtnClicked();
    void onSelectFaceBtnClicked(bool checked);

private:
    void initWidget();
    void initConn();
    void connectFields(bool on);
    void turn(int axis, double value, float& last);

    QDoubleSpinBox* xField = nullptr;
    QDoubleSpinBox* yField = nullptr;
    QDoubleSpinBox* zField = nullptr;
    TevkTextButton* selectFaceButton = nullptr;
    TevkPushButton* resetButton = nullptr;
    QLabel* title = nullptr;
    QLabel* xCaption = nullptr;
    QLabel* yCaption = nullptr;
    QLabel* zCaption = nullptr;
    float lastX = 0.0f; // degrees, as the field showed after its last reported change
    float lastY = 0.0f;
    float lastZ = 0.0f;
    IRotateModifyObserver* observer = nullptr; // the instance manager; not owned
};
