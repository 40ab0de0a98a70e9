// The printer panel's firmware version: what it shows and offers per version, the decimal
// version checks, the printer's upgrade notice, the update replies and the service's answer.
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterCommandTypes.h"
#include "TevkProgressBar.h"
#include "TevkStoreHttpOper.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Stands in for the user at message boxes: while it lives, the hook records each box's texts and
// gives the fixed answer. The hook is one static slot that captures this object, so keep one
// instance at a time and neither copy nor move it.
struct Answers
{
    QStringList seen;
    std::function<void()> during;
    explicit Answers(int answer)
    {
        TevkMessageBox::setAnswerHook([this, answer](TevkMessageBox& box) {
            QStringList texts;
            // Labels without text are skipped, so they leave no empty field and an entry reads as
            // title|text.
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            seen << texts.join('|');
            if (during) {
                // Runs inside the first box only. It is moved out and cleared before the call,
                // because the action may open another box and re-enter this hook, where a still
                // set `during` would run again.
                auto once = std::move(during);
                during = nullptr;
                once();
            }
            return answer;
        });
    }
    ~Answers() { TevkMessageBox::setAnswerHook(nullptr); }
};

// Searches all descendants by object name and type. No match gives null, which the callers
// dereference at once, so these names must follow the panel's.
template <class W> W* child(TevkPrintProcessWid& panel, const char* name)
{
    return panel.findChild<W*>(QString::fromLatin1(name));
}

} // namespace

class TestPanelFirmware : public QObject
{
    Q_OBJECT
private slots:
    void versionDisplay_data();
    void versionDisplay();
    void versionChecks_data();
    void versionChecks();
    void upgradeNotice_data();
    void upgradeNotice();
    void transferEnd_data();
    void transferEnd();
    void failedStartSuppressesCompletion();
    void serviceAnswer_data();
    void serviceAnswer();
};

// The minor number is shown as sent, so 5.4 and 5.40 stay different texts. The print log follows
// decimal order instead: 5.40 and 5.9 have it like 5.4, while 5.10 and 5.35 count as lower and do
// not.
void TestPanelFirmware::versionDisplay_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("printLog");
    QTest::addColumn<bool>("mixShown");
    QTest::newRow("3.14") << 3 << 14 << "3.14" << false << false;
    QTest::newRow("3.5") << 3 << 5 << "3.5" << false << false;
    QTest::newRow("5.4") << 5 << 4 << "5.4" << true << false;
    QTest::newRow("5.40") << 5 << 40 << "5.40" << true << false;
    QTest::newRow("5.9") << 5 << 9 << "5.9" << true << false;
    QTest::newRow("5.10") << 5 << 10 << "5.10" << false << false;
    QTest::newRow("5.35") << 5 << 35 << "5.35" << false << false;
    QTest::newRow("6.0 keeps Mix") << 6 << 0 << "6.0" << true << true;
}

void TestPanelFirmware::versionDisplay()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    QFETCH(bool, printLog);
    QFETCH(bool, mixShown);
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    panel.onReceiveMessage(40, major, minor);
    QCOMPARE(child<QLabel>(panel, "printerVersion_lbl")->text(), text);
    // The panel is never shown here, so isVisible() would be false for its children. isVisibleTo()
    // tells whether the button would appear once the panel does.
    QCOMPARE(child<QPushButton>(panel, "printLog")->isVisibleTo(&panel), printLog);
    QCOMPARE(child<QPushButton>(panel, "mixBtn")->isVisibleTo(&panel), mixShown);
    QCOMPARE(panel.logManager()->supportPrintLogFunctionFlag(), printLog);
    QCOMPARE(panel.getFirmWareVersion_big(), major);
    QCOMPARE(panel.getFirmWareVersion_small(), minor);
}

void TestPanelFirmware::versionChecks_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("olderThan3_14");
    QTest::addColumn<bool>("below3_16");
    // Decimal, as the printers number their firmware: 3.5 and 3.9 are newer than 3.14 and 3.16.
    QTest::newRow("3.14") << "3.14" << false << true;
    QTest::newRow("3.13") << "3.13" << true << true;
    // 3.12 is an exception in the first check: it does not count as old although 3.13 does. A
    // plain comparison with 3.14 would fail this row.
    QTest::newRow("3.12") << "3.12" << false << true;
    QTest::newRow("3.5") << "3.5" << false << false;
    QTest::newRow("3.9") << "3.9" << false << false;
    QTest::newRow("3.15") << "3.15" << false << true;
    QTest::newRow("3.16") << "3.16" << false << false;
    QTest::newRow("4.0") << "4.0" << false << false;
    QTest::newRow("2.20") << "2.20" << true << true;
    // Unreadable labels count as old firmware.
    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("not a number") << "v3" << true << true;
}

