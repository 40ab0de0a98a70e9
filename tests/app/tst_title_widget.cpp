// The title bar: the printer-model selector that sets the current printer type for the whole
// program, its warnings, the page buttons, and dragging the window by the strip.
#include "TevkMessageBox.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "TevkTitleWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

namespace {

// Adds one entry per call, so a test can tell a type announced once from the same type announced
// twice.
struct CountingUpdater : TevkPrinterTypeUpdater
{
    QStringList seen;
    void updateType(const QString& type) override { seen << type; }
};

// Every message box answered at once; its texts kept.
struct Boxes
{
    // One entry per box: its non-empty label texts joined with a bar, for example "Warning|Unknown
    // printer type: QX 8.".
    QStringList seen;
    Boxes()
    {
        // The hook captures this object, so it has to be cleared before the object goes away.
        // Returning an answer lets the test go on without anyone clicking.
        TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
            QStringList texts;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            seen << texts.join('|');
            return int(TevkMessageBox::Closed);
        });
    }
    // Without this, a box opened by a later test would write into a destroyed list.
    ~Boxes() { TevkMessageBox::setAnswerHook(nullptr); }
};

} // namespace

// Each test builds its own title widget, but the settings, the type manager and the signed-in user
// are shared by the whole process. init() resets the first two in part; the tests that touch the
// user clear it themselves.
class TestTitleWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void entriesInOrder();
    void savedTypeSelected_data();
    void savedTypeSelected();
    void choosingAppliesOnce();
    void setPrinterModelAppliesOnceOrTwice_data();
    void setPrinterModelAppliesOnceOrTwice();
    void warnings_data();
    void warnings();
    void turnPage_data();
    void turnPage();
    void accountButtonSignedOutOpensSignIn();
    void logout_data();
    void logout();
    void maximisedDragEndsPastSlack_data();
    void maximisedDragEndsPastSlack();
    void dragMovesNormalWindow();

private:
    // Lives as long as the test object, so a registration made in one test would still be in force
    // in the next if init() did not take it back.
    CountingUpdater m_updater;
};

void TestTitleWidget::init()
{
    // With no saved model the selector starts at entry 0, "TORVU", which the tests without their
    // own saved value count on.
    QSettings().remove("Device");
    // Done here and not at the end of each test, because a failed QCOMPARE leaves the test
    // function at once and would skip it. Before the first test nothing is registered yet.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&m_updater);
    m_updater.seen.clear();
}

void TestTitleWidget::entriesInOrder()
{
    TevkTitleWidget title;
    QComboBox* combo = title.printerModelCombo();
    // The positions matter too: savedTypeSelected_data() expects "TORVU PRO JVX" at 14 and "kDUNL
    // 23" at 16, so a new entry in the middle shifts those numbers.
    const QStringList expected{"TORVU",      "TORVU 2",        "TORVU 2 PRO", "TORVU 2 PRO PLUS", "TORVU B",
                               "TORVU C",    "TORVU DJ2",      "TORVU J",     "TORVU J JVX",      "TORVU OL",
                               "TORVU PLUS", "TORVU PLUS JVX", "TORVU PRO",   "TORVU PRO OL",     "TORVU PRO JVX",
                               "kDUNL 15",   "kDUNL 23"};
    // Checked before the loop: a selector with more entries than the list would otherwise make
    // expected.at(i) run past its end.
    QCOMPARE(combo->count(), 17);
    for (int i = 0; i < combo->count(); ++i) {
        QCOMPARE(combo->itemText(i), expected.at(i));
        QCOMPARE(combo->itemData(i).toString(), expected.at(i));
    }
    QCOMPARE(title.height(), 50);
    // Page buttons and the account button wait for the main window.
    for (QPushButton* page : title.pageButtons())
        QVERIFY(page->isHidden());
    // isHidden() and not isVisible(): the title is not shown here, so isVisible() would be false
    // for its children whether or not they were hidden on purpose.
    QVERIFY(title.accountButton()->isHidden());
    QCOMPARE(title.helpMenu()->actions().size(), 4);
}

