// The image buttons (frames from a strip, clicks from the mouse, the disabled frame following the
// enabled state), the printer button's text colour and the button group's signals.
#include "TevkButton.h"
#include "TevkButtonGroup.h"
#include "TevkPrinterBtn.h"
#include "TevkPushButton.h"
#include "TevkSelectPushButton.h"
#include "TevkTestEnv.h"
#include "TevkToolButton.h"
#include "helper_widgets.h"

#include <QSignalSpy>

using namespace WidgetsTestHelper;

namespace {
// The picture is measured two ways: the push button tests cut it into four frames, while the tool
// button test expects a button half the strip wide.
const QString kStrip = ":/image/lineedit_up";

// sendEvent() delivers before it returns, so the event can live on the stack and the caller can
// check the button's state on the next line. The event carries a type but no position.
void sendPlain(QWidget* target, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(target, &event);
}

// The frame of the strip the button is expected to show, over a transparent ground.
QImage stripFrame(const QString& path, int frame)
{
    const QImage strip = QImage(path).convertToFormat(QImage::Format_ARGB32);
    const int w = strip.width() / 4;
    return strip.copy(frame * w, 0, w, strip.height());
}

// Unlike renderOver(), this draws on a transparent ground, so the frame's alpha can be compared as
// well as its colour.
bool showsFrame(QWidget* button, const QString& path, int frame)
{
    QImage shown(button->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, pixels the button leaves
    // unpainted would be random.
    shown.fill(Qt::transparent);
    button->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    shown = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage expected = stripFrame(path, frame);
    // The loop below reads both images at the same coordinates, so their sizes must match first.
    if (shown.size() != expected.size())
        return false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            // Colour is ignored where the expected alpha is 16 or less. Premultiplied storage
            // leaves at most 17 levels per channel there, so converting back can shift a colour by
            // far more than the 3 allowed.
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            // Premultiplied round trips may move a translucent channel by one or two.
            if (std::abs(qAlpha(a) - qAlpha(b)) > 2 || (qAlpha(b) > 16 && !sameColor(a, b, 3)))
                return false;
        }
    return true;
}

// Flattens the recorded signals into (id, checked) pairs in the order they were emitted. The spied
// signal must have at least two arguments, or at(1) is out of range.
QList<QPair<int, bool>> toggles(const QSignalSpy& spy)
{
    QList<QPair<int, bool>> out;
    for (const QList<QVariant>& args : spy)
        out << qMakePair(args.at(0).toInt(), args.at(1).toBool());
    return out;
}
} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the test of the same name, which then runs once per row. Each test builds its own widgets, so
// none depends on what an earlier one left behind.
class TestButtons : public QObject
{
    Q_OBJECT
private slots:
    void stripDecidesSize();
    void pushButtonClicksOnEveryRelease_data();
    void pushButtonClicksOnEveryRelease();
    void pushButtonFramesFollowTheMouse();
    void disabledFrameFollowsEnabledState_data();
    void disabledFrameFollowsEnabledState();
    void buttonShowsPressedFrameWhileHeld();
    void selectButtonStaysSelected();
    void toolButtonClicksOnPress();
    void printerButtonColour();
    void groupSwitchesOthersOff();
    void groupWithThreeButtons();
    void groupMembership();
    void groupForgetsDestroyedButton();
};

void TestButtons::stripDecidesSize()
{
    const QImage strip(kStrip);
    // A missing resource would make the strip 0 by 0, and the size check below could then pass
    // with nothing loaded.
    QVERIFY(!strip.isNull());
    TevkPushButton button;
    button.loadPixmap(kStrip, false);
    QCOMPARE(button.size(), QSize(strip.width() / 4, strip.height()));
    TevkPushButton missing;
    // A strip that cannot be loaded must bring the button down to 0 by 0, not leave it at
    // QWidget's default size.
    missing.loadPixmap(":/image/no_such_strip", false);
    QCOMPARE(missing.size(), QSize(0, 0));
}

void TestButtons::pushButtonClicksOnEveryRelease_data()
{
    // The mouse button travels as an int, and QFETCH has to name exactly the column's type; the
    // test casts it back to Qt::MouseButton.
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("releaseAt");
    QTest::newRow("left, over the button") << int(Qt::LeftButton) << QPoint(3, 3);
    // A plain QPushButton would send no clicked for this row or the next: it answers the left
    // button and drops the click when the release falls outside it.
    QTest::newRow("right button") << int(Qt::RightButton) << QPoint(3, 3);
    QTest::newRow("dragged off the button") << int(Qt::LeftButton) << QPoint(200, 200);
}

