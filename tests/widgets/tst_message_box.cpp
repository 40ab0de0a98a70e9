// The message box: the answer of each button, which buttons show, the remembered "Don't show this
// again" choice in the settings and its reset when the version changes, the fixed width, the
// position, the modal path answered through the keyboard and the mouse, and a box whose parent or
// watched widget goes away while it is open.
#include "TevkMessageBox.h"
#include "TevkModalAnswerer.h"
#include "TevkTestEnv.h"
#include "helper_widgets.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopedPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>

using namespace WidgetsTestHelper;

namespace {
const QString kKey = "TevkPrintProcessWid::onReceiveMessage";
// QSettings reads each slash as a step into a group, so a flag sits under this path with the
// message key as its last part. kKey has colons but no slash and therefore stays one key.
const QString kFlagPath = "USERLAYOUT/MESSAGEBOX/TEVK/Gui/messageBox/";
const QString kVersionKey = "USERLAYOUT/MESSAGEBOX/Version";
// The two literals are joined at compile time, so the macro must be a string literal itself.
const QString kThisVersion = QStringLiteral("VERSION:" TEVK_VERSION_NUMBER);

// Gives null when the box has no button of that name. The callers use the result at once, so they
// must pass a name that exists.
QPushButton* button(QWidget& box, const QString& name)
{
    return box.findChild<QPushButton*>(name);
}

// Clicks the named button (ticking the check box first when asked) and answers what the box ended with.
TevkMessageBox::AnswerHook clicking(const QString& name, bool tick = false)
{
    // The captures are copies because the hook is called after this function has returned. The
    // tick comes before the click, since the click ends the box and fixes its result.
    return [name, tick](TevkMessageBox& box) {
        if (tick)
            box.findChild<QCheckBox*>("m_pCBDontShow")->setChecked(true);
        button(box, name)->click();
        return box.result();
    };
}

int keyedInfo(const QString& key = kKey)
{
    return TevkMessageBox::info(key, nullptr, QPoint(), "No Resin Warning", "The vat is empty.", "OK");
}

// An invalid QVariant means nothing was ever stored, which the tests tell apart from a stored
// false. False stands for a message that is no longer shown, true for one that was answered
// without the tick.
QVariant flag(const QString& key = kKey)
{
    return QSettings().value(kFlagPath + key);
}
} // namespace

// Opens message boxes through their static entry points and checks the answers, the looks, the
// place on screen and the flags stored in QSettings. A box is answered in one of two ways: an
// answer hook receives the box and returns the result, or, with no hook set, m_answerer acts on
// the modal dialog while the opening call waits. The hook and the settings are shared by the whole
// process, so init resets both before each run. Either way of answering must be set up before the
// box is opened, because the call returns only with the answer.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultPerButton_data();
    void resultPerButton();
    void buttonsShowOnlyWithText_data();
    void buttonsShowOnlyWithText();
    void iconPerEntryPoint_data();
    void iconPerEntryPoint();
    void widthFixedHeightFollowsText();

    void keyedChoiceRemembered_data();
    void keyedChoiceRemembered();
    void keyedMessageWritesItsVersion_data();
    void keyedMessageWritesItsVersion();
    void versionChangeForgetsChoices();
    void otherBoxesWriteNoFlag();
    void keyedBoxKeepsKeyWhileAnotherBoxIsOpen();

    void modalBoxAnsweredByMouse();
    void escapeAndReturn_data();
    void escapeAndReturn();
    void returnWithoutYesDoesNothing();
    void closeOnDestroyedRejects();
    void parentDeletedWhileOpen_data();
    void parentDeletedWhileOpen();
    void position_data();
    void position();
    void wholeOnScreenOverItsWindow_data();
    void wholeOnScreenOverItsWindow();

private:
    TevkModalAnswerer m_answerer;
};

// Qt Test calls this before each test function and again before each data row, so flags stored by
// one row cannot hide the message in the next.
void TestMessageBox::init()
{
    QSettings().clear();
    TevkMessageBox::setAnswerHook(nullptr);
}

