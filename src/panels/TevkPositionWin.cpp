/*
 * Lets the user move, centre, mirror, duplicate and arrange models, and shows the position of the
 * selected one. Edits go out two ways: changes to the selection are calls on the observer, skipped
 * when there is none, while spacing and arranging leave as signals. Positions come in through the
 * selection and move notifications, which fill the axis fields with their connections cut. The
 * axis fields are also the panel's record of the position, since each move command is built from
 * what they hold.
 */
#include "TevkPositionWin.h"

#include "IMoveModifyObserver.h"
#include "TevkPanelFields.h"
#include "TevkTextButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The same call sets the button's text and is compared with it in autoArrangeBtnClick, so both
// must yield the same translation.
QString arrangeCaption()
{
    return QCoreApplication::translate("QObject", "Auto Arrange");
}

QString cancelCaption()
{
    return QCoreApplication::translate("QObject", "Cancel Arrange");
}
} // namespace

// The widgets must exist before initConn connects them. Nothing is selected at first, so the
// controls that need a selection start disabled.
TevkPositionWin::TevkPositionWin(QWidget* parent) : TevkFrameWidget(parent)
{
    initWidget();
    initConn();
    setSelectionWidgetsEnabled(false);
    adjustSize();
}

TevkPositionWin::~TevkPositionWin() = default;

void TevkPositionWin::initWidget()
{
    setFixedWidth(224);
    xCaption = TevkPanelFields::caption(this, tr("X: "));
    yCaption = TevkPanelFields::caption(this, tr("Y: "));
    zCaption = TevkPanelFields::caption(this, tr("Z: "));
    spacingCaption = TevkPanelFields::caption(this, tr("Spacing: "));
    xField = TevkPanelFields::numberField(this, -1000, 1000, 1, 2, tr("mm"), 0);
    yField = TevkPanelFields::numberField(this, -1000, 1000, 1, 2, tr("mm"), 0);
    zField = TevkPanelFields::numberField(this, -1000, 1000, 1, 2, QStringLiteral("mm"), 0);
    spacingField = TevkPanelFields::numberField(this, 0.5, 50, 0.5, 1, QStringLiteral("  mm"), 2.0);

    toPlatformButton = new TevkTextButton(this);
    toPlatformButton->setText(tr("To Platform"));
    centeredButton = new TevkTextButton(this);
    centeredButton->setText(tr("Centered"));
    duplicateButton = new TevkTextButton(this);
    duplicateButton->setText(tr("Duplicate"));
    mirrorXButton = new TevkTextButton(this);
    mirrorXButton->setText(tr("Mirror X"));
    autoArrangeButton = new TevkTextButton(this);
    autoArrangeButton->setText(arrangeCaption());
    for (TevkTextButton* button : {toPlatformButton, centeredButton, duplicateButton, mirrorXButton, autoArrangeButton})
        button->setFixedHeight(23);
    relativeBox = new QCheckBox(tr("Relative Position"), this);
    relativeBox->setChecked(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 8, 16, 8);
    outer->setSpacing(3);
    title = TevkPanelFields::addTitle(outer, this, tr("Position"));
    QLabel* const captions[3] = {xCaption, yCaption, zCaption};
    QDoubleSpinBox* const axisFields[3] = {xField, yField, zField};
    QGridLayout* grid = TevkPanelFields::axisGrid(captions, axisFields);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addLayout(grid);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(toPlatformButton);
    buttons->addWidget(centeredButton);
    buttons->addWidget(mirrorXButton);
    auto* duplicateRow = new QHBoxLayout;
    duplicateRow->addWidget(duplicateButton);
    duplicateRow->addWidget(relativeBox);
    buttons->addLayout(duplicateRow);
    outer->addLayout(buttons);

    auto* spacingRow = new QHBoxLayout;
    spacingRow->setContentsMargins(0, 6, 0, 0);
    spacingRow->addWidget(spacingCaption);
    spacingRow->addWidget(spacingField);
    outer->addLayout(spacingRow);

    auto* arrangeRow = new QHBoxLayout;
    arrangeRow->addWidget(autoArrangeButton);
    outer->addLayout(arrangeRow);
}

void TevkPositionWin::initConn()
{
    connectFields(true);
    // Signal to signal: each new spacing is passed straight on. connectFields does not touch this
    // connection, so it stays while positions are shown.
    connect(spacingField, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &TevkPositionWin::postModelSpaceValue);
    connect(toPlatformButton, &QPushButton::clicked, this, &TevkPositionWin::restOnBuildSpace);
    connect(centeredButton, &QPushButton::clicked, this, &TevkPositionWin::CenteredSelection);
    connect(duplicateButton, &QPushButton::clicked, this, &TevkPositionWin::duplicateSelection);
    connect(mirrorXButton, &QPushButton::clicked, this, &TevkPositionWin::mirrorXSelection);
    connect(autoArrangeButton, &QPushButton::clicked, this, &TevkPositionWin::autoArrangeBtnClick);
}

