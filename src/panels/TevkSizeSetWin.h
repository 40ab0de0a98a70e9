/*
 * Declares a panel that works in two directions: the model notifications refresh the fields, while
 * the public slots take widget signals and pass edits to the observer. The two WithoutNotify
 * methods keep the directions apart by cutting the field connections while they write.
 */
#pragma once

#include "TevkFrameWidget.h"
#include "TevkUIDelegate.h"

class IScaleModifyObserver;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class TevkPushButton;

// The floating "Size" panel: the selection's size (with supports) and scale, in millimetres or
// inches after the selected models' unit; typed sizes, scales and unit switches go to the
// instance manager.
class TevkSizeSetWin : public TevkFrameWidget, public TevkUIDelegate
{
    Q_OBJECT
public:
    explicit TevkSizeSetWin(QWidget* parent = nullptr);
    ~TevkSizeSetWin() override;

    // Until this is called, typed values and resets are dropped, since the senders check for null.
    void setModel(IScaleModifyObserver* observer) { this->observer = observer; }
    // Differs from the 1 and 2 that the position and rotation panels return.
    int getType() override { return 3; }
    bool isUniform() const { return uniform; }

    void onHaveModel() override;
    void onNotHaveModel() override;
    void onSelectedModel(const NotifySelectModelArgs& args) override;
    void onDeselectedModel() override;
    void onScaledModel(const NotifyScaleArgs& args) override;

public slots:
    void onFinishEditX(double value);
    void onFinishEditY(double value);
    void onFinishEditZ(double value);
    void onFinishEditScale(double value);
    void onResetBtnClicked();
    void onLockBtnClicked();
    void push_unitmm();
    void push_unitin();

private:
    void initWidget();
    void initConn();
    // Separate from the scale field's switch, so that refreshing the sizes leaves the scale field
    // connected, and the reverse.
    void connectSizeFields(bool on);
    void connectScaleField(bool on);
    void setEditWidgetsEnabled(bool enabled);
    void setUnitText(const QString& unit);
    void updateSizeWithoutNotify(const QVector3D& sizeMm);
    void updateScaleWithoutNotify(float scale);
    // field is the spin box that was edited; its suffix supplies the unit factor.
    void sendSize(int axis, double value, const QDoubleSpinBox* field);
    void send(int unit, int axis, float value, float unitFactor);

    QLabel* title = nullptr;
    QLabel* xCaption = nullptr;
    QLabel* yCaption = nullptr;
    QLabel* zCaption = nullptr;
    QLabel* upperBracket = nullptr;
    QLabel* lowerBracket = nullptr;
    QLabel* scaleCaption = nullptr;
    QDoubleSpinBox* xField = nullptr;
    QDoubleSpinBox* yField = nullptr;
    QDoubleSpinBox* zField = nullptr;
    QDoubleSpinBox* scaleField = nullptr;
    TevkPushButton* lockButton = nullptr;
    TevkPushButton* resetButton = nullptr;
    QRadioButton* mmButton = nullptr;
    QRadioButton* inButton = nullptr;
    QRadioButton* mixedButton = nullptr;
    QLabel* unitsCaption = nullptr;
    IScaleModifyObserver* observer = nullptr; // the instance manager; not owned
    // Copied into each ScaleCommand by send() and flipped by the lock button.
    bool uniform = false;
};