// This also runs after a failed check, which returns from the test at once. Many hooks capture
// local variables by reference and must not stay set once those are gone.
void TestMessageBox::cleanup()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

// The answers are 1 for Yes, 2 for Cancel, 3 for No and 0 for Close. The loop adds a Yes and a
// Close row for each of the four entry points that offer a single answer button.
void TestMessageBox::resultPerButton_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("choise yes") << "choise"
                                << "m_pMessageboxBtnYes" << 1;
    QTest::newRow("choise cancel") << "choise"
                                   << "m_pMessageboxBtnCancel" << 2;
    QTest::newRow("choise no") << "choise"
                               << "m_pMessageboxBtnNo" << 3;
    QTest::newRow("choise close") << "choise"
                                  << "m_pMessageboxBtnClose" << 0;
    for (const char* entry : {"info", "error", "warning", "submit"}) {
        QTest::newRow(qPrintable(QString("%1 yes").arg(entry))) << entry << "m_pMessageboxBtnYes" << 1;
        QTest::newRow(qPrintable(QString("%1 close").arg(entry))) << entry << "m_pMessageboxBtnClose" << 0;
    }
}

void TestMessageBox::resultPerButton()
{
    QFETCH(QString, entry);
    QFETCH(QString, button);
    QFETCH(int, result);
    TevkMessageBox::setAnswerHook(clicking(button));
    // No row expects -1, so an entry name that matches none of the branches fails instead of
    // passing as Close.
    int answer = -1;
    // The text of the No button comes last, after a null argument, and not next to the Yes and
    // Cancel texts.
    if (entry == "choise")
        answer = TevkMessageBox::choise(nullptr, QPoint(), "Delete", "Delete it?", "Delete", "Keep", nullptr, "Later");
    else if (entry == "info")
        answer = TevkMessageBox::info(nullptr, QPoint(), "Info", "Done.", "OK");
    else if (entry == "error")
        answer = TevkMessageBox::error(nullptr, QPoint(), "Error", "Failed.", "OK");
    else if (entry == "warning")
        answer = TevkMessageBox::warning(nullptr, QPoint(), "Warning", "Careful.", "OK");
    else if (entry == "submit")
        answer = TevkMessageBox::submit(nullptr, QPoint(), "Sent", "Sent.", "OK");
    QCOMPARE(answer, result);
}

void TestMessageBox::buttonsShowOnlyWithText_data()
{
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("no");
    QTest::newRow("yes alone") << "OK"
                               << ""
                               << "";
    QTest::newRow("question") << "Delete"
                              << "Keep"
                              << "";
    QTest::newRow("all three") << "Save"
                               << "Cancel"
                               << "Discard";
    // All three buttons must be hidden here, and the check for the default button is skipped.
    QTest::newRow("no answer button") << ""
                                      << ""
                                      << "";
}

void TestMessageBox::buttonsShowOnlyWithText()
{
    QFETCH(QString, yes);
    QFETCH(QString, cancel);
    QFETCH(QString, no);
    bool checked = false;
    // The Qt Test macros leave a function with a plain return, which does not compile in a hook
    // that returns int. A mismatch is therefore answered with -1, and the comparison with 0
    // outside catches it.
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        const QVector<QPair<QString, QString>> expected{
            {"m_pMessageboxBtnYes", yes}, {"m_pMessageboxBtnCancel", cancel}, {"m_pMessageboxBtnNo", no}};
        for (const auto& e : expected) {
            QPushButton* b = button(box, e.first);
            // isHidden tells whether the button itself was hidden, whether or not its box is on
            // screen. In the question row the No text is empty, so that button must be hidden,
            // while the Yes button must be there and read Delete.
            if (b->isHidden() != e.second.isEmpty() || (!e.second.isEmpty() && b->text() != e.second))
                return -1;
        }
        // The confirming button is the default one and rightmost.
        if (!yes.isEmpty() && !button(box, "m_pMessageboxBtnYes")->isDefault())
            return -1;
        // Only the keyed info box shows the check box.
        if (!box.findChild<QWidget*>("m_pCBWidget")->isHidden())
            return -1;
        checked = true;
        return 0;
    });
    QCOMPARE(TevkMessageBox::choise(nullptr, QPoint(), "T", "Text", yes, cancel, nullptr, no), 0);
    // A box that was never handed to the hook could also end with 0, which is the answer for
    // Close. The flag proves that the checks ran to their end.
    QVERIFY(checked);
}