// Calls must alternate between on and off. Connecting twice in a row would make each edit send its
// move twice. The order of the receivers matters too, as each is paired with the field at the same
// index.
void TevkPositionWin::connectFields(bool on)
{
    TevkPanelFields::connectValues(on, {xField, yField, zField}, this,
                                   {&TevkPositionWin::onXLineEditFinished, &TevkPositionWin::onYLineEditFinished,
                                    &TevkPositionWin::onZLineEditFinished});
}

void TevkPositionWin::setSelectionWidgetsEnabled(bool enabled)
{
    // The list type is spelled out because spin boxes and buttons have no common pointer type to
    // deduce. Spacing, the relative box and the arrange button are left out and stay usable
    // without a selection.
    for (QWidget* widget : std::initializer_list<QWidget*>{xField, yField, zField, toPlatformButton, centeredButton,
                                                           duplicateButton, mirrorXButton})
        widget->setEnabled(enabled);
}

// Puts the start caption back without emitting anything, so the next click starts an arrangement
// and does not cancel one.
void TevkPositionWin::resetAutoArrangeBtn(bool enabled)
{
    autoArrangeButton->setEnabled(enabled);
    autoArrangeButton->setText(arrangeCaption());
}

// Enables the panel as a whole. Controls that setSelectionWidgetsEnabled has switched off stay
// off, since Qt keeps a child's own disabled state when its parent is enabled.
void TevkPositionWin::onHaveModel()
{
    setEnabled(true);
}

void TevkPositionWin::onNotHaveModel()
{
    setEnabled(false);
}

void TevkPositionWin::onSelectedModel(const NotifySelectModelArgs& args)
{
    setSelectionWidgetsEnabled(true);
    updatePositionWithoutNotify(args.position);
}

// A default QVector3D is zero, so the disabled fields show 0 and not the last model's position.
void TevkPositionWin::onDeselectedModel()
{
    setSelectionWidgetsEnabled(false);
    updatePositionWithoutNotify(QVector3D());
}

void TevkPositionWin::onMovedModel(const QVector3D& position)
{
    updatePositionWithoutNotify(position);
}

void TevkPositionWin::updatePositionWithoutNotify(const QVector3D& position)
{
    // Only the three edit connections are undone: showing must never send the value back.
    connectFields(false);
    // With the connections in place, this line alone would already send a move: going from (0, 0,
    // 0) to (10, 20, 5), it would send (10, 0, 0). The fields round to two decimals and clamp to
    // 1000 either way.
    xField->setValue(double(position.x()));
    yField->setValue(double(position.y()));
    zField->setValue(double(position.z()));
    connectFields(true);
}

// Sends all three coordinates whichever field was edited. The other two go out as displayed: at
// (12.346, 5, 0), changing Y to 7 sends (12.35, 7, 0).
void TevkPositionWin::sendMove()
{
    if (!observer)
        return;
    MoveCommand command;
    command.x = float(xField->value());
    command.y = float(yField->value());
    command.z = float(zField->value());
    observer->updateMove(command);
}

// The new value is not needed as an argument, because sendMove reads it from the field. Keyboard
// tracking is off in these fields, so half-typed numbers do not arrive here.
void TevkPositionWin::onXLineEditFinished(double)
{
    sendMove();
}

void TevkPositionWin::onYLineEditFinished(double)
{
    sendMove();
}

void TevkPositionWin::onZLineEditFinished(double)
{
    sendMove();
}

void TevkPositionWin::restOnBuildSpace()
{
    if (observer)
        observer->floor();
}

// Sends a move to X = 0 and Y = 0 with the height from the Z field, so a model at (30, -12, 5) is
// sent to (0, 0, 5). The fields are not changed here; they follow when onMovedModel is called.
void TevkPositionWin::CenteredSelection()
{
    if (!observer)
        return;
    MoveCommand command;
    command.x = 0.0f;
    command.y = 0.0f;
    command.z = float(zField->value());
    observer->updateMove(command);
}

void TevkPositionWin::duplicateSelection()
{
    if (observer)
        observer->duplicate(relativeBox->isChecked(), spacingField->value());
}

void TevkPositionWin::mirrorXSelection()
{
    if (observer)
        observer->mirror(1);
}

// The button's caption is the state: the start caption means no arrangement is running. The first
// click switches it and sends the spacing, then autoArrange; a second click switches it back and
// sends cancelLayout.
void TevkPositionWin::autoArrangeBtnClick()
{
    if (autoArrangeButton->text() == arrangeCaption()) {
        // Switched before the signals go out, so that a listener calling resetAutoArrangeBtn
        // during them has the last word on the caption.
        autoArrangeButton->setText(cancelCaption());
        // A spacing field that was never edited has emitted nothing, so without this its initial
        // 2.0 would not be sent.
        emit postModelSpaceValue(spacingField->value()); // the spacing reaches the worker before the start
        emit autoArrange();
    } else {
        autoArrangeButton->setText(arrangeCaption());
        emit cancelLayout();
    }
}
