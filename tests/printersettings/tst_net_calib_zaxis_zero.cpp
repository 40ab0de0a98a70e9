// The Z zero dialog against the printer simulator: the frames of Lock, Unlock and Yes, No and the
// close button sending nothing, and the refusal without a panel.
#include "TevkPrintProcessWid.h"
#include "TevkResetZAxizDlg.h"
#include "TevkTestEnv.h"
#include "helper_calib_printer.h"

#include <QPushButton>

// Each test opens its own dialog on a fresh simulator, so the frame lists hold only what that
// dialog sent.
class TestZAxisZero : public QObject
{
    Q_OBJECT
private slots:
    void lockUnlockLockStaysOpen();
    void yesSetsZeroAndCloses();
    void noAndCloseSendNothing_data();
    void noAndCloseSendNothing();
    void noPanelRefused();
};

namespace {
QPushButton* button(QWidget& w, const char* name)
{
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}
} // namespace

// Every click sends its own frame, the repeated Lock included, so the dialog does not drop a
// command for having been sent before. None of the three clicks closes it.
void TestZAxisZero::lockUnlockLockStaysOpen()
{
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkResetZAxizDlg dialog(printer.panel(), printer.panel());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.show();
    button(dialog, "lock")->click();
    button(dialog, "unlock")->click();
    button(dialog, "lock")->click();
    QVERIFY(printer.waitFrames(3));
    QCOMPARE(printer.settledFrames(), (QStringList{"13/1f 01", "13/20 01", "13/1f 01"}));
    QVERIFY(dialog.isVisible());
}

void TestZAxisZero::yesSetsZeroAndCloses()
{
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkResetZAxizDlg dialog(printer.panel(), printer.panel());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.show();
    // As the default button, Yes is also what the Enter key triggers.
    QVERIFY(button(dialog, "ok")->isDefault());
    button(dialog, "ok")->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(printer.waitFrames(1));
    // Exactly one frame: neither setSN nor closing the dialog adds one of its own.
    QCOMPARE(printer.settledFrames(), QStringList{"13/0d 03"});
}

void TestZAxisZero::noAndCloseSendNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("No") << "m_pMessageboxBtnNo";
    QTest::newRow("close button") << "m_pBtnAboutusClose";
}

void TestZAxisZero::noAndCloseSendNothing()
{
    QFETCH(QString, name);
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkResetZAxizDlg dialog(printer.panel(), printer.panel());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.show();
    button(dialog, name.toLatin1().constData())->click();
    QVERIFY(!dialog.isVisible());
    // Gives a frame sent late the time to arrive; an immediate check would pass too early.
    QTest::qWait(300);
    // Opening sends no read either, unlike the compensation dialog, so the whole list has to be
    // empty.
    QCOMPARE(printer.frames(), QStringList{});
}

// With no panel given, setSN returns false after naming the serial number in a box, and the dialog
// does not show itself.
void TestZAxisZero::noPanelRefused()
{
    CalibBoxes boxes;
    TevkResetZAxizDlg dialog(nullptr, nullptr);
    QVERIFY(!dialog.setSN("SN-GONE"));
    QCOMPARE(boxes.seen, QStringList{"No Printer Error| The printer SN-GONE could not be detected."});
    QVERIFY(!dialog.isVisible());
}

TEVK_TEST_MAIN(TestZAxisZero)
#include "tst_net_calib_zaxis_zero.moc"
