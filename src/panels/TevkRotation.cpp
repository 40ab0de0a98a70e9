/*
 * Turns typed angles into relative rotations of the selection. A field's value signal reaches
 * turn(), which sends the observer the difference from the value last seen on that axis, and the
 * end of an edit puts fields and remembered values back to zero together. The value signals have
 * to be off while code writes the fields, or the writes would count as typing. Picking a bottom
 * face runs beside this, through operation mode changes sent out and received back.
 */
#include "TevkRotation.h"

#include "IRotateModifyObserver.h"
#include "TevkOperationMode.h"
#include "TevkPanelFields.h"
#include "TevkPushButton.h"
#include "TevkTextButton.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QDoubleSpinBox* angleField(QWidget* parent)
{
    return TevkPanelFields::numberField(parent, -360, 360, 1, 2, QStringLiteral("  \u00b0"), 0);
}
} // namespace

TevkRotation::TevkRotation(QWidget* parent) : TevkFrameWidget(parent)
{
    initWidget();
    initConn();
}

TevkRotation::~TevkRotation() = default;

void TevkRotation::initWidget()
{
    setFixedWidth(224);
    xField = angleField(this);
    yField = angleField(this);
    zField = angleField(this);
    selectFaceButton = new TevkTextButton(this);
    selectFaceButton->setText(tr("Align Bottom Plane"));
    selectFaceButton->setCheckable(true);
    selectFaceButton->setFixedHeight(23);
    resetButton = new TevkPushButton(this);
    resetButton->loadPixmap(QStringLiteral(":/image/btn_reset.png"), false);
    resetButton->setToolTip(tr("Reset Rotation"));
    xCaption = TevkPanelFields::caption(this, QStringLiteral("X: "));
    yCaption = TevkPanelFields::caption(this, QStringLiteral("Y: "));
    zCaption = TevkPanelFields::caption(this, QStringLiteral("Z: "));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 16, 8);
    outer->setSpacing(3);
    title = TevkPanelFields::addTitle(outer, this, tr("Rotation"));
    QLabel* const captions[3] = {xCaption, yCaption, zCaption};
    QDoubleSpinBox* const axisFields[3] = {xField, yField, zField};
    QGridLayout* grid = TevkPanelFields::axisGrid(captions, axisFields);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addLayout(grid);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(selectFaceButton);
    buttonRow->addWidget(resetButton);
    outer->addLayout(buttonRow);
    adjustSize();
}

// editingFinished is connected once here and stays on while connectFields switches the value
// signals off and on, so clearing works after every edit.
void TevkRotation::initConn()
{
    connectFields(true);
    for (QDoubleSpinBox* field : {xField, yField, zField})
        connect(field, &QDoubleSpinBox::editingFinished, this, &TevkRotation::onLineEditClear);
    connect(resetButton, &QPushButton::clicked, this, &TevkRotation::onResetBtnClicked);
    // clicked, unlike toggled, stays silent on setChecked(), so unchecking the button in
    // onOperationModeChanged emits no further mode change.
    connect(selectFaceButton, &QPushButton::clicked, this, &TevkRotation::onSelectFaceBtnClicked);
}

void TevkRotation::connectFields(bool on)
{
    TevkPanelFields::connectValues(
        on, {xField, yField, zField}, this,
        {&TevkRotation::onXLineEditChanged, &TevkRotation::onYLineEditChanged, &TevkRotation::onZLineEditChanged});
}

void TevkRotation::onHaveModel()
{
    setEnabled(true);
}

// Disabling the panel leaves the children's own flags alone, so fields switched off by
// onDeselectedModel stay off when onHaveModel enables the panel again.
void TevkRotation::onNotHaveModel()
{
    setEnabled(false);
}

void TevkRotation::onSelectedModel(const NotifySelectModelArgs&)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{xField, yField, zField, selectFaceButton})
        widget->setEnabled(true);
    resetButton->setEnabled(true);
}

void TevkRotation::onDeselectedModel()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{xField, yField, zField})
        widget->setEnabled(false);
    resetButton->setEnabled(false);
    selectFaceButton->setEnabled(true); // picking a face works with nothing selected
}

void TevkRotation::onRotatedModel() {}

// With reports of 4, 45 and 30 on one axis the commands carry 4, 41 and -15, which add up to the
// 30 shown.
void TevkRotation::turn(int axis, double value, float& last)
{
    const float angle = float(value - double(last));
    // Stored even without an observer, so the first difference sent after one is set doesn't
    // include earlier typing.
    last = float(value);
    if (!observer)
        return;
    RotateCommand command;
    command.axis = axis;
    command.angle = angle;
    observer->updateRotate(command);
}

void TevkRotation::onXLineEditChanged(double value)
{
    turn(0, value, lastX);
}

void TevkRotation::onYLineEditChanged(double value)
{
    turn(1, value, lastY);
}

void TevkRotation::onZLineEditChanged(double value)
{
    turn(2, value, lastZ);
}

void TevkRotation::onLineEditClear()
{
    // Left connected, setting 45 back to 0 would send -45 and undo the turn just made.
    connectFields(false);
    xField->setValue(0);
    yField->setValue(0);
    zField->setValue(0);
    // Must go back together with the fields: with 45 still remembered, typing 10 next would send
    // -35.
    lastX = lastY = lastZ = 0.0f;
    connectFields(true);
}

void TevkRotation::onResetBtnClicked()
{
    if (observer)
        observer->resetRotate();
}

void TevkRotation::onSelectFaceBtnClicked(bool checked)
{
    emit changeOperationMode(checked ? TevkOperationMode::SelectFaceMode : TevkOperationMode::RotateMode);
}

void TevkRotation::onOperationModeChanged(int mode)
{
    if (mode != TevkOperationMode::SelectFaceMode)
        selectFaceButton->setChecked(false);
}