void TestButtons::pushButtonClicksOnEveryRelease()
{
    QFETCH(int, button);
    QFETCH(QPoint, releaseAt);
    TevkPushButton b;
    b.loadPixmap(kStrip, false);
    // Checkable so that a click handled by the base would show up: it would flip isChecked() and
    // send clicked(true).
    b.setCheckable(true);
    QSignalSpy clicked(&b, &QPushButton::clicked);
    QSignalSpy pressed(&b, &QPushButton::pressed);
    QTest::mousePress(&b, Qt::MouseButton(button), Qt::NoModifier, QPoint(3, 3));
    QTest::mouseRelease(&b, Qt::MouseButton(button), Qt::NoModifier, releaseAt);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), false);
    // The base never sees the mouse: no pressed signal, no toggling.
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!b.isChecked());
    // The released button shows the disabled-looking frame until the mouse leaves or re-enters.
    QCOMPARE(b.getStatus(), TevkPushButton::ButtonDisabled);
    QVERIFY(showsFrame(&b, kStrip, 3));
}

void TestButtons::pushButtonFramesFollowTheMouse()
{
    TevkPushButton b;
    b.loadPixmap(kStrip, false);
    QVERIFY(showsFrame(&b, kStrip, 0));
    sendPlain(&b, QEvent::Enter);
    QCOMPARE(b.getStatus(), TevkPushButton::ButtonHover);
    QVERIFY(showsFrame(&b, kStrip, 1));
    // mouseClick() sends press and release together, so the pressed frame is not observed here;
    // what shows afterwards is frame 3, not the hover frame.
    QTest::mouseClick(&b, Qt::LeftButton);
    QVERIFY(showsFrame(&b, kStrip, 3));
    sendPlain(&b, QEvent::Leave);
    QVERIFY(showsFrame(&b, kStrip, 0));
}

void TestButtons::disabledFrameFollowsEnabledState_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    // Three kinds by three ways give nine rows. Qt Test stores the C strings as QString, which
    // matches the column types.
    for (const char* kind : {"TevkPushButton", "TevkButton", "TevkSelectPushButton"})
        for (const char* how : {"widget pointer", "slot", "parent"})
            QTest::newRow(qPrintable(QString("%1 via %2").arg(kind, how))) << kind << how;
}

void TestButtons::disabledFrameFollowsEnabledState()
{
    QFETCH(QString, kind);
    QFETCH(QString, how);
    // The parent owns whichever button is created below and deletes it at the end of the test. It
    // is also what the "parent" rows disable.
    QWidget parent;
    QPushButton* b = nullptr;
    // The status is read through the concrete type, since b is a plain QPushButton pointer;
    // converting to int lets one set of checks serve the three classes.
    std::function<int()> status;
    if (kind == "TevkPushButton") {
        auto* p = new TevkPushButton(&parent);
        p->loadPixmap(kStrip, false);
        status = [p] { return int(p->getStatus()); };
        b = p;
    } else if (kind == "TevkButton") {
        auto* p = new TevkButton(&parent);
        p->loadPixmap(kStrip);
        status = [p] { return int(p->getStatus()); };
        b = p;
    } else {
        auto* p = new TevkSelectPushButton(&parent);
        p->loadPixmap(kStrip);
        status = [p] { return int(p->getStatus()); };
        b = p;
    }
    // QWidget::setEnabled() is not virtual, so the first way bypasses a setEnabled() redeclared in
    // a button class, while the second looks the slot up by name at run time. The third reaches
    // the child without a setEnabled() call on it, as an EnabledChange event. A button that
    // updated its frame in its own setEnabled() would therefore fail some rows.
    auto setEnabled = [&](bool enabled) {
        if (how == "widget pointer")
            static_cast<QWidget*>(b)->setEnabled(enabled);
        else if (how == "slot")
            QMetaObject::invokeMethod(b, "setEnabled", Q_ARG(bool, enabled));
        else
            parent.setEnabled(enabled);
    };
    QSignalSpy clicked(b, &QPushButton::clicked);
    setEnabled(false);
    QCOMPARE(status(), 3);
    QVERIFY(showsFrame(b, kStrip, 3));
    // A disabled button ignores the mouse.
    sendPlain(b, QEvent::Enter);
    // QWidget::event() drops presses and releases on a disabled widget but still passes Enter and
    // Leave on, so for those two the button class itself has to keep the status at 3.
    QTest::mouseClick(b, Qt::LeftButton);
    sendPlain(b, QEvent::Leave);
    QCOMPARE(status(), 3);
    QCOMPARE(clicked.count(), 0);
    setEnabled(true);
    QCOMPARE(status(), 0);
    QVERIFY(showsFrame(b, kStrip, 0));
}

