/*
 * Builds the rotation panel and turns edits of its three angle fields into relative turns for the
 * observer. A field's value is a turn to apply, not the model's present angle: a changed value
 * goes through turn, which sends just the difference from the last value seen. When editing
 * finishes, the fields and the remembered values go back to zero together, with the value signals
 * cut so that this sends nothing. The face button works through operation modes instead.
 */
#include "TevkRotation.h"

#include "IRotateModifyObserver.h"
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
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(-360, 360);
    field->setSingleStep(1);
    field->setDecimals(2);
    field->setSuffix(QStringLiteral("  \u00b0"));
    field->setValue(0);
    // With tracking on, typing 90 would send a turn of 9 and then one of 81; with it off, the
    // value is reported once the entry is finished.
    field->setKeyboardTracking(false);
    field->setAlignment(Qt::AlignCenter);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return field;
}

QLabel* axisCaption(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return label;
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
    title = new QLabel(tr("Rotation"), this);
    title->setObjectName(QStringLiteral("title_label"));
    xCaption = axisCaption(this, QStringLiteral("X: "));
    yCaption = axisCaption(this, QStringLiteral("Y: "));
    zCaption = axisCaption(this, QStringLiteral("Z: "));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 16, 8);
    outer->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(title, 0, Qt::AlignLeft);
    outer->addLayout(titleRow);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(3);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    grid->addWidget(xCaption, 0, 0);
    grid->addWidget(xField, 0, 1);
    grid->addWidget(yCaption, 1, 0);
    grid->addWidget(yField, 1, 1);
    grid->addWidget(zCaption, 2, 0);
    grid->addWidget(zField, 2, 1);
    outer->addLayout(grid);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(selectFaceButton);
    buttonRow->addWidget(resetButton);
    outer->addLayout(buttonRow);
    adjustSize();
}

void TevkRotation::initConn()
{
    connectFields(true);
    // These connections stay in place, unlike the value ones. On Enter the spin box reports the
    // new value before editingFinished, so the turn is sent before the fields are cleared.
    for (QDoubleSpinBox* field : {xField, yField, zField})
        connect(field, &QDoubleSpinBox::editingFinished, this, &TevkRotation::onLineEditClear);
    connect(resetButton, &QPushButton::clicked, this, &TevkRotation::onResetBtnClicked);
    connect(selectFaceButton, &QPushButton::clicked, this, &TevkRotation::onSelectFaceBtnClicked);
}

// Calls must alternate between on and off: Qt keeps duplicate connections, so a second true in a
// row would run each slot twice for one change.
void TevkRotation::connectFields(bool on)
{
    const auto signal = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    if (on) {
        connect(xField, signal, this, &TevkRotation::onXLineEditChanged);
        connect(yField, signal, this, &TevkRotation::onYLineEditChanged);
        connect(zField, signal, this, &TevkRotation::onZLineEditChanged);
    } else {
        disconnect(xField, signal, this, &TevkRotation::onXLineEditChanged);
        disconnect(yField, signal, this, &TevkRotation::onYLineEditChanged);
        disconnect(zField, signal, this, &TevkRotation::onZLineEditChanged);
    }
}

void TevkRotation::onHaveModel()
{
    setEnabled(true);
}

// Disabling the panel leaves its children's own flags alone, so a field disabled by
// onDeselectedModel is still disabled after onHaveModel.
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

// The fields hold turns still to apply, so a finished rotation leaves nothing to refresh here.
void TevkRotation::onRotatedModel() {}

// Sends the step from last to value for one axis: 0 is X, 1 is Y, 2 is Z. Stepping a field from 0
// to 30 and then to 45 sends 30 and 15.
void TevkRotation::turn(int axis, double value, float& last)
{
    const float angle = float(value - double(last));
    // Stored even without an observer, so one set later does not get the missed step added to its
    // first turn.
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
    // With the signals still connected, putting a field back from 45 to 0 would send a turn of -45
    // and undo the edit.
    connectFields(false);
    xField->setValue(0);
    yField->setValue(0);
    zField->setValue(0);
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
    emit changeOperationMode(checked ? 10 : 3);
}

void TevkRotation::onOperationModeChanged(int mode)
{
    // setChecked does not emit clicked, so releasing the button here sends no further mode change.
    if (mode != 10)
        selectFaceButton->setChecked(false);
}
