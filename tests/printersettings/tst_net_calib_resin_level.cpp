// The resin-level dialog against the printer simulator: its page by printer type, the gauge of
// the second-generation bottle sensor, Read and Cal, the readings relayed to the wizards and the
// refusal without a panel.
#include "TevkCalBottleDialog.h"
#include "TevkCalPoolDialog.h"
#include "TevkPrintProcessWid.h"
#include "TevkResinLevelDialog.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_calib_printer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The cells 1 to 6 as letters: g grey, G green, R red.
QString gauge(const TevkResinLevelDialog& dialog)
{
    QString out;
    for (int n = 1; n <= 6; ++n) {
        const QString style = dialog.cell(n)->styleSheet();
        // The style sheets are compared as whole strings. Any other sheet gives '?', which no
        // expected gauge contains, so an unexpected style fails the test instead of passing as a
        // colour.
        out += style == TevkResinLevelDialog::kSetStyle     ? 'G'
               : style == TevkResinLevelDialog::kClearStyle ? 'R'
               : style == TevkResinLevelDialog::kGreyStyle  ? 'g'
                                                            : '?';
    }
    return out;
}

// The sensor byte is the third of three values; the first two are zero in these tests.
QByteArray sensorAnswer(quint8 byte)
{
    return le32(0) + le32(0) + le32(byte);
}
} // namespace

class TestResinLevel : public QObject
{
    Q_OBJECT
private slots:
    void pageByType_data();
    void pageByType();
    void gauge_data();
    void gauge();
    void readThenCal();
    void readingsReachTheirWizardOnly();
    void closedDialogStopsRelaying();
    void noPanelRefused();
};

// The type is matched exactly, including case: "torvu 2" gets the wizard page although "TORVU 2"
// gets the sensor page.
void TestResinLevel::pageByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("sensor");
    QTest::newRow("TORVU 2") << "TORVU 2" << true;
    QTest::newRow("TORVU 2 PRO") << "TORVU 2 PRO" << true;
    QTest::newRow("TORVU 2 PRO PLUS") << "TORVU 2 PRO PLUS" << true;
    QTest::newRow("TORVU") << "TORVU" << false;
    QTest::newRow("TORVU PRO") << "TORVU PRO" << false;
    QTest::newRow("lower case") << "torvu 2" << false;
}

void TestResinLevel::pageByType()
{
    QFETCH(QString, type);
    QFETCH(bool, sensor);
    TevkPrintProcessWid panel("SN-P", type, nullptr);
    TevkResinLevelDialog dialog(&panel, nullptr, panel.receiver());
    QVERIFY(dialog.setSN("SN-P"));
    // isHidden() is used because the dialog is never shown here. isVisible() would be false for
    // both pages whichever one was chosen.
    QVERIFY(dialog.sensorPage()->isHidden());
    dialog.setPrinterType(type);
    QCOMPARE(dialog.sensorPage()->isHidden(), !sensor);
    QCOMPARE(dialog.wizardPage()->isHidden(), sensor);
    QCOMPARE(dialog.size(), QSize(450, 300));
}

// Bit 0 belongs to cell 1 and bit 5 to cell 6. A set bit is green, a clear bit below the highest
// set bit is red, and a clear bit above it is grey. For 0x05, bits 0 and 2 are set, so cell 2 is
// red between two greens and cells 4 to 6 are grey. Bits 6 and 7 have no cell but still count as
// the highest, so 0x40 turns all six red.
void TestResinLevel::gauge_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<QString>("cells"); // cell 1 first
    QTest::newRow("0") << 0x00 << "gggggg";
    QTest::newRow("0x07") << 0x07 << "GGGggg";
    QTest::newRow("0x05") << 0x05 << "GRGggg";
    QTest::newRow("0x20") << 0x20 << "RRRRRG";
    QTest::newRow("0x3F") << 0x3F << "GGGGGG";
    QTest::newRow("0x40") << 0x40 << "RRRRRR";
    QTest::newRow("0xC1: bits 6 and 7 ignored but above all") << 0xC1 << "GRRRRR";
}

