/*
 * Drives the position, rotation and size panels without a scene behind them and checks what they
 * show and what they report. A case feeds a panel through its slots, usually onHaveModel() and
 * then onSelectedModel() with arguments from selection(), and works the child widgets as a user
 * would. Edits reach the observer given to setModel(), here a recorder that turns a call into one
 * line of text, so values and order are compared together. Auto arrange and the face mode report
 * by signals instead. Widgets are looked up by type, caption or index, so their order inside a
 * panel matters.
 */
#include "IMoveModifyObserver.h"
#include "IRotateModifyObserver.h"
#include "IScaleModifyObserver.h"
#include "TevkPositionWin.h"
#include "TevkPushButton.h"
#include "TevkRotation.h"
#include "TevkSizeSetWin.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "TevkTextButton.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Writes down what the panels hand to the instance manager.
class RecordingObserver : public IMoveModifyObserver, public IRotateModifyObserver, public IScaleModifyObserver
{
public:
    void updateMove(const MoveCommand& c) override
    {
        // The default number format keeps six significant digits and drops trailing zeros, so 12.0
        // reads "12" and the float 25.4, which is not exact as a double, still reads "25.4".
        calls << QStringLiteral("move %1 %2 %3").arg(double(c.x)).arg(double(c.y)).arg(double(c.z));
    }
    void floor() override { calls << QStringLiteral("floor"); }
    void duplicate(bool relative, double gap) override
    {
        // The flag is written as 0 or 1: "duplicate 1 3.5" is a relative copy with a gap of 3.5.
        calls << QStringLiteral("duplicate %1 %2").arg(relative).arg(gap);
    }
    void mirror(int axis) override { calls << QStringLiteral("mirror %1").arg(axis); }
    void updateRotate(const RotateCommand& c) override
    {
        calls << QStringLiteral("rotate %1 %2").arg(c.axis).arg(double(c.angle));
    }
    void resetRotate() override { calls << QStringLiteral("resetRotate"); }
    void updateScale(const ScaleCommand& c) override
    {
        // Order matters when reading the expected lines: in "scale 2 0 1 25.4 0" the unit is 2,
        // the axis 0, the value 1, the factor 25.4 and uniform is off.
        calls << QStringLiteral("scale %1 %2 %3 %4 %5")
                     .arg(c.unit)
                     .arg(c.axis)
                     .arg(double(c.value))
                     .arg(double(c.unitFactor))
                     .arg(c.uniform);
    }
    void resetScale() override { calls << QStringLiteral("resetScale"); }
    // Grows in call order; a case clears it between steps when it wants to compare just the latest
    // calls.
    QStringList calls;
};

// The spin boxes come in the order of the object tree, and the cases index into that list. On the
// position panel 0 to 2 are X, Y, Z and 3 is the gap; on the size panel 3 is the scale.
QList<QDoubleSpinBox*> fields(QWidget* panel)
{
    return panel->findChildren<QDoubleSpinBox*>();
}

// Types the text into the field as a user would and presses Enter.
void type(QDoubleSpinBox* field, const QString& text)
{
    field->setFocus();
    // Selects the old number so that the keys typed next replace it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    // Enter commits the value. The cases expect one call per typed number, so the "1" on the way
    // to "12" must not be sent.
    QTest::keyClick(field, Qt::Key_Return);
}