void TestTitleWidget::savedTypeSelected_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<int>("index");
    // An invalid QVariant means the key is not written at all, which differs from saving an empty
    // text.
    QTest::newRow("nothing saved") << QVariant() << 0;
    QTest::newRow("kDUNL 23") << QVariant("kDUNL 23") << 16;
    QTest::newRow("TORVU PRO JVX") << QVariant("TORVU PRO JVX") << 14;
    QTest::newRow("no entry: VK5") << QVariant("VK5") << 0;
    // The saved name has to match an entry exactly; another letter case falls back to entry 0, as
    // an unknown name does.
    QTest::newRow("letter case") << QVariant("kdunl 23") << 0;
}

void TestTitleWidget::savedTypeSelected()
{
    QFETCH(QVariant, saved);
    QFETCH(int, index);
    if (saved.isValid())
        QSettings().setValue("Device/Model", saved);
    // Registered before the widget is built, unlike in the other tests, so that a notification
    // sent from the constructor would be caught.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&m_updater);
    TevkTitleWidget title;
    QCOMPARE(title.printerModelCombo()->currentIndex(), index);
    // Shown, not applied: nobody is told and nothing is written back.
    QVERIFY(m_updater.seen.isEmpty());
    // In the "nothing saved" row both sides are invalid, which shows that the constructor did not
    // write a default.
    QCOMPARE(QSettings().value("Device/Model"), saved);
}

void TestTitleWidget::choosingAppliesOnce()
{
    TevkTitleWidget title;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&m_updater);
    // Moves from index 0 to 12. The index has to change, since QComboBox emits no change signal
    // when the same index is set again.
    title.printerModelCombo()->setCurrentIndex(title.printerModelCombo()->findText("TORVU PRO"));
    QCOMPARE(m_updater.seen, QStringList{"TORVU PRO"});
    QCOMPARE(QSettings().value("Device/Model").toString(), QString("TORVU PRO"));
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QString("TORVU PRO"));
}

void TestTitleWidget::setPrinterModelAppliesOnceOrTwice_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("times");
    // An index change applies the type once by itself, as choosingAppliesOnce() shows, and the
    // call applies it once more: two in all. If the model is already selected the index stays put
    // and one application is left.
    QTest::newRow("another selected") << "TORVU" << 2;
    QTest::newRow("already selected") << "TORVU PRO" << 1;
}

void TestTitleWidget::setPrinterModelAppliesOnceOrTwice()
{
    QFETCH(QString, selected);
    QFETCH(int, times);
    // The constructor picks the starting selection from this value, so it has to be saved before
    // the widget exists.
    QSettings().setValue("Device/Model", selected);
    TevkTitleWidget title;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&m_updater);
    title.setPrinterModel("TORVU PRO");
    QCOMPARE(m_updater.seen, QStringList(QVector<QString>(times, "TORVU PRO").toList()));
    QCOMPARE(title.printerModelCombo()->currentText(), QString("TORVU PRO"));
}

