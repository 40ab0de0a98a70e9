/*
 * Shows the selection's size and scale and sends edits of them to the observer as scale commands.
 * Notifications come in through onSelectedModel, onDeselectedModel and onScaledModel, which write
 * the fields with their value signals off; user edits leave through send(), which fills one form
 * of command for sizes, scale and unit switches. Sizes arrive in millimetres, and the suffix of
 * the size fields is the state that decides whether they are shown and sent as inches. The suffix
 * therefore has to be set before a size is written.
 */
#include "TevkSizeSetWin.h"

#include "IScaleModifyObserver.h"
#include "TevkPanelFields.h"
#include "TevkPushButton.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Has to equal what setUnitText builds from "in", two spaces included: the size code detects
// inches by comparing suffixes, and a mismatch would treat inches as millimetres.
const QString inchSuffix = QStringLiteral("  in");

QLabel* bracket(QWidget* parent, const QString& path)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(path)); // the image reader finds the file's suffix itself
    label->setFixedSize(20, 30);
    return label;
}
} // namespace

TevkSizeSetWin::TevkSizeSetWin(QWidget* parent) : TevkFrameWidget(parent)
{
    initWidget();
    initConn();
}

TevkSizeSetWin::~TevkSizeSetWin() = default;

void TevkSizeSetWin::initWidget()
{
    setFixedWidth(224);
    xCaption = TevkPanelFields::caption(this, QStringLiteral("X: "));
    yCaption = TevkPanelFields::caption(this, QStringLiteral("Y: "));
    zCaption = TevkPanelFields::caption(this, QStringLiteral("Z: "));
    upperBracket = bracket(this, QStringLiteral(":/image/size_label_curveup"));
    lowerBracket = bracket(this, QStringLiteral(":/image/size_label_curvedown"));
    scaleCaption = new QLabel(tr("Scale: "), this);
    xField = TevkPanelFields::numberField(this, 0.01, 1000, 1, 2, QString(), 0.01);
    yField = TevkPanelFields::numberField(this, 0.01, 1000, 1, 2, QString(), 0.01);
    zField = TevkPanelFields::numberField(this, 0.01, 1000, 1, 2, QString(), 0.01);
    scaleField = TevkPanelFields::numberField(this, 0.001, 1000, 0.1, 3, QString(), 1.0);
    lockButton = new TevkPushButton(this);
    lockButton->setFlat(true);
    lockButton->loadPixmap(QStringLiteral(":/image/size_btn_locked.png"), false);
    lockButton->setToolTip(tr("Uniform Scaling"));
    resetButton = new TevkPushButton(this);
    resetButton->loadPixmap(QStringLiteral(":/image/btn_reset.png"), false);
    resetButton->setToolTip(tr("Reset Scale"));
    mmButton = new QRadioButton(QStringLiteral("mm"), this);
    inButton = new QRadioButton(QStringLiteral("in"), this);
    mixedButton = new QRadioButton(QStringLiteral("mixed"), this);
    // Stays hidden but belongs to the same exclusive group as the other two radio buttons:
    // checking it in code is how mm and in both become unchecked.
    mixedButton->hide();
    unitsCaption = new QLabel(tr("Units:"), this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    outer->setSpacing(3);
    title = TevkPanelFields::addTitle(outer, this, tr("Size"));

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    sizeRow->setContentsMargins(0, 6, 0, 0);
    QLabel* const captions[3] = {xCaption, yCaption, zCaption};
    QDoubleSpinBox* const axisFields[3] = {xField, yField, zField};
    sizeRow->addLayout(TevkPanelFields::axisGrid(captions, axisFields));
    auto* lockColumn = new QVBoxLayout;
    lockColumn->setSpacing(0);
    lockColumn->addWidget(upperBracket);
    lockColumn->addWidget(lockButton);
    lockColumn->addWidget(lowerBracket);
    sizeRow->addLayout(lockColumn);
    outer->addLayout(sizeRow);

    auto* scaleRow = new QHBoxLayout;
    scaleRow->setSpacing(6);
    scaleRow->setContentsMargins(0, 6, 6, 0);
    scaleRow->addWidget(scaleCaption);
    scaleRow->addSpacing(20);
    scaleRow->addWidget(scaleField);
    scaleRow->addWidget(resetButton);
    outer->addLayout(scaleRow);

    auto* unitRow = new QHBoxLayout;
    unitRow->setSpacing(6);
    unitRow->setContentsMargins(0, 6, 0, 0);
    unitRow->addWidget(unitsCaption);
    unitRow->addSpacing(20);
    unitRow->addWidget(mmButton);
    unitRow->addWidget(inButton);
    unitRow->addWidget(mixedButton, 4);
    outer->addLayout(unitRow);
    adjustSize();
}

void TevkSizeSetWin::initConn()
{
    connectSizeFields(true);
    connectScaleField(true);
    connect(lockButton, &QPushButton::clicked, this, &TevkSizeSetWin::onLockBtnClicked);
    connect(resetButton, &QPushButton::clicked, this, &TevkSizeSetWin::onResetBtnClicked);
    // clicked isn't emitted by setChecked(), so showing a model's unit in onSelectedModel sends no
    // unit switch.
    connect(mmButton, &QRadioButton::clicked, this, &TevkSizeSetWin::push_unitmm);
    connect(inButton, &QRadioButton::clicked, this, &TevkSizeSetWin::push_unitin);
}

void TevkSizeSetWin::connectSizeFields(bool on)
{
    TevkPanelFields::connectValues(
        on, {xField, yField, zField}, this,
        {&TevkSizeSetWin::onFinishEditX, &TevkSizeSetWin::onFinishEditY, &TevkSizeSetWin::onFinishEditZ});
}

// Off and on must alternate: connecting twice would call onFinishEditScale twice for one change.
void TevkSizeSetWin::connectScaleField(bool on)
{
    const auto signal = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    if (on)
        connect(scaleField, signal, this, &TevkSizeSetWin::onFinishEditScale);
    else
        disconnect(scaleField, signal, this, &TevkSizeSetWin::onFinishEditScale);
}

void TevkSizeSetWin::setEditWidgetsEnabled(bool enabled)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{xField, yField, zField, scaleField})
        widget->setEnabled(enabled);
    lockButton->setEnabled(enabled);
    resetButton->setEnabled(enabled);
}