// Finds a button by its exact caption, case included, and gives null when there is none.
// positionButtons() uses the result at once, so a caption changed in the panel has to be changed
// there too.
TevkTextButton* button(QWidget* panel, const QString& caption)
{
    for (TevkTextButton* b : panel->findChildren<TevkTextButton*>()) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Builds the arguments of a selection. The box starts at the origin, so `size` is also its far
// corner. In the size cases unit code 1 shows millimetres, 0 inches, and 2 leaves both unit
// buttons unchecked.
NotifySelectModelArgs selection(QVector3D position, QVector3D size, float scale, int unitCode)
{
    NotifySelectModelArgs args;
    args.position = position;
    args.boundingBox = TevkBoundingBoxf(QVector3D(), size);
    args.scale = scale;
    args.unitCode = unitCode;
    return args;
}

void shoot(QWidget* panel, const QString& name)
{
    // Pictures for the notes, only when asked for; the sheet goes on the panel alone so that the
    // other cases of this program keep the plain look.
    if (qEnvironmentVariableIsEmpty("TEVK_SCREENSHOT_DIR"))
        return;
    QFile sheet(QStringLiteral(":/theme.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        panel->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // The sheet can change the size the panel asks for, so the panel is fitted again before the
    // picture is taken.
    panel->adjustSize();
    TevkTestScreens::saveScreenshot(panel, name);
}
} // namespace

// Qt Test runs the private slots as separate cases. Each one builds its own panel, so no selection
// or typed value carries over to the next.
class TestTransformPanels : public QObject
{
    Q_OBJECT
private slots:
    void positionShowsWithoutSending();
    void positionSendsTypedValues();
    void positionButtons();
    void autoArrangeButtonIsItsState();
    void rotationSendsDifferencesAndClears();
    void rotationSelectFaceMode();
    void sizeInMillimetres();
    void sizeInInches();
    void sizeMixedAndDeselected();
};

// Values that come from the model must be shown without going back to the observer as edits;
// otherwise showing a position would itself move the model.
void TestTransformPanels::positionShowsWithoutSending()
{
    RecordingObserver observer;
    TevkPositionWin panel;
    panel.setModel(&observer);
    QCOMPARE(panel.width(), 224);
    QVERIFY(panel.findChild<QLabel*>(QStringLiteral("title_label")));
    const auto f = fields(&panel);
    // A panel that has been told of no model keeps its fields disabled; the selection below
    // enables them.
    QVERIFY(!f[0]->isEnabled());
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(1500, -2.5f, 3), QVector3D(10, 10, 10), 1, 1));
    QVERIFY(f[0]->isEnabled());
    QCOMPARE(f[0]->value(), 1000.0); // clamped by the field
    QCOMPARE(f[1]->value(), -2.5);
    // A move made elsewhere updates the fields the same way, again without a call to the observer.
    panel.onMovedModel(QVector3D(4, 5, 6));
    QCOMPARE(f[2]->value(), 6.0);
    QVERIFY(observer.calls.isEmpty());
    shoot(&panel, QStringLiteral("position_panel"));
    // Deselecting puts the fields back to 0 and disables them. That changes values too, so the
    // recorder is checked once more.
    panel.onDeselectedModel();
    QCOMPARE(f[0]->value(), 0.0);
    QVERIFY(!f[0]->isEnabled());
    QVERIFY(observer.calls.isEmpty());
}

void TestTransformPanels::positionSendsTypedValues()
{
    RecordingObserver observer;
    TevkPositionWin panel;
    panel.setModel(&observer);
    panel.show();
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(1, 2, 3), QVector3D(10, 10, 10), 1, 1));
    const auto f = fields(&panel);
    // One edited field sends the whole position: X becomes 12 while 2 and 3 are taken over from
    // the selection.
    type(f[0], QStringLiteral("12"));
    QCOMPARE(observer.calls, QStringList{QStringLiteral("move 12 2 3")});
    observer.calls.clear();
    // Steps are sent one by one: Z goes from 3 to 4 to 5, with X still at the 12 typed before.
    f[2]->stepUp();
    f[2]->stepUp();
    QCOMPARE(observer.calls, (QStringList{QStringLiteral("move 12 2 4"), QStringLiteral("move 12 2 5")}));
}

void TestTransformPanels::positionButtons()
{
    RecordingObserver observer;
    TevkPositionWin panel;
    panel.setModel(&observer);
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(7, 8, 5), QVector3D(10, 10, 10), 1, 1));
    // Centering sets X and Y to 0 but keeps the height, hence "move 0 0 5" for a model at 7, 8, 5.
    button(&panel, QStringLiteral("Centered"))->click();
    button(&panel, QStringLiteral("To Platform"))->click();
    button(&panel, QStringLiteral("Duplicate"))->click();
    // The first copy went out with the flag off and the panel's own gap of 2; the second must pick
    // up the ticked box and the new gap of 3.5.
    panel.findChild<QCheckBox*>()->setChecked(true);
    fields(&panel)[3]->setValue(3.5);
    button(&panel, QStringLiteral("Duplicate"))->click();
    // Mirror X is sent as axis 1, whereas rotation and size count their axes from 0.
    button(&panel, QStringLiteral("Mirror X"))->click();
    QCOMPARE(observer.calls,
             (QStringList{QStringLiteral("move 0 0 5"), QStringLiteral("floor"), QStringLiteral("duplicate 0 2"),
                          QStringLiteral("duplicate 1 3.5"), QStringLiteral("mirror 1")}));
}