void TestMessageBox::iconPerEntryPoint_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("icon");
    QTest::newRow("info") << "info"
                          << ":/image/msg_info.png";
    QTest::newRow("keyed info") << "keyed"
                                << ":/image/msg_info.png";
    QTest::newRow("error") << "error"
                           << ":/image/msg_error.png";
    QTest::newRow("warning") << "warning"
                             << ":/image/msg_warn.png";
    QTest::newRow("submit") << "submit"
                            << ":/image/msg_right.png";
    QTest::newRow("choise") << "choise"
                            << ":/image/msg_choise.png";
}

void TestMessageBox::iconPerEntryPoint()
{
    QFETCH(QString, entry);
    QFETCH(QString, icon);
    // The label holds a pixmap, which keeps its pixels premultiplied; the file read as it is and
    // converted back differs by a rounding step in semi-transparent pixels on some processors, so
    // the expected picture takes the same way into a pixmap and out again.
    const QImage expected = QPixmap(icon).toImage();
    QVERIFY2(!expected.isNull(), qPrintable(icon));
    // Stays a null image if the hook is not called. The expected picture was just checked not to
    // be null, so the comparison then fails.
    QImage shown;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        shown = box.findChild<QLabel*>("m_pMessageboxLabelImg")->pixmap(Qt::ReturnByValue).toImage();
        return 0;
    });
    if (entry == "info")
        TevkMessageBox::info(nullptr, QPoint(), "T", "x", "OK");
    else if (entry == "keyed")
        keyedInfo();
    else if (entry == "error")
        TevkMessageBox::error(nullptr, QPoint(), "T", "x", "OK");
    else if (entry == "warning")
        TevkMessageBox::warning(nullptr, QPoint(), "T", "x", "OK");
    else if (entry == "submit")
        TevkMessageBox::submit(nullptr, QPoint(), "T", "x", "OK");
    else
        TevkMessageBox::choise(nullptr, QPoint(), "T", "x", "Yes", "No");
    QCOMPARE(shown, expected);
}

void TestMessageBox::widthFixedHeightFollowsText()
{
    // A default QSize is invalid, and the hook uses that to tell the calls apart: the first box
    // fills shortBox, the second finds it valid and fills longBox.
    QSize shortBox;
    QSize longBox;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        (shortBox.isValid() ? longBox : shortBox) = box.size();
        return 0;
    });
    TevkMessageBox::info(nullptr, QPoint(), "Info", "Short.", "OK");
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += "The model is larger than the build area of the printer. ";
    TevkMessageBox::info(nullptr, QPoint(), "Info", longText, "OK");
    QCOMPARE(shortBox.width(), 440);
    QCOMPARE(longBox.width(), 440);
    // The 40 sentences have to wrap within the same width. The margin of 100 pixels keeps a small
    // difference in height from passing as growth with the text.
    QVERIFY2(longBox.height() > shortBox.height() + 100,
             qPrintable(QString("%1 vs %2").arg(longBox.height()).arg(shortBox.height())));
}

void TestMessageBox::keyedChoiceRemembered_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("result");
    QTest::newRow("yes, ticked") << "m_pMessageboxBtnYes" << true << 1;
    // Close with the tick is remembered just like Yes with the tick: the flag becomes false
    // although the answer is 0.
    QTest::newRow("close, ticked") << "m_pMessageboxBtnClose" << true << 0;
    QTest::newRow("yes, not ticked") << "m_pMessageboxBtnYes" << false << 1;
    QTest::newRow("close, not ticked") << "m_pMessageboxBtnClose" << false << 0;
}