void TestPanelFirmware::versionChecks()
{
    QFETCH(QString, version);
    QFETCH(bool, olderThan3_14);
    QFETCH(bool, below3_16);
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    QCOMPARE(panel.lowerLevelThan3_12_14(version), olderThan3_14);
    QCOMPARE(panel.lowerLevelThan3_16(version), below3_16);
}

void TestPanelFirmware::upgradeNotice_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("minor"); // of major 3
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box"); // title|text start; empty: none
    QTest::addColumn<int>("upgrades");
    QTest::newRow("printing: nothing") << 31 << 16 << 1 << "" << 0;
    QTest::newRow("3.13: web interface") << 32 << 13 << 1 << "Upgrade Firmware|Your Printer's firmware" << 0;
    QTest::newRow("3.16, Upgrade") << 32 << 16 << 1 << "Upgrade Firmware|A new firmware v" << 1;
    QTest::newRow("3.16, closed") << 32 << 16 << 0 << "Upgrade Firmware|A new firmware v" << 0;
}

void TestPanelFirmware::upgradeNotice()
{
    QFETCH(int, status);
    QFETCH(int, minor);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(int, upgrades);
    TevkPrintProcessWid panel("SN1", "TORVU", nullptr);
    panel.onReceiveMessage(40, 3, minor);
    panel.setPrinterStatus(status);
    QStringList commands;
    // Connected after the version and status are set, so the list holds only what the notice
    // causes.
    connect(&panel, qOverload<int>(&TevkPrintProcessWid::sendUserCommand), this,
            [&commands](int c) { commands << QString::number(c); });
    Answers boxes(answer);
    // The printer repeats the notice while the box is open: still one box.
    boxes.during = [&panel] {
        // These calls re-enter the panel while its first call still waits for the box's answer.
        // Without a guard in the panel each would open a box of its own and raise the count below.
        for (int i = 0; i < 5; ++i)
            panel.onReceiveMessage(33);
    };
    panel.onReceiveMessage(33);
    QCOMPARE(boxes.seen.size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty())
        QVERIFY2(boxes.seen.first().startsWith(box), qPrintable(boxes.seen.first()));
    QCOMPARE(commands.count("14"), upgrades);
}

// The first payload byte is the result: 1 is good, 0 or no byte at all is bad. The printer type
// sets the length of the wait. On the bad rows longWait is not checked, since no wait starts.
void TestPanelFirmware::transferEnd_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("longWait");
    QTest::addColumn<QString>("message");
    QTest::newRow("TORVU 2: good, long wait")
        << "TORVU 2" << QByteArray(1, '\1') << true << "Info|Upgrade complete. Please restart your printer.";
    QTest::newRow("VK5: good, short wait")
        << "VK5" << QByteArray(1, '\1') << false << "Info|Upgrade complete. Please restart your printer.";
    QTest::newRow("bad file") << "TORVU 2" << QByteArray(1, '\0') << false
                              << "Firmware Upgrade Error|Firmware file read error. Please try again later.";
    QTest::newRow("empty payload counts as bad")
        << "VK5" << QByteArray() << false << "Firmware Upgrade Error|Firmware file read error. Please try again later.";
}