void TestTitleWidget::warnings_data()
{
    // The slot's name, called through the meta-object in warnings(). The three slots treat the
    // same input differently: an empty type is ignored by setPrinterType but brings the time-out
    // warning from the other two.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("warning"); // empty: no box
    QTest::addColumn<int>("applied");
    const QString timeout = "Warning|Connection timeout, please unplug and replug USB cable.";
    QTest::newRow("setPrinterType unknown") << "setPrinterType"
                                            << "TORVU 2 OL"
                                            << "Warning|Unknown printer type: TORVU 2 OL." << 0;
    QTest::newRow("setPrinterType empty") << "setPrinterType"
                                          << ""
                                          << "" << 0;
    QTest::newRow("setPrinterType current") << "setPrinterType"
                                            << "TORVU"
                                            << "" << 0;
    // Two applications, for the same reason as "another selected" in
    // setPrinterModelAppliesOnceOrTwice_data().
    QTest::newRow("setPrinterType other") << "setPrinterType"
                                          << "TORVU J"
                                          << "" << 2;
    QTest::newRow("setPrinterModel empty") << "setPrinterModel"
                                           << "" << timeout << 0;
    QTest::newRow("setPrinterModel unknown") << "setPrinterModel"
                                             << "QX 8"
                                             << "Warning|Unknown printer type: QX 8." << 0;
    QTest::newRow("changePrinterType empty") << "changePrinterType"
                                             << "" << timeout << 0;
    QTest::newRow("changePrinterType current") << "changePrinterType"
                                               << "TORVU"
                                               << "" << 0;
    QTest::newRow("changePrinterType other") << "changePrinterType"
                                             << "kDUNL 15"
                                             << "" << 2;
}

void TestTitleWidget::warnings()
{
    QFETCH(QString, slot);
    QFETCH(QString, type);
    QFETCH(QString, warning);
    QFETCH(int, applied);
    TevkTitleWidget title;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&m_updater);
    Boxes boxes;
    // invokeMethod() returns false if no invokable method has this name and a QString argument, so
    // a renamed slot fails here. The widget lives in this thread, so the call is direct and its
    // effects can be checked on the next line.
    QVERIFY(QMetaObject::invokeMethod(&title, slot.toLatin1().constData(), Q_ARG(QString, type)));
    QCOMPARE(boxes.seen, warning.isEmpty() ? QStringList{} : QStringList{warning});
    QCOMPARE(m_updater.seen.size(), applied);
    // A refused or ignored type leaves the selector at its starting entry. For "QX 8" that means
    // one box, no notification, "TORVU" still selected and no saved key.
    QCOMPARE(title.printerModelCombo()->currentText(), applied ? type : QString("TORVU"));
    QCOMPARE(QSettings().contains("Device/Model"), applied > 0);
}

void TestTitleWidget::turnPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("checked"); // -1: none
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("2") << "2" << 2;
    // Text that is no number ends at button 0, while a number past the last button leaves none
    // checked.
    QTest::newRow("not a number") << "x" << 0;
    QTest::newRow("past the buttons") << "7" << -1;
}

void TestTitleWidget::turnPage()
{
    QFETCH(QString, page);
    QFETCH(int, checked);
    TevkTitleWidget title;
    // Starting from checked buttons shows that turnPage() also unchecks the others and does not
    // merely check one.
    for (QPushButton* b : title.pageButtons())
        b->setChecked(true);
    title.turnPage(page);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(title.pageButtons().at(i)->isChecked(), i == checked);
    // A click leaves exactly its own button checked, though it toggled it.
    title.pageButtons().at(1)->click();
    // In row "1" button 1 is already checked, so the click toggles it off and the title has to
    // check it again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(title.pageButtons().at(i)->isChecked(), i == 1);
}

void TestTitleWidget::accountButtonSignedOutOpensSignIn()
{
    TevkStore::User::getInstance().clear();
    TevkTitleWidget title;
    // Pressing the account button while signed out should act as a click on the sign-in button, so
    // that button's signal is watched.
    QSignalSpy signIn(static_cast<QAbstractButton*>(title.loginButton()), &QAbstractButton::clicked);
    title.accountButton()->show();
    emit title.accountButton()->pressed();
    QCOMPARE(signIn.size(), 1);
    QVERIFY(!title.accountButton()->isChecked());
    QVERIFY(!title.accountButton()->isDown());
}

void TestTitleWidget::logout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("signedOut");
    QTest::newRow("Yes") << int(TevkMessageBox::Yes) << true;
    QTest::newRow("No") << int(TevkMessageBox::Cancel) << false;
    // Closing the box counts as "No": only an explicit Yes signs the user out.
    QTest::newRow("box closed") << int(TevkMessageBox::Closed) << false;
}