void TestResinLevel::gauge()
{
    QFETCH(int, byte);
    QFETCH(QString, cells);
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkResinLevelDialog dialog(printer.panel(), nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.setPrinterType("TORVU 2 PRO");
    QCOMPARE(dialog.cell(1)->styleSheet(), TevkResinLevelDialog::kIdleStyle);
    // An earlier reading with every bit set: the new one must not keep any of its colours.
    printer.reply(0x15, 0x3B, sensorAnswer(0x3F));
    // The leading :: is required, because inside this member function the plain name would find
    // the test slot gauge() instead of the helper.
    QTRY_COMPARE(::gauge(dialog), QString("GGGGGG"));
    // Stored before the click, so the query from Read finds its answer ready.
    printer.engine().setReply(0x15, 0x3B, sensorAnswer(quint8(byte)));
    dialog.readButton()->click();
    QVERIFY(printer.waitFrames(1));
    // Exactly one frame: the click sent the query, and the earlier unasked reading caused none.
    QCOMPARE(printer.settledFrames(), QStringList{"15/3b 01"});
    QTRY_COMPARE(::gauge(dialog), cells);
}

// Cal switches itself off when clicked and comes back only on a confirmation with first byte 1,
// which also starts a new reading.
void TestResinLevel::readThenCal()
{
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkResinLevelDialog dialog(printer.panel(), nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.setPrinterType("TORVU 2");
    dialog.calButton()->click();
    QVERIFY(!dialog.calButton()->isEnabled());
    QCOMPARE(printer.settledFrames(), QStringList{"15/31 01"});
    // A refusal (first byte other than 1) gives no feedback: Cal stays off.
    printer.reply(0x15, 0x31, QByteArray(1, '\x02'));
    // Gives the refusal time to arrive; checked at once, the button would be off simply because
    // nothing had been processed.
    QTest::qWait(200);
    QVERIFY(!dialog.calButton()->isEnabled());
    // Must be set before the confirmation, which makes the dialog send the reading query on its
    // own.
    printer.engine().setReply(0x15, 0x3B, sensorAnswer(0x07));
    printer.reply(0x15, 0x31, QByteArray(1, '\x01'));
    QTRY_VERIFY(dialog.calButton()->isEnabled());
    // The confirmation reads again without a click on Read.
    QTRY_COMPARE(::gauge(dialog), QString("GGGggg"));
    QCOMPARE(printer.frames(), (QStringList{"15/31 01", "15/3b 01"}));
}

// Both wizards are open and both have asked, so only the command number can decide where a reading
// goes: 15/06 belongs to the bottle and 15/08 to the tank. The answers arrive in the opposite
// order to the queries to show that order plays no part.
void TestResinLevel::readingsReachTheirWizardOnly()
{
    CalibPrinter printer("SN-R", "TORVU");
    QVERIFY(printer.ready());
    TevkResinLevelDialog dialog(printer.panel(), nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN("SN-R"));
    dialog.setPrinterType("TORVU");
    QVERIFY(!dialog.wizardPage()->isHidden());
    TevkCalPoolDialog* tank = dialog.tankWizard();
    TevkCalBottleDialog* bottle = dialog.bottleWizard();
    tank->show();
    bottle->show();
    tank->findChild<QPushButton*>("read_empty")->click();
    bottle->findChild<QPushButton*>("read_empty")->click();
    QVERIFY(printer.waitFrames(2));
    QCOMPARE(printer.settledFrames(), (QStringList{"15/08 01", "15/06 01"}));
    auto* tankField = tank->findChild<QLineEdit*>("lineEdit_tank_read");
    auto* bottleField = bottle->findChild<QLineEdit*>("lineEdit_read");
    printer.reply(0x15, 0x06, le32(1234));
    QTRY_COMPARE(bottleField->text(), QString("1234"));
    // Checked after the bottle's value has arrived, so a reading passed to both wizards would be
    // visible here.
    QCOMPARE(tankField->text(), QString());
    printer.reply(0x15, 0x08, le32(777));
    QTRY_COMPARE(tankField->text(), QString("777"));
    QCOMPARE(bottleField->text(), QString("1234"));
}

// Closing the dialog ends the relaying even though the bottle wizard was opened: a reading that
// comes in afterwards leaves its field empty.
void TestResinLevel::closedDialogStopsRelaying()
{
    CalibPrinter printer("SN-R", "TORVU");
    QVERIFY(printer.ready());
    TevkResinLevelDialog dialog(printer.panel(), nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN("SN-R"));
    dialog.setPrinterType("TORVU");
    dialog.show();
    TevkCalBottleDialog* bottle = dialog.bottleWizard();
    bottle->show();
    dialog.on_cancle_clicked();
    QVERIFY(!dialog.isVisible());
    printer.reply(0x15, 0x06, le32(99));
    // Allows time for a reading that was still relayed to reach the field before it is checked.
    QTest::qWait(200);
    QCOMPARE(bottle->findChild<QLineEdit*>("lineEdit_read")->text(), QString());
}

// With no panel, setSN() returns false and names the requested serial number in its box, so a
// caller has to check the result before going on with the dialog.
void TestResinLevel::noPanelRefused()
{
    CalibBoxes boxes;
    TevkResinLevelDialog dialog(nullptr, nullptr, nullptr);
    QVERIFY(!dialog.setSN("X"));
    QCOMPARE(boxes.seen, QStringList{"No Printer Error| The printer X could not be detected."});
}

TEVK_TEST_MAIN(TestResinLevel)
#include "tst_net_calib_resin_level.moc"