void TestPanelFirmware::transferEnd()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, result);
    QFETCH(bool, longWait);
    QFETCH(QString, message);
    // No shell installed: the panel writes "Ready" on the status bar itself.
    TevkProgressBar bar;
    {
        // The global pointer is only written under its lock, and the inner block releases the lock
        // before any panel code runs.
        QMutexLocker lock(&probar_lock);
        probar_wid = &bar;
    }
    // Starts from values other than the expected ones, so "Ready" and 100 at the end must have
    // been written during the test.
    bar.setinfo("Upgrading", 0);
    TevkPrintProcessWid panel("SN1", type, nullptr);
    // Long wait 400 ms, short wait 100 ms. The check after 250 ms lies between the two, so change
    // these numbers together.
    panel.setUpgradeWaitMs(400, 100);
    QList<int> requests;
    connect(&panel, &TevkPrintProcessWid::sendUpdateCommand, this,
            [&requests](UPDATE_COMMAND kind, const QByteArray&) { requests << int(kind); });
    QSignalSpy forwarded(&panel, qOverload<UPDATE_COMMAND, void*, int>(&TevkPrintProcessWid::sig_recevicedCommand));
    Answers boxes(TevkMessageBox::Closed);
    QByteArray payload = result;
    panel.onReceiveMessage(UPDATE_TRANSFER_END, payload.data(), payload.size());
    QCOMPARE(forwarded.size(), 1);
    const bool good = !result.isEmpty() && result.at(0) != 0;
    // A good transfer must ask the printer to apply the firmware, exactly once; a bad one must ask
    // for nothing.
    QCOMPARE(requests, good ? QList<int>{int(UPDATE_APPLY_FIRMWARE)} : QList<int>{});
    if (good) {
        QVERIFY(!panel.isEnabled());
        QVERIFY(boxes.seen.isEmpty());
        // Also runs the event loop, so the panel's timer can fire. After 250 ms VK5 is enabled
        // again (100 ms passed) and TORVU 2 is still locked (400 ms not reached).
        QTest::qWait(250);
        QCOMPARE(panel.isEnabled(), !longWait);
        QTRY_VERIFY(panel.isEnabled());
    }
    QTRY_COMPARE(boxes.seen, QStringList{message});
    QCOMPARE(bar.getCaption(), QString("Ready"));
    QCOMPARE(bar.getPercent(), 100);
}

// The good transfer starts the wait that normally ends with "Upgrade complete". The failed apply
// reply arrives during that wait, and the user must then see the error alone, not a success
// message after it.
void TestPanelFirmware::failedStartSuppressesCompletion()
{
    TevkPrintProcessWid panel("SN1", "VK5", nullptr);
    panel.setUpgradeWaitMs(100, 100);
    Answers boxes(TevkMessageBox::Closed);
    QByteArray good(1, '\1'), bad(1, '\0');
    panel.onReceiveMessage(UPDATE_TRANSFER_END, good.data(), good.size());
    panel.onReceiveMessage(UPDATE_APPLY_FIRMWARE, bad.data(), bad.size());
    QTRY_VERIFY(panel.isEnabled());
    // Gives a completion box that follows the unlocking time to appear; without this pause the
    // count could be taken too early.
    QTest::qWait(50);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen.first().startsWith("Firmware Upgrade Error|Firmware upgrade unsuccessfully."));
}

// The mark needs both code 1 and an https path. The first row differs from the second only in the
// code, the third only in the scheme, so each condition is tested alone.
void TestPanelFirmware::serviceAnswer_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("tip");
    QTest::newRow("code 0") << QByteArray(R"({"code":0,"data":{"path":"https://x.test/f.bin","fv":"6.1"}})") << false
                            << "Up To Date";
    QTest::newRow("newer over https") << QByteArray(R"({"code":1,"data":{"path":"https://x.test/f.bin","fv":"6.1"}})")
                                      << true << "Double click to update.";
    QTest::newRow("newer over http: not used")
        << QByteArray(R"({"code":1,"data":{"path":"http://x.test/f.bin","fv":"6.1"}})") << false << "Up To Date";
}

void TestPanelFirmware::serviceAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, shown);
    QFETCH(QString, tip);
    TevkPrintProcessWid panel("SN1", "VK5", nullptr);
    QLabel* mark = child<QLabel>(panel, "m_pLabelUpdateFlag");
    // Hidden panels drop the answer.
    panel.httpRequireResult(TevkStore::HttpOper::UpdateVersion,
                            R"({"code":1,"data":{"path":"https://x.test/f.bin","fv":"6.1"}})");
    // The dropped reply is one that would show the mark, as the "newer over https" row proves, so
    // a hidden mark here means that the answer was ignored.
    QVERIFY(!mark->isVisibleTo(&panel));
    panel.show();
    panel.httpRequireResult(TevkStore::HttpOper::UpdateVersion, reply);
    QCOMPARE(mark->isVisibleTo(&panel), shown);
    QCOMPARE(mark->toolTip(), tip);
}

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included here, after the
// class definition.
TEVK_TEST_MAIN(TestPanelFirmware)
#include "tst_panel_firmware.moc"