void TestMessageBox::keyedChoiceRemembered()
{
    QFETCH(QString, button);
    QFETCH(bool, ticked);
    QFETCH(int, result);
    bool checkBoxOffered = false;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        auto* check = box.findChild<QCheckBox*>("m_pCBDontShow");
        // Read before the click, because clicking() may set the tick itself. The box must offer
        // the choice and must not start with it already made.
        checkBoxOffered = !box.findChild<QWidget*>("m_pCBWidget")->isHidden() && !check->isChecked();
        // Builds the usual clicking hook and calls it at once on this box, so that the check box
        // can be looked at first.
        return clicking(button, ticked)(box);
    });
    QCOMPARE(keyedInfo(), result);
    QVERIFY(checkBoxOffered);
    // The flag says whether to go on showing the message, so it is the opposite of the tick.
    QCOMPARE(flag(), QVariant(!ticked));
    // The flag sits three group levels below USERLAYOUT/MESSAGEBOX.
    QSettings settings;
    settings.beginGroup("USERLAYOUT/MESSAGEBOX/TEVK/Gui/messageBox");
    // childKeys lists just the keys directly in the group. The single entry shows that the flag is
    // at the right depth and that nothing else was written beside it.
    QCOMPARE(settings.childKeys(), QStringList{kKey});
    settings.endGroup();

    int shownAgain = 0;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        ++shownAgain;
        return clicking("m_pMessageboxBtnYes")(box);
    });
    const int second = keyedInfo();
    // After a tick the second call shows no box and gives 0, the same number as Close. The counter
    // tells the two cases apart; without a tick the box appears once and the hook answers 1.
    QCOMPARE(shownAgain, ticked ? 0 : 1);
    QCOMPARE(second, ticked ? 0 : 1);
    // Another key is not affected.
    QCOMPARE(keyedInfo("SomeOtherMessage"), 1);
}

void TestMessageBox::keyedMessageWritesItsVersion_data()
{
    QTest::addColumn<QVariant>("rootVersion");
    QTest::newRow("first keyed message ever") << QVariant();
    // Written by anything else: it must not keep choices remembered under an older version.
    QTest::newRow("a top-level Version of this version") << QVariant(kThisVersion);
}

void TestMessageBox::keyedMessageWritesItsVersion()
{
    QFETCH(QVariant, rootVersion);
    // An invalid value is the row with empty settings, so nothing is prepared for it.
    if (rootVersion.isValid()) {
        QSettings settings;
        settings.setValue("Version", rootVersion);
        // The choice was stored under an older version, while the top-level Version already holds
        // the present one. Code that compared the top-level entry would see no change, keep the
        // false flag and never show the box.
        settings.setValue(kVersionKey, "VERSION:2.5.0.3");
        settings.setValue(kFlagPath + kKey, false);
    }
    int shown = 0;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        ++shown;
        return clicking("m_pMessageboxBtnYes")(box);
    });
    QCOMPARE(keyedInfo(), 1);
    QCOMPARE(shown, 1);
    QCOMPARE(QSettings().value(kVersionKey).toString(), kThisVersion);
    // The top-level entry must come out as it went in: absent in the first row, unchanged in the
    // second.
    QCOMPARE(QSettings().value("Version"), rootVersion);
}