void TevkSizeSetWin::setUnitText(const QString& unit)
{
    const QString suffix = QStringLiteral("  ") + unit;
    for (QDoubleSpinBox* field : {xField, yField, zField})
        field->setSuffix(suffix);
}

void TevkSizeSetWin::onHaveModel()
{
    setEnabled(true);
}

void TevkSizeSetWin::onNotHaveModel()
{
    setEnabled(false);
}

void TevkSizeSetWin::onSelectedModel(const NotifySelectModelArgs& args)
{
    setEditWidgetsEnabled(true);
    // A box from x = 10 to x = 60.8 gives 50.8 mm, shown as 2 with inches and as 50.8 with
    // millimetres.
    const QVector3D size = args.boundingBox.maximum() - args.boundingBox.minimum();
    QString unit;
    if (args.unitCode == 0) {
        unit = QStringLiteral("in");
        inButton->setChecked(true);
    } else if (args.unitCode == 1) {
        unit = QStringLiteral("mm");
        mmButton->setChecked(true);
    } else {
        // Mixed units have no one size to show: only switching the units is offered.
        mixedButton->setChecked(true);
        // Takes back the enabling at the top of the method; the mm and in buttons aren't among
        // these widgets and stay usable.
        setEditWidgetsEnabled(false);
    }
    // Goes before the size update, which reads the suffix to pick its divisor.
    setUnitText(unit);
    updateSizeWithoutNotify(size);
    updateScaleWithoutNotify(args.scale);
}

void TevkSizeSetWin::onDeselectedModel()
{
    setEditWidgetsEnabled(false);
    // With nothing selected the suffix follows the radio button still checked; with mixed or none
    // checked, just the two spaces remain.
    setUnitText(inButton->isChecked()   ? QStringLiteral("in")
                : mmButton->isChecked() ? QStringLiteral("mm")
                                        : QString());
    updateSizeWithoutNotify(QVector3D(0.01f, 0.01f, 0.01f));
    updateScaleWithoutNotify(1.0f);
}

void TevkSizeSetWin::onScaledModel(const NotifyScaleArgs& args)
{
    updateSizeWithoutNotify(args.size);
    updateScaleWithoutNotify(args.scale);
}

void TevkSizeSetWin::updateSizeWithoutNotify(const QVector3D& sizeMm)
{
    // setValue() emits valueChanged when the number changes, and a connected field would send the
    // shown size back as a typed one.
    connectSizeFields(false);
    // One field answers for all three, since setUnitText gives them the same suffix.
    const float divisor = xField->suffix() == inchSuffix ? 25.4f : 1.0f;
    xField->setValue(double(sizeMm.x() / divisor));
    yField->setValue(double(sizeMm.y() / divisor));
    zField->setValue(double(sizeMm.z() / divisor));
    connectSizeFields(true);
}

void TevkSizeSetWin::updateScaleWithoutNotify(float scale)
{
    connectScaleField(false);
    scaleField->setValue(double(scale));
    connectScaleField(true);
}

// unit is 0 for inches and 1 for millimetres when switching, the same codes onSelectedModel reads,
// and 2 for edits of size or scale. axis is 0 to 2 for X, Y and Z, and 3 when the value is the
// overall scale.
void TevkSizeSetWin::send(int unit, int axis, float value, float unitFactor)
{
    if (!observer)
        return;
    ScaleCommand command;
    command.unit = unit;
    command.axis = axis;
    command.value = value;
    command.unitFactor = unitFactor;
    command.uniform = uniform;
    observer->updateScale(command);
}

// The value goes out unconverted beside its factor: 2 typed in inches is sent as 2 with 25.4,
// together 50.8 mm.
void TevkSizeSetWin::sendSize(int axis, double value, const QDoubleSpinBox* field)
{
    send(2, axis, float(value), field->suffix() == inchSuffix ? 25.4f : 1.0f);
}

void TevkSizeSetWin::onFinishEditX(double value)
{
    sendSize(0, value, xField);
}

void TevkSizeSetWin::onFinishEditY(double value)
{
    sendSize(1, value, yField);
}

void TevkSizeSetWin::onFinishEditZ(double value)
{
    sendSize(2, value, zField);
}

// A scale has no unit, so its factor stays 1 even while the sizes are in inches.
void TevkSizeSetWin::onFinishEditScale(double value)
{
    send(2, 3, float(value), 1.0f);
}

void TevkSizeSetWin::onResetBtnClicked()
{
    if (observer)
        observer->resetScale();
}

void TevkSizeSetWin::onLockBtnClicked()
{
    // Sends nothing by itself; the flag travels with the next command.
    uniform = !uniform;
}

// The suffix changes at once, but the three numbers stay until the next size update writes new
// ones. The command carries the scale shown, not a size.
void TevkSizeSetWin::push_unitmm()
{
    setUnitText(QStringLiteral("mm"));
    send(1, 3, float(scaleField->value()), 1.0f);
}

void TevkSizeSetWin::push_unitin()
{
    setUnitText(QStringLiteral("in"));
    send(0, 3, float(scaleField->value()), 1.0f);
}