void TestTitleWidget::logout()
{
    QFETCH(int, answer);
    QFETCH(bool, signedOut);
    TevkTitleWidget title;
    // The visibility checks below need a shown parent, since a child of a hidden widget is not
    // visible either.
    title.show();
    // Any id other than -1 would do; -1 is what the user holds after signing out.
    TevkStore::User::getInstance().setCustomer_id(42);
    title.loginButton()->hide();
    title.accountButton()->show();
    QStringList seen;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        for (QLabel* label : box.findChildren<QLabel*>())
            seen << label->text();
        return answer;
    });
    title.onLogout();
    // Cleared before the checks, because the hook refers to local variables and a failing check
    // returns from the function.
    TevkMessageBox::setAnswerHook(nullptr);
    QVERIFY(seen.contains("Are you sure to log out ?"));
    QCOMPARE(TevkStore::User::getInstance().customer_id(), signedOut ? -1 : 42);
    QCOMPARE(title.loginButton()->isVisible(), signedOut);
    QCOMPARE(title.accountButton()->isVisible(), !signedOut);
    if (signedOut)
        QCOMPARE(title.loginButton()->text(), QString("Log In"));
    TevkStore::User::getInstance().clear();
}

void TestTitleWidget::maximisedDragEndsPastSlack_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("stillPressed");
    // The slack is 20 pixels in either direction on either axis: a move of 20 keeps the drag, 21
    // ends it.
    QTest::newRow("20 right") << QPoint(20, 0) << true;
    QTest::newRow("21 right") << QPoint(21, 0) << false;
    QTest::newRow("20 up") << QPoint(0, -20) << true;
    QTest::newRow("21 down") << QPoint(0, 21) << false;
}

void TestTitleWidget::maximisedDragEndsPastSlack()
{
    QFETCH(QPoint, delta);
    QFETCH(bool, stillPressed);
    QWidget window;
    // The window owns the title and deletes it when it goes out of scope.
    auto* title = new TevkTitleWidget(&window);
    window.showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint before = window.pos();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(300, 20));
    QVERIFY(title->isDragPressed());
    // Built by hand to control the held buttons. A move event has no button of its own, so the
    // left button appears only in the set of held ones.
    QMouseEvent move(QEvent::MouseMove, QPointF(QPoint(300, 20) + delta), title->mapToGlobal(QPoint(300, 20) + delta),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &move);
    QCOMPARE(title->isDragPressed(), stillPressed);
    // A maximised window stays where it is whether or not the drag has ended.
    QCOMPARE(window.pos(), before);
}

void TestTitleWidget::dragMovesNormalWindow()
{
    QWidget window;
    auto* title = new TevkTitleWidget(&window);
    window.setGeometry(100, 100, 800, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(300, 20));
    // Worked out before the window moves, because mapToGlobal() gives another result afterwards.
    // It lies 40 right and 30 below the press at (300, 20), which is the distance expected of the
    // window.
    const QPoint to = title->mapToGlobal(QPoint(340, 50));
    // Two buttons held: no move.
    QMouseEvent both(QEvent::MouseMove, QPointF(340, 50), to, Qt::NoButton, Qt::LeftButton | Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(title, &both);
    QCOMPARE(window.pos(), start);
    QMouseEvent left(QEvent::MouseMove, QPointF(340, 50), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &left);
    // The window system may carry out the move later, so the position is polled and not compared
    // once.
    QTRY_COMPARE(window.pos(), start + QPoint(40, 30));
    // A double click starts no drag.
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(340, 50));
    // The release above ended the earlier drag, so a pressed state found after this event could
    // only come from the double click.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(10, 10), title->mapToGlobal(QPoint(10, 10)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(title, &dbl);
    QVERIFY(!title->isDragPressed());
}

TEVK_TEST_MAIN(TestTitleWidget)
#include "tst_title_widget.moc"