void TestMessageBox::versionChangeForgetsChoices()
{
    {
        // This object lives in a block of its own, so it is gone, with its values written out,
        // before the message is asked for.
        QSettings settings;
        settings.setValue(kVersionKey, "VERSION:2.5.0.3");
        settings.setValue(kFlagPath + kKey, false);
        // A second flag in the same group must be forgotten too, although its message is not asked
        // for here. The Unrelated entry lies one group further out and must survive.
        settings.setValue(kFlagPath + "Another", false);
        settings.setValue("USERLAYOUT/MESSAGEBOX/Unrelated", 7);
    }
    QStringList flagsWhileShown;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        QSettings settings;
        settings.beginGroup("USERLAYOUT/MESSAGEBOX/TEVK/Gui/messageBox");
        // Listed while the box is open and before it is answered, so an empty list shows that the
        // old flags were dropped before the box appeared and not when the answer was stored.
        flagsWhileShown = settings.childKeys();
        return clicking("m_pMessageboxBtnYes")(box);
    });
    // Suppressed under the old version, shown again under the new one.
    QCOMPARE(keyedInfo(), 1);
    QCOMPARE(flagsWhileShown, QStringList());
    QSettings settings;
    QCOMPARE(settings.value(kVersionKey).toString(), kThisVersion);
    QVERIFY(!settings.contains(kFlagPath + "Another"));
    QCOMPARE(settings.value("USERLAYOUT/MESSAGEBOX/Unrelated").toInt(), 7);
    // The box was answered without the tick, so a new flag is written for this key, now with true.
    QCOMPARE(flag(), QVariant(true));
}

void TestMessageBox::otherBoxesWriteNoFlag()
{
    TevkMessageBox::setAnswerHook(clicking("m_pMessageboxBtnYes", true));
    QCOMPARE(keyedInfo(), 1); // now suppressed
    // Had the box been shown, the hook would have answered 1, so the 0 shows that no box came up.
    QCOMPARE(keyedInfo(), 0);
    // Ticking the (hidden) check box of an unkeyed box must not write anything.
    QCOMPARE(TevkMessageBox::error(nullptr, QPoint(), "Error", "Failed.", "OK"), 1);
    QSettings settings;
    settings.beginGroup("USERLAYOUT/MESSAGEBOX/TEVK/Gui/messageBox");
    // The hook ticked the error box as well. The group still holds the one key from the first
    // call, so that tick was stored nowhere.
    QCOMPARE(settings.childKeys(), QStringList{kKey});
    settings.endGroup();
    QCOMPARE(keyedInfo(), 0);
}

void TestMessageBox::keyedBoxKeepsKeyWhileAnotherBoxIsOpen()
{
    // A printer reply opens an error box while the keyed warning is still waiting for its answer.
    int nestedAnswer = -1;
    // The same hook serves both boxes and tells them apart by regsItem. The keyed box opens the
    // error box from inside its own answer; the error box has an empty regsItem and is answered at
    // once, which ends the nesting.
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        if (box.regsItem().isEmpty())
            return clicking("m_pMessageboxBtnYes")(box);
        nestedAnswer = TevkMessageBox::error(nullptr, QPoint(), "Error", "The printer is busy.", "OK");
        return clicking("m_pMessageboxBtnYes", true)(box);
    });
    QCOMPARE(keyedInfo(), 1);
    QCOMPARE(nestedAnswer, 1);
    // The tick is set after the inner box has closed. The outer box must still know its own key
    // then, or this flag would be missing.
    QCOMPARE(flag(), QVariant(false));
    QCOMPARE(keyedInfo(), 0);
}

void TestMessageBox::modalBoxAnsweredByMouse()
{
    applyTheme();
    QString text;
    for (int i = 0; i < 3; ++i)
        text += "The printer has run out of resin. Fill the vat before the print goes on. ";
    int width = 0;
    bool modal = false;
    // init left no hook in place, so the call below opens a real modal box and waits. The action
    // must be handed over first, as nothing after that call runs until the box is answered.
    m_answerer.act([&](QWidget* dialog) {
        width = dialog->width();
        modal = dialog->isModal() && QApplication::activeModalWidget() == dialog;
        dialog->findChild<QCheckBox*>("m_pCBDontShow")->setChecked(true);
        saveScreenshot(dialog, "message_box");
        QTest::mouseClick(button(*dialog, "m_pMessageboxBtnYes"), Qt::LeftButton);
    });
    QCOMPARE(TevkMessageBox::info(kKey, nullptr, QPoint(), "No Resin Warning", text, "OK"), 1);
    // Taken back ahead of the remaining checks, since a failing one leaves the function and the
    // theme would stay on for the tests that follow.
    qApp->setStyleSheet(QString());
    QVERIFY(m_answerer.answered());
    QVERIFY(modal);
    QCOMPARE(width, 440);
    QCOMPARE(flag(), QVariant(false));
}