// The caption doubles as the state: a click starts or cancels depending on what the button reads.
// The shared list keeps the order across three signals, which separate spies would not show.
void TestTransformPanels::autoArrangeButtonIsItsState()
{
    TevkPositionWin panel;
    QStringList order;
    connect(&panel, &TevkPositionWin::postModelSpaceValue, this,
            [&order](double mm) { order << QStringLiteral("spacing %1").arg(mm); });
    connect(&panel, &TevkPositionWin::autoArrange, this, [&order]() { order << QStringLiteral("start"); });
    connect(&panel, &TevkPositionWin::cancelLayout, this, [&order]() { order << QStringLiteral("cancel"); });
    TevkTextButton* arrange = button(&panel, QStringLiteral("Auto Arrange"));
    // No model has been announced to this panel, yet the button has to be usable.
    QVERIFY(arrange && arrange->isEnabled());
    fields(&panel)[3]->setValue(3.5); // posted at once, also while idle
    // Starting posts the spacing again ahead of the start signal, so the receiver has the gap
    // before it arranges. That is the second "spacing 3.5" in the list.
    arrange->click();
    QCOMPARE(arrange->text(), QStringLiteral("Cancel Arrange"));
    arrange->click();
    QCOMPARE(arrange->text(), QStringLiteral("Auto Arrange"));
    QCOMPARE(order, (QStringList{QStringLiteral("spacing 3.5"), QStringLiteral("spacing 3.5"), QStringLiteral("start"),
                                 QStringLiteral("cancel")}));
    // Starts a third time, so that the reset is tested from the "Cancel Arrange" state and not
    // from idle.
    arrange->click();
    panel.resetAutoArrangeBtn(true);
    QCOMPARE(arrange->text(), QStringLiteral("Auto Arrange"));
    QVERIFY(arrange->isEnabled());
}

// The panel sends turns, not absolute angles: what goes out is the change since the last value,
// and a typed angle is cleared afterwards.
void TestTransformPanels::rotationSendsDifferencesAndClears()
{
    RecordingObserver observer;
    TevkRotation panel;
    panel.setModel(&observer);
    panel.show();
    panel.onHaveModel();
    panel.onSelectedModel(NotifySelectModelArgs());
    const auto f = fields(&panel);
    // Field 2 gives axis 2. Once the 90 is sent the fields read 0 again, so typing 90 a second
    // time would mean another quarter turn.
    type(f[2], QStringLiteral("90"));
    QCOMPARE(observer.calls, QStringList{QStringLiteral("rotate 2 90")});
    for (QDoubleSpinBox* field : f)
        QCOMPARE(field->value(), 0.0);
    observer.calls.clear();
    // Steps accumulate in the field but are sent as differences: it goes from 0 to -1 to -2, and
    // two calls of -1 go out. Sending -2 the second time would turn the model by 3 in total.
    f[1]->stepDown();
    f[1]->stepDown();
    QCOMPARE(observer.calls, (QStringList{QStringLiteral("rotate 1 -1"), QStringLiteral("rotate 1 -1")}));
    QCOMPARE(f[1]->value(), -2.0);
    shoot(&panel, QStringLiteral("rotation_panel"));
    panel.findChild<TevkPushButton*>()->click();
    QCOMPARE(observer.calls.last(), QStringLiteral("resetRotate"));
}

// The align button asks for a mode by signal, and its checked state also follows the mode reported
// back.
void TestTransformPanels::rotationSelectFaceMode()
{
    TevkRotation panel;
    QSignalSpy modes(&panel, &TevkRotation::changeOperationMode);
    TevkTextButton* align = button(&panel, QStringLiteral("Align Bottom Plane"));
    align->click();
    // Mode 10 is the one the button stands for; a report of another mode, here 2, has to uncheck
    // it.
    panel.onOperationModeChanged(10);
    QVERIFY(align->isChecked());
    panel.onOperationModeChanged(2);
    QVERIFY(!align->isChecked());
    // With no report in between, the first of these clicks checks the button and the second
    // unchecks it. Including the click at the start that makes three requests: switching on asked
    // for 10, switching off asks for 3.
    align->click();
    align->click();
    QCOMPARE(modes.count(), 3);
    QCOMPARE(modes[0][0].toInt(), 10);
    QCOMPARE(modes[2][0].toInt(), 3);
    // Without a selection the fields and the reset button are disabled, but the align button stays
    // usable.
    panel.onDeselectedModel();
    QVERIFY(!fields(&panel)[0]->isEnabled());
    QVERIFY(!panel.findChild<TevkPushButton*>()->isEnabled());
    QVERIFY(align->isEnabled());
}

