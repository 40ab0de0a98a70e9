// The duration dialog of the maintenance actions: what exec() returns for each way of ending it,
// what the field lets the user type, and where the dialog can be dragged.
#include "TevkLineEdit.h"
#include "TevkMessageBox.h"
#include "TevkPushButton.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "tevkInputTime.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Runs exec() on the dialog, doing `act` once the dialog's event loop runs; collects the texts of
// any message box shown meanwhile.
int runDialog(tevkInputTime& dialog, const std::function<void()>& act, QStringList* boxes = nullptr)
{
    // The hook answers each box with Closed in the user's place, so a warning opened by a button
    // press cannot stay open and hold up exec().
    TevkMessageBox::setAnswerHook([boxes](TevkMessageBox& box) {
        if (boxes) {
            QStringList texts;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            *boxes << texts.join('|');
        }
        return int(TevkMessageBox::Closed);
    });
    // Queued before exec() starts, so `act` runs from the dialog's own event loop and can press
    // the buttons that end it. The dialog is the timer's context, so both timers lapse if it is
    // destroyed first.
    QTimer::singleShot(0, &dialog, act);
    // A safety net so a broken dialog fails the test instead of hanging it.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); });
    // The rows below expect 0 to 99, so a -1 here points to the safety net.
    const int result = dialog.exec();
    // The hook holds the caller's `boxes` pointer, which would dangle for later boxes if the hook
    // stayed set.
    TevkMessageBox::setAnswerHook(nullptr);
    return result;
}

} // namespace

class TestInputTime : public QObject
{
    Q_OBJECT
private slots:
    void result_data();
    void result();
    void typing_data();
    void typing();
    void emptyFieldWarnsWithCallersMessage();
    void dragOnlyFromTopStrip_data();
    void dragOnlyFromTopStrip();
};

void TestInputTime::result_data()
{
    QTest::addColumn<QString>("typed"); // null: the preset text is kept
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("expected");
    QTest::newRow("preset, OK") << QString() << "ok" << 10;
    QTest::newRow("99, OK") << "99"
                            << "ok" << 99;
    QTest::newRow("1, OK") << "1"
                           << "ok" << 1;
    QTest::newRow("Return takes the default button") << "42"
                                                     << "return" << 42;
    // From here on a time is typed and then dropped. The field takes 1 to 99, so the 0 cannot be
    // confused with a time.
    QTest::newRow("Cancel") << "42"
                            << "cancel" << 0;
    QTest::newRow("close button") << "42"
                                  << "close" << 0;
    QTest::newRow("Escape") << "42"
                            << "escape" << 0;
}

void TestInputTime::result()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(int, expected);
    tevkInputTime dialog(nullptr, "Clean", "Exposure time", "Exposure Time cannot be null or empty.");
    const int got = runDialog(dialog, [&] {
        // Without clear() the keys would be added to the preset "10" instead of replacing it. A
        // null `typed` leaves the preset alone.
        if (!typed.isNull()) {
            dialog.valueEdit()->clear();
            QTest::keyClicks(dialog.valueEdit(), typed);
        }
        // A word not matched here falls to the last branch, so a misspelled ending in a row would
        // be sent as Escape. Return goes to the field, Escape to the dialog itself.
        if (ending == "ok")
            dialog.okButton()->click();
        else if (ending == "return")
            QTest::keyClick(dialog.valueEdit(), Qt::Key_Return);
        else if (ending == "cancel")
            dialog.cancelButton()->click();
        else if (ending == "close")
            dialog.closeButton()->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(got, expected);
}

// The keys stay as typed; the field then takes the whole of them as whole seconds 1 to 99, or
// refuses the whole and shows the time before (10) with a word: never what is left of the keys.
void TestInputTime::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0") << "0"
                       << "10" << true;
    QTest::newRow("10") << "10"
                        << "10" << false;
    QTest::newRow("99") << "99"
                        << "99" << false;
    // Accepted although the text changes: with a zero decimal part the value is still whole, and
    // the field is rewritten to 7.
    QTest::newRow("7,0") << "7,0"
                         << "7" << false;
    // Cutting the text to two digits would show 12; the refusal of the whole brings back 10.
    QTest::newRow("three digits") << "123"
                                  << "10" << true;
    QTest::newRow("a sign") << "-5"
                            << "10" << true;
    QTest::newRow("decimals") << "5.5"
                              << "10" << true;
    QTest::newRow("7.25, not 72") << "7.25"
                                  << "10" << true;
}

void TestInputTime::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    tevkInputTime dialog(nullptr, "Clean", "Exposure time", "empty");
    QCOMPARE(dialog.valueEdit()->text(), QString("10"));
    QSignalSpy refusals(dialog.valueEdit(), &TevkLineEdit::refused);
    // With the preset selected, the first key replaces it; otherwise the text compared below would
    // still hold "10".
    dialog.valueEdit()->selectAll();
    QTest::keyClicks(dialog.valueEdit(), keys);
    // Typing filters nothing: even "-5" stands in the field until takeTyped() judges it, rewrites
    // the text and reports a refusal by its return value and by one signal.
    QCOMPARE(dialog.valueEdit()->text(), keys);
    QCOMPARE(dialog.valueEdit()->takeTyped(), !refused);
    QCOMPARE(dialog.valueEdit()->text(), shown);
    QCOMPARE(refusals.count(), refused ? 1 : 0);
}

void TestInputTime::emptyFieldWarnsWithCallersMessage()
{
    tevkInputTime dialog(nullptr, "Clean", "Exposure time", "Exposure Time cannot be null or empty.");
    QStringList boxes;
    const int got = runDialog(
        dialog,
        [&] {
            dialog.valueEdit()->clear();
            dialog.okButton()->click();
        },
        &boxes);
    // The same 0 as for Cancel. A dialog that stayed open after the warning would be ended by the
    // safety net with -1.
    QCOMPARE(got, 0);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().contains("Exposure Time cannot be null or empty."), qPrintable(boxes.first()));
    QVERIFY(boxes.first().contains("Warning"));
}

void TestInputTime::dragOnlyFromTopStrip_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 0") << 0 << true;
    QTest::newRow("y 30, last row of the strip") << 30 << true;
    QTest::newRow("y 31, below the strip") << 31 << false;
}

void TestInputTime::dragOnlyFromTopStrip()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    tevkInputTime dialog(nullptr, "Clean", "Exposure time", "empty");
    dialog.move(200, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read only after the window is exposed, so that its first placement is not mistaken for a
    // drag.
    const QPoint start = dialog.pos();
    const QPoint press(200, pressY);
    QMouseEvent down(QEvent::MouseButtonPress, press, dialog.mapToGlobal(press), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&dialog, &down);
    // The row of the press decides, not where the pointer goes: from y 30 the move ends at y 45,
    // below the strip, and the dialog must still follow.
    const QPoint to = press + QPoint(25, 15);
    QMouseEvent move(QEvent::MouseMove, to, dialog.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, to, dialog.mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(&dialog, &up);
    QCOMPARE(dialog.pos(), moves ? start + QPoint(25, 15) : start);
    // After the release a move without a press does nothing.
    const QPoint after = dialog.pos();
    // The left button is still reported as held and the point is again (25, 15) away from the
    // press, so a drag left active would shift the dialog by that much once more.
    QMouseEvent stray(QEvent::MouseMove, to, dialog.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &stray);
    QCOMPARE(dialog.pos(), after);
}

TEVK_TEST_MAIN(TestInputTime)
#include "tst_input_time.moc"