void TestMessageBox::escapeAndReturn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("noText");
    QTest::addColumn<int>("answer");
    // A two-button question's left button may act ("No" clears the plate): Escape only dismisses.
    QTest::newRow("Escape, two buttons") << int(Qt::Key_Escape) << QString() << int(TevkMessageBox::Closed);
    // The box has a Cancel text in both Escape rows. What differs is the No text: with it Escape
    // means Cancel, without it Escape just closes the box.
    QTest::newRow("Escape, Yes/No/Cancel") << int(Qt::Key_Escape) << "No" << int(TevkMessageBox::Cancel);
    QTest::newRow("Return") << int(Qt::Key_Return) << QString() << int(TevkMessageBox::Yes);
}

void TestMessageBox::escapeAndReturn()
{
    QFETCH(int, key);
    QFETCH(QString, noText);
    QFETCH(int, answer);
    m_answerer.act([&](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key(key)); });
    QCOMPARE(TevkMessageBox::choise(nullptr, QPoint(), "Stop", "Stop the print?", "Stop", "Continue", nullptr, noText),
             answer);
    QVERIFY(m_answerer.answered());
}

void TestMessageBox::returnWithoutYesDoesNothing()
{
    // The state is noted in the action and checked after the call, because by then the box has
    // been closed through its Close button.
    bool openAfterReturn = false;
    m_answerer.act([&](QWidget* dialog) {
        QTest::keyClick(dialog, Qt::Key_Return);
        // Return and the Enter of the keypad are separate key codes in Qt, so both are tried.
        QTest::keyClick(dialog, Qt::Key_Enter);
        openAfterReturn = dialog->isVisible();
        button(*dialog, "m_pMessageboxBtnClose")->click();
    });
    QCOMPARE(TevkMessageBox::info(nullptr, QPoint(), "Busy", "Please wait.", QString()), 0);
    QVERIFY(openAfterReturn);
}

void TestMessageBox::closeOnDestroyedRejects()
{
    // Made with new because the timer below deletes it. It is passed as the last argument and not
    // as the parent, so the box is not its child and does not die along with it.
    auto* panel = new QWidget;
    bool sawBox = false;
    m_answerer.act([&](QWidget* dialog) {
        sawBox = dialog->isVisible();
        dialog->findChild<QCheckBox*>("m_pCBDontShow")->setChecked(true);
        // The zero timer puts the deletion off until this action has returned and the event loop
        // of the open box runs again.
        QTimer::singleShot(0, [panel] { delete panel; });
    });
    QCOMPARE(TevkMessageBox::info(kKey, nullptr, QPoint(), "No Resin Warning", "Empty.", "OK", panel), 0);
    QVERIFY(sawBox);
    // Closed by the panel, not answered: nothing remembered, the message still shows.
    QVERIFY(!flag().isValid());
    TevkMessageBox::setAnswerHook(clicking("m_pMessageboxBtnYes"));
    QCOMPARE(keyedInfo(), 1);
}

void TestMessageBox::parentDeletedWhileOpen_data()
{
    QTest::addColumn<bool>("closeOnParent");
    QTest::newRow("parent only") << false;
    QTest::newRow("closeOn is the parent") << true;
}