void TestTransformPanels::sizeInMillimetres()
{
    RecordingObserver observer;
    TevkSizeSetWin panel;
    panel.setModel(&observer);
    panel.show();
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(), QVector3D(20, 30, 40), 1, 1));
    const auto f = fields(&panel); // X, Y, Z, scale
    // Sizes show two decimals and two blanks before the unit, while the scale shows three decimals
    // and no unit.
    QCOMPARE(f[0]->text(), QStringLiteral("20.00  mm"));
    QCOMPARE(f[2]->value(), 40.0);
    QCOMPARE(f[3]->text(), QStringLiteral("1.000"));
    QVERIFY(panel.findChildren<QRadioButton*>()[0]->isChecked());
    QVERIFY(observer.calls.isEmpty());
    shoot(&panel, QStringLiteral("size_panel"));
    // Field 3 is reported as axis 3, with factor 1 because the panel works in millimetres.
    type(f[3], QStringLiteral("2"));
    QCOMPARE(observer.calls, QStringList{QStringLiteral("scale 2 3 2 1 0")});
    // Two clicks switch the lock on and off again, so the panel ends up not uniform and the last
    // figure below is 0.
    panel.findChildren<TevkPushButton*>()[0]->click(); // lock
    panel.findChildren<TevkPushButton*>()[0]->click();
    QVERIFY(!panel.isUniform());
    // Clicking a radio button that is already checked emits clicked() but not toggled(), so the
    // panel has to react to the click. The call carries the current scale of 2.
    panel.findChildren<QRadioButton*>()[0]->click(); // "mm" again: sent again
    QCOMPARE(observer.calls.last(), QStringLiteral("scale 1 3 2 1 0"));
}

void TestTransformPanels::sizeInInches()
{
    RecordingObserver observer;
    TevkSizeSetWin panel;
    panel.setModel(&observer);
    panel.show();
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(), QVector3D(20, 30, 40), 1, 0));
    const auto f = fields(&panel);
    // The model's size stays in millimetres and is divided by 25.4 for display: 20 / 25.4 = 0.787,
    // shown as 0.79.
    QCOMPARE(f[0]->text(), QStringLiteral("0.79  in"));
    QCOMPARE(f[1]->text(), QStringLiteral("1.18  in"));
    QCOMPARE(f[2]->text(), QStringLiteral("1.57  in"));
    // The typed number goes out as it stands, 1, and the factor 25.4 tells the receiver how to get
    // millimetres from it.
    type(f[0], QStringLiteral("1"));
    QCOMPARE(observer.calls, QStringList{QStringLiteral("scale 2 0 1 25.4 0")});
    NotifyScaleArgs scaled;
    scaled.size = QVector3D(25.4f, 50.8f, 76.2f);
    scaled.scale = 1.27f;
    panel.onScaledModel(scaled);
    // 50.8 mm reads as 2 in. The spin box rounds to its decimals, which removes the float error,
    // so an exact compare holds. The report itself must not cause a second call.
    QCOMPARE(f[1]->value(), 2.0);
    QCOMPARE(f[3]->value(), 1.27);
    QCOMPARE(observer.calls.size(), 1);
}

// Unit code 2 belongs to neither unit: the fields are locked until the user picks one, so the unit
// buttons must stay enabled.
void TestTransformPanels::sizeMixedAndDeselected()
{
    RecordingObserver observer;
    TevkSizeSetWin panel;
    panel.setModel(&observer);
    panel.onHaveModel();
    panel.onSelectedModel(selection(QVector3D(), QVector3D(20, 30, 40), 1.5f, 2));
    const auto units = panel.findChildren<QRadioButton*>();
    QVERIFY(!units[0]->isChecked() && !units[1]->isChecked());
    for (QDoubleSpinBox* field : fields(&panel))
        QVERIFY(!field->isEnabled());
    QVERIFY(units[0]->isEnabled());
    // Choosing a unit sends the scale of the selection, 1.5, unchanged on axis 3.
    units[0]->click();
    QCOMPARE(observer.calls, QStringList{QStringLiteral("scale 1 3 1.5 1 0")});
    panel.onDeselectedModel();
    const auto f = fields(&panel);
    // After deselecting, a size field rests at 0.01 and not at 0, the scale at 1, and the suffix
    // is back to millimetres, all without another call.
    QCOMPARE(f[0]->value(), 0.01);
    QCOMPARE(f[3]->text(), QStringLiteral("1.000"));
    QCOMPARE(f[0]->suffix(), QStringLiteral("  mm"));
    QCOMPARE(observer.calls.size(), 1);
}

// The class is declared in a source file, so the moc output has to be included here for its slots
// to be found.
TEVK_TEST_MAIN(TestTransformPanels)
#include "tst_transform_panels.moc"