void TestButtons::buttonShowsPressedFrameWhileHeld()
{
    TevkButton b;
    b.loadPixmap(kStrip);
    int statusAtClick = -1;
    // The lambda runs inside the release event and so catches the status at the moment of the
    // click. If no click came, the -1 would remain and fail the check.
    connect(&b, &QPushButton::clicked, [&] { statusAtClick = b.getStatus(); });
    sendPlain(&b, QEvent::Enter);
    QTest::mousePress(&b, Qt::LeftButton);
    QCOMPARE(b.getStatus(), TevkButton::ButtonPressed);
    QVERIFY(showsFrame(&b, kStrip, 2));
    QTest::mouseRelease(&b, Qt::LeftButton);
    // clicked comes before the frame goes back to hover.
    QCOMPARE(statusAtClick, int(TevkButton::ButtonPressed));
    QCOMPARE(b.getStatus(), TevkButton::ButtonHover);
    sendPlain(&b, QEvent::Leave);
    QCOMPARE(b.getStatus(), TevkButton::ButtonNormal);
}

void TestButtons::selectButtonStaysSelected()
{
    TevkSelectPushButton b;
    b.loadPixmap(kStrip);
    QSignalSpy clicked(&b, &QPushButton::clicked);
    QList<int> states;
    // Each round records the status after the click, the leave and the enter. The nine values thus
    // read as 2, 2, 2, then 3, 0, 1, then 2, 2, 2, the last round showing that the button can be
    // selected again.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(&b, Qt::LeftButton);
        states << b.getStatus();
        sendPlain(&b, QEvent::Leave);
        states << b.getStatus();
        sendPlain(&b, QEvent::Enter);
        states << b.getStatus();
    }
    // Selected (2) ignores leave and enter; after the click to 3, leave shows 0 and enter 1.
    QCOMPARE(states, (QList<int>{2, 2, 2, 3, 0, 1, 2, 2, 2}));
    // The base sees the mouse too: an ordinary clicked signal per click.
    QCOMPARE(clicked.count(), 3);
}