void TestMessageBox::parentDeletedWhileOpen()
{
    // A panel that goes away (printer disconnected, page closed) while its box waits for the user
    // takes the box with it; the program goes on.
    QFETCH(bool, closeOnParent);
    auto* panel = new QWidget;
    panel->show();
    // A QPointer turns null when its object is destroyed, so it shows afterwards that the box
    // really went away with its parent and was not just hidden.
    QPointer<QWidget> openBox;
    m_answerer.act([&](QWidget* dialog) {
        openBox = dialog;
        dialog->findChild<QCheckBox*>("m_pCBDontShow")->setChecked(true);
        QTimer::singleShot(0, [panel] { delete panel; });
    });
    // The box is deleted while this very call is still waiting in it. The call must come back all
    // the same, with Closed as the answer.
    const int answer = TevkMessageBox::info(kKey, panel, QPoint(), "No Resin Warning", "Empty.", "OK",
                                            closeOnParent ? panel : nullptr);
    QCOMPARE(answer, int(TevkMessageBox::Closed));
    QVERIFY(m_answerer.answered());
    QVERIFY(openBox.isNull());
    QVERIFY(!flag().isValid());
    TevkMessageBox::setAnswerHook(clicking("m_pMessageboxBtnYes"));
    QCOMPARE(keyedInfo(), int(TevkMessageBox::Yes));
}

void TestMessageBox::position_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("given: its top-left corner there") << QPoint(321, 123);
    QTest::newRow("null: centred over the parent") << QPoint();
}

void TestMessageBox::position()
{
    QFETCH(QPoint, pos);
    // Within the screen and wide enough to hold the box at the given corner, so that nothing
    // moves the box back over it.
    QWidget window;
    // The window reaches from x 60 to 779. A box 440 wide placed at x 321 ends at 760 and so still
    // lies over it.
    window.setGeometry(60, 40, 720, 540);
    window.show();
    QRect shownAt;
    m_answerer.act([&](QWidget* dialog) {
        // Taken before the click, while the box is open at the place where it was shown.
        shownAt = dialog->frameGeometry();
        button(*dialog, "m_pMessageboxBtnYes")->click();
    });
    QCOMPARE(TevkMessageBox::warning(&window, pos, "Warning", "Careful.", "OK"), 1);
    QVERIFY(m_answerer.answered());
    // isNull is true for the point 0, 0, so a null position stands for none given, and the box is
    // then expected over the centre of the window.
    if (!pos.isNull()) {
        QCOMPARE(shownAt.topLeft(), pos);
        return;
    }
    const QPoint offset = shownAt.center() - window.frameGeometry().center();
    // Within a few pixels: the window system rounds the centre, and the box settles its height.
    QVERIFY2(qAbs(offset.x()) <= 8 && qAbs(offset.y()) <= 8,
             qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
}

void TestMessageBox::wholeOnScreenOverItsWindow_data()
{
    // Relative to the screen the tests run on (800 x 600 offscreen, 1600 x 1000 under xvfb).
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    // On 800 x 600 this gives 600 x 450, since 800 - 40 and 600 - 40 are both larger. A smaller
    // screen would shrink the window so that it keeps a margin.
    const QSize window(qMin(600, a.width() - 40), qMin(450, a.height() - 40));
    const QRect centred(a.center() - QPoint(window.width() / 2, window.height() / 2), window);
    QTest::addColumn<QRect>("parent"); // null: no parent
    QTest::addColumn<QPoint>("pos");
    // A maximised main window and a question asked at a panel's corner by the right edge: only the
    // first letters of its title showed.
    QTest::newRow("off right, maximised window") << a << QPoint(a.right() - 50, a.top() + 120);
    QTest::newRow("off bottom") << centred << QPoint(centred.left() + 20, a.bottom() - 20);
    QTest::newRow("off both, past the corner") << centred << QPoint(a.right() + 300, a.bottom() + 200);
    QTest::newRow("negative") << centred << QPoint(-300, -200);
    // Asked at its window's own corner, where it is whole over the window: kept.
    QTest::newRow("at the window's corner") << centred << centred.topLeft();
    QTest::newRow("none, with a parent") << centred << QPoint();
    QTest::newRow("none, without a parent") << QRect() << QPoint();
    QTest::newRow("given off screen, without a parent") << QRect() << QPoint(a.right() + 100, a.bottom() + 100);
    // The window starts 300 pixels before the right edge, so a strip 301 wide is visible. The box
    // is wider than that and has to cover the strip instead of lying within it.
    QTest::newRow("parent half past the right edge")
        << QRect(a.right() - 300, a.top() + 100, window.width(), window.height()) << QPoint();
    QTest::newRow("parent past the bottom-left corner, asked at its corner")
        << QRect(a.left() - 200, a.bottom() - 250, window.width() + 100, window.height())
        << QPoint(a.left() - 200, a.bottom() - 250);
    QTest::newRow("parent smaller than the box") << QRect(a.center(), QSize(200, 120)) << QPoint();
    QTest::newRow("parent smaller than the box, in the corner")
        << QRect(a.bottomRight() - QPoint(150, 90), QSize(200, 120)) << QPoint(a.right() - 10, a.bottom() - 10);
}

void TestMessageBox::wholeOnScreenOverItsWindow()
{
    QFETCH(QRect, parent);
    QFETCH(QPoint, pos);
    // Deletes the window on each way out, also when a failed check returns early. It stays null
    // for the rows without a parent.
    QScopedPointer<QWidget> window;
    if (parent.isValid()) {
        window.reset(new QWidget);
        window->setGeometry(parent);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        parent = window->frameGeometry(); // as the window system placed it
    }
    QString longText;
    for (int i = 0; i < 4; ++i)
        longText += "Are you sure to perform full LCD exposure for resin tank cleaning? ";
    QRect shownAt;
    QRect seenByHook;
    // The same box is opened twice, first for the hook and then as a real modal dialog. Both must
    // report the same rectangle, so tests that answer through the hook can rely on the geometry
    // they see.
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        seenByHook = box.geometry(); // frameless: the whole window, shown or not
        return 0;
    });
    TevkMessageBox::choise(window.data(), pos, "Full Screen Clean", longText, "Yes", "No");
    TevkMessageBox::setAnswerHook(nullptr);
    m_answerer.act([&](QWidget* dialog) {
        shownAt = dialog->frameGeometry();
        button(*dialog, "m_pMessageboxBtnYes")->click();
    });
    QCOMPARE(TevkMessageBox::choise(window.data(), pos, "Full Screen Clean", longText, "Yes", "No"), 1);
    QVERIFY(m_answerer.answered());
    // A test's answer sees the box where a person would.
    QCOMPARE(seenByHook, shownAt);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto where = [&] {
        return qPrintable(QString("box %1,%2 %3x%4 on %5x%6")
                              .arg(shownAt.x())
                              .arg(shownAt.y())
                              .arg(shownAt.width())
                              .arg(shownAt.height())
                              .arg(available.width())
                              .arg(available.height()));
    };
    QVERIFY2(available.contains(shownAt), where());
    // Without a parent window the one rule is that the box lies whole on the screen.
    if (!window)
        return;
    // Over the visible part of its window along each axis where it fits there; where it does not,
    // it covers that part.
    const QRect visible = parent.intersected(available);
    // Works on one axis with inclusive edges, and both lengths leave out the same one pixel, so
    // comparing them is fair. For a visible part of 499 to 799 and a box of 360 to 799, 439 is
    // more than 300; the box must then cover the part, and it does: 360 is not above 499 and 799
    // reaches 799.
    const auto overAlong = [](int low, int high, int overLow, int overHigh) {
        return high - low <= overHigh - overLow ? low >= overLow && high <= overHigh
                                                : low <= overLow && high >= overHigh;
    };
    QVERIFY2(overAlong(shownAt.left(), shownAt.right(), visible.left(), visible.right()), where());
    QVERIFY2(overAlong(shownAt.top(), shownAt.bottom(), visible.top(), visible.bottom()), where());
    if (pos.isNull()) {
        const QPoint offset = shownAt.center() - visible.center();
        // Centring is demanded only where the box fits both ways. Otherwise the box may have been
        // moved to stay on the screen, and its centre is no longer that of the visible part.
        const bool fits = shownAt.width() <= visible.width() && shownAt.height() <= visible.height();
        // QRect::center rounds to whole pixels, so a box and an area with odd and even sizes can
        // differ by one.
        if (fits)
            QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1, where());
    }
}

TEVK_TEST_MAIN(TestMessageBox)
#include "tst_message_box.moc"