void TestButtons::toolButtonClicksOnPress()
{
    TevkToolButton b;
    b.loadPixmap(kStrip);
    QCOMPARE(b.size(), QSize(QImage(kStrip).width() / 2, QImage(kStrip).height()));
    QSignalSpy clicked(&b, &QToolButton::clicked);
    // The press alone must bring the signal, and the count staying at 1 after the release shows
    // that the base adds no second click. The right button brings none, unlike on TevkPushButton.
    QTest::mousePress(&b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseRelease(&b, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QTest::mousePress(&b, Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
}

void TestButtons::printerButtonColour()
{
    const QColor grey(204, 204, 204);
    const QColor blue(51, 181, 229);
    TevkPrinterBtn b;
    b.setCheckable(true);
    b.setFixedSize(32, 32);
    // The y of 18 is also where the pixel count below splits the picture, so the two must change
    // together.
    b.setDisPlayPosition(QPoint(0, 18));
    b.setBtnName("TORVU PLUS");
    QCOMPARE(b.getTextColor(), grey);
    sendPlain(&b, QEvent::Enter);
    QCOMPARE(b.getTextColor(), blue);
    sendPlain(&b, QEvent::Leave);
    QCOMPARE(b.getTextColor(), grey);
    // Toggled on, the colour is the owner's to set and hovering keeps it.
    b.setChecked(true);
    b.setBtnColor(true);
    sendPlain(&b, QEvent::Leave);
    QCOMPARE(b.getTextColor(), blue);
    b.setBtnColor(false);
    sendPlain(&b, QEvent::Enter);
    QCOMPARE(b.getTextColor(), grey);
    // The name is written in the lower part, in the text colour, over the button's own look
    // (here a transparent one, as the printer bar's style sheet gives it a picture).
    b.setStyleSheet("QPushButton { border: none; background: transparent; }");
    b.setChecked(false);
    b.setBtnColor(true);
    const QImage image = renderOver(&b, Qt::black);
    // Text edges blend with the black ground yet keep their hue: a half-covered pixel is about
    // (25, 90, 114) and still counts, as 114 is above both 60 and 25 + 30.
    auto isBlue = [](QRgb p) { return qBlue(p) > 60 && qBlue(p) > qRed(p) + 30; };
    int above = 0;
    int below = 0;
    // The conditional picks which counter to add to, and the bool adds 0 or 1.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            (y < 18 ? above : below) += isBlue(image.pixel(x, y));
    QCOMPARE(above, 0);
    // A loose lower bound, because the number of text pixels depends on the font.
    QVERIFY(below > 10);
}

void TestButtons::groupSwitchesOthersOff()
{
    // Locals are destroyed in reverse order, so the buttons die before the group, which has to
    // cope with that.
    TevkButtonGroup group;
    QPushButton a;
    QPushButton b;
    a.setCheckable(true);
    b.setCheckable(true);
    group.addButton(&a, 1);
    group.addButton(&b, 2);
    a.setChecked(true);
    // The spy starts after a is switched on, so that toggle is not among the recorded ones.
    QSignalSpy spy(&group, &TevkButtonGroup::buttonToggled);
    b.click();
    QVERIFY(!a.isChecked());
    QVERIFY(b.isChecked());
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{1, false}, {2, true}}));
    spy.clear();
    // A second click switches the button off and leaves none on, where an exclusive QButtonGroup
    // would keep it checked. Button a was already off and is not reported again.
    b.click();
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{2, false}}));
    QVERIFY(!a.isChecked());
    QVERIFY(!b.isChecked());
}

void TestButtons::groupWithThreeButtons()
{
    TevkButtonGroup group;
    QPushButton buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i].setCheckable(true);
        group.addButton(&buttons[i], i + 5);
    }
    buttons[0].setChecked(true);
    QSignalSpy spy(&group, &TevkButtonGroup::buttonToggled);
    buttons[2].click();
    QList<QPair<int, bool>> got = toggles(spy);
    // One click brings three reports. Button 6 was never on and is still reported off, so a false
    // report does not prove a change.
    QCOMPARE(got.size(), 3);
    // The clicked button comes last; the others, in any order, are reported off.
    QCOMPARE(got.takeLast(), qMakePair(7, true));
    // takeLast() has removed the clicked button's entry; sorting the rest by id keeps the check
    // independent of the group's internal order.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, (QList<QPair<int, bool>>{{5, false}, {6, false}}));
}

void TestButtons::groupMembership()
{
    TevkButtonGroup group;
    QPushButton a;
    a.setCheckable(true);
    group.addButton(&a, 1);
    group.addButton(&a, 9); // already there: keeps id 1, connected once
    QSignalSpy spy(&group, &TevkButtonGroup::buttonToggled);
    a.click();
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{1, true}}));
    spy.clear();
    // The new id must apply to a button already connected: the next click, which switches a off,
    // reports 4.
    group.setId(&a, 4);
    a.click();
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{4, false}}));
    spy.clear();
    group.removeButton(&a);
    // The click still toggles the button, but the group must no longer hear it.
    a.click();
    QCOMPARE(spy.count(), 0);
    // A call that does not come from a member reports id 0.
    group.onOneButtonClicked(false);
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{0, false}}));
}

void TestButtons::groupForgetsDestroyedButton()
{
    TevkButtonGroup group;
    QPushButton a;
    auto* b = new QPushButton;
    a.setCheckable(true);
    b->setCheckable(true);
    group.addButton(&a, 1);
    group.addButton(b, 2);
    // The button dies while checked, so a group that kept its pointer would touch freed memory
    // when the click on a switches the others off.
    b->setChecked(true);
    delete b; // a panel closed with its tool button
    QSignalSpy spy(&group, &TevkButtonGroup::buttonToggled);
    a.click();
    QCOMPARE(toggles(spy), (QList<QPair<int, bool>>{{1, true}}));
}

TEVK_TEST_MAIN(TestButtons)
#include "tst_buttons.moc"
