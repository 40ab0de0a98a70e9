// The bottle and tank calibration wizards, routed by the resin-level dialog to the printer
// simulator: readings relative to the reference, the values sent, each showing starting without a
// reading, the threshold checks and the pump, which never runs on behind a closed wizard.
#include "TevkCalBottleDialog.h"
#include "TevkCalPoolDialog.h"
#include "TevkPrintProcessWid.h"
#include "TevkResinLevelDialog.h"
#include "TevkTestEnv.h"
#include "helper_calib_printer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {
// A first-generation printer on the simulator and its resin-level dialog, routed.
struct Rig
{
    // Declared before the dialog so that it is destroyed after it: members go in reverse order,
    // and the dialog is built on this printer's panel.
    CalibPrinter printer{QStringLiteral("SN-W"), QStringLiteral("TORVU")};
    std::unique_ptr<TevkResinLevelDialog> dialog;
    // Reports failure through its result instead of QVERIFY, which returns without a value and so
    // cannot stand in a bool function. Each test wraps the call in QVERIFY. The dialog is made
    // only once the printer is ready, because its constructor needs the panel.
    bool setUp()
    {
        if (!printer.ready())
            return false;
        dialog = std::make_unique<TevkResinLevelDialog>(printer.panel(), nullptr, printer.panel()->receiver());
        if (!dialog->setSN(QStringLiteral("SN-W")))
            return false;
        dialog->setPrinterType(QStringLiteral("TORVU"));
        return true;
    }
};

// The name must match the object name in the dialog exactly: findChild gives null otherwise, and
// the callers use the result directly. The word template in the call is required because the type
// of w depends on W.
template <class W> QLineEdit* field(W* w, const char* name)
{
    return w->template findChild<QLineEdit*>(QString::fromLatin1(name));
}

template <class W> QPushButton* button(W* w, const char* name)
{
    return w->template findChild<QPushButton*>(QString::fromLatin1(name));
}

// Two lower-case digits per byte with a space between, the same form in which the simulator's
// frames list their payload, so the two can be joined and compared as text.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
} // namespace

// Every test builds its own rig or dialog, so no reading, reference or frame count carries over
// from one test to the next. A slot ending in _data fills the table for the slot of the same name,
// which Qt Test then runs once per row.
class TestResinWizards : public QObject
{
    Q_OBJECT
private slots:
    void bottleReadCalibrateReopen();
    void bottleCalibrateTwiceSendsSameValue();
    void tankEmptyLevelAndThresholds();
    void tankShowStartsClean();
    void tankReadingWithoutReadIgnored();
    void tankPageChangeDropsReading_data();
    void tankPageChangeDropsReading();
    void thresholdChecks_data();
    void thresholdChecks();
    void pumpButtons();
    void closingStopsPump_data();
    void closingStopsPump();
};

// Follows one bottle through reading, calibrating and reading again. Calibrating makes the last
// reading the reference, and later readings are shown as the difference from it, until the window
// is shown anew.
void TestResinWizards::bottleReadCalibrateReopen()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalBottleDialog* bottle = rig.dialog->bottleWizard();
    bottle->show();
    QCOMPARE(field(bottle, "lineEdit_read")->text(), QString());
    QCOMPARE(field(bottle, "lineEdit_cal")->text(), QString("0"));
    // The reply has to be set before the click, since the simulator answers the read request with
    // whatever is set when it arrives.
    rig.printer.engine().setReply(0x15, 0x06, le32(1234));
    button(bottle, "read_empty")->click();
    // The answer comes back through the event loop, so the field is polled. Calibrating before it
    // has arrived would have no reading to send.
    QTRY_COMPARE(field(bottle, "lineEdit_read")->text(), QString("1234"));
    button(bottle, "cal_empty")->click();
    QCOMPARE(field(bottle, "lineEdit_cal")->text(), QString("1234"));
    QVERIFY(rig.printer.waitFrames(2));
    QCOMPARE(rig.printer.settledFrames(), (QStringList{"15/06 01", "15/07 " + hex(le32(1234))}));
    // Pins the byte order apart from the helper used on both sides above: 1234 is 0x04d2, and the
    // low byte goes first.
    QCOMPARE(hex(le32(1234)), QString("d2 04 00 00"));
    // The printer reports the raw level, and the field shows it against the reference of 1234:
    // 1200 - 1234 = -34.
    rig.printer.engine().setReply(0x15, 0x06, le32(1200));
    button(bottle, "read_empty")->click();
    QTRY_COMPARE(field(bottle, "lineEdit_read")->text(), QString("-34"));

    bottle->hide();
    bottle->show();
    QCOMPARE(field(bottle, "lineEdit_read")->text(), QString());
    QCOMPARE(field(bottle, "lineEdit_cal")->text(), QString("0"));
    // The reading of the first showing is not this bottle's: nothing goes out.
    button(bottle, "cal_empty")->click();
    // Three frames are the read, the calibration and the second read. A fourth would mean that the
    // click after reopening had sent an old reading.
    QCOMPARE(rig.printer.settledFrames().size(), 3);
    QCOMPARE(field(bottle, "lineEdit_cal")->text(), QString("0"));
}

// The value sent is the raw reading, not the difference shown. After the first press the reference
// is already -5, so a second press working from the difference would send 0. The negative value
// also checks that the sign survives the way there and back.
void TestResinWizards::bottleCalibrateTwiceSendsSameValue()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalBottleDialog* bottle = rig.dialog->bottleWizard();
    bottle->show();
    rig.printer.engine().setReply(0x15, 0x06, le32(-5));
    button(bottle, "read_empty")->click();
    QTRY_COMPARE(field(bottle, "lineEdit_read")->text(), QString("-5"));
    button(bottle, "cal_empty")->click();
    button(bottle, "cal_empty")->click();
    QVERIFY(rig.printer.waitFrames(3));
    const QString sent = "15/07 " + hex(le32(-5));
    QCOMPARE(rig.printer.settledFrames(), (QStringList{"15/06 01", sent, sent}));
    QCOMPARE(field(bottle, "lineEdit_cal")->text(), QString("-5"));
}

// Walks both pages in the order a user needs: the empty level first, then the thresholds, which
// are measured from it. With 1000 as reference, raw levels of 1300 and 1900 become 300 and 900.
void TestResinWizards::tankEmptyLevelAndThresholds()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalPoolDialog* tank = rig.dialog->tankWizard();
    tank->show();
    rig.printer.engine().setReply(0x15, 0x08, le32(1000));
    button(tank, "read_empty")->click();
    QTRY_COMPARE(field(tank, "lineEdit_tank_read")->text(), QString("1000"));
    button(tank, "cal_empty")->click();
    QCOMPARE(field(tank, "lineEdit_tank_cal")->text(), QString("1000"));
    button(tank, "next")->click();
    QCOMPARE(tank->page(), 1);
    rig.printer.engine().setReply(0x15, 0x08, le32(1300));
    button(tank, "read_Low")->click();
    QTRY_COMPARE(field(tank, "lineEdit_low")->text(), QString("300"));
    rig.printer.engine().setReply(0x15, 0x08, le32(1900));
    button(tank, "read_High")->click();
    QTRY_COMPARE(field(tank, "lineEdit_high")->text(), QString("900"));
    button(tank, "cal")->click();
    // Five frames: the empty-level read, its calibration, one read for each threshold, and a
    // single frame carrying both thresholds. In the last, 300 is 0x012c and 900 is 0x0384, low
    // byte first, so the differences are sent and not the raw levels.
    QVERIFY(rig.printer.waitFrames(5));
    QCOMPARE(rig.printer.settledFrames(),
             (QStringList{"15/08 01", "15/09 e8 03 00 00", "15/08 01", "15/08 01", "15/1f 2c 01 00 00 84 03 00 00"}));
    // Previous and Next: thresholds emptied and the reference back at 0.
    button(tank, "previous")->click();
    QCOMPARE(field(tank, "lineEdit_tank_cal")->text(), QString("0"));
    button(tank, "next")->click();
    QCOMPARE(field(tank, "lineEdit_low")->text(), QString());
    QCOMPARE(field(tank, "lineEdit_high")->text(), QString());
}

// The window is hidden on the second page with a reference of 500 set, so page, reading and
// reference each have something to lose when it is shown again.
void TestResinWizards::tankShowStartsClean()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalPoolDialog* tank = rig.dialog->tankWizard();
    tank->show();
    rig.printer.engine().setReply(0x15, 0x08, le32(500));
    button(tank, "read_empty")->click();
    QTRY_COMPARE(field(tank, "lineEdit_tank_read")->text(), QString("500"));
    button(tank, "cal_empty")->click();
    button(tank, "next")->click();
    tank->hide();
    tank->show();
    QCOMPARE(tank->page(), 0);
    QCOMPARE(field(tank, "lineEdit_tank_read")->text(), QString());
    QCOMPARE(field(tank, "lineEdit_tank_cal")->text(), QString("0"));
    // isVisible is true only while the parents are visible too, so these checks need the window
    // shown. They pin the buttons of the first page.
    for (const char* name : {"next", "cancel"})
        QVERIFY2(button(tank, name)->isVisible(), name);
    for (const char* name : {"previous", "ok", "fill", "redraw", "cal"})
        QVERIFY2(!button(tank, name)->isVisible(), name);
    // Calibrate before a reading of this showing sends nothing.
    const int before = rig.printer.settledFrames().size();
    button(tank, "cal_empty")->click();
    QCOMPARE(rig.printer.settledFrames().size(), before);
    QCOMPARE(field(tank, "lineEdit_tank_cal")->text(), QString("0"));
}

void TestResinWizards::tankReadingWithoutReadIgnored()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalPoolDialog* tank = rig.dialog->tankWizard();
    tank->show();
    // Another window's request answered: no Read was pressed here.
    rig.printer.reply(0x15, 0x08, le32(4321));
    // A fixed wait, because the check is that nothing changes: polling for an empty field would
    // succeed at once, before the reply had arrived.
    QTest::qWait(200);
    QCOMPARE(field(tank, "lineEdit_tank_read")->text(), QString());
    button(tank, "cal_empty")->click();
    // The list is wholly empty: neither showing the window nor calibrating without a reading sends
    // a frame.
    QCOMPARE(rig.printer.settledFrames(), QStringList{});
}

void TestResinWizards::tankPageChangeDropsReading_data()
{
    QTest::addColumn<bool>("replyBeforePrevious");
    QTest::newRow("threshold read, then Previous") << true;
    QTest::newRow("Previous while the read is on its way") << false;
}

// Uses the dialog alone and hands it readings through setLevel, so that the reply falls exactly
// before or after Previous. Over the simulator that order would depend on timing.
void TestResinWizards::tankPageChangeDropsReading()
{
    QFETCH(bool, replyBeforePrevious);
    TevkCalPoolDialog tank(nullptr);
    tank.show();
    // The signal is overloaded, so the spy names the version with two ints. Its count stays 0
    // after read_Low, which shows that a read request is not reported through this version.
    QSignalSpy level(&tank, qOverload<int, int>(&TevkCalPoolDialog::sendFactoryCommand));
    button(&tank, "next")->click();
    button(&tank, "read_Low")->click();
    if (replyBeforePrevious)
        tank.setLevel(1300);
    button(&tank, "previous")->click();
    if (!replyBeforePrevious)
        tank.setLevel(1300);
    // The 1300 was asked for as a threshold. Kept across the page change, it could be calibrated
    // as the empty level.
    QCOMPARE(field(&tank, "lineEdit_tank_read")->text(), QString());
    button(&tank, "cal_empty")->click();
    QCOMPARE(level.size(), 0);
    QCOMPARE(field(&tank, "lineEdit_tank_cal")->text(), QString("0"));
    // A Read on this page still counts.
    button(&tank, "read_empty")->click();
    tank.setLevel(700);
    button(&tank, "cal_empty")->click();
    QCOMPARE(level.size(), 1);
    // The signal carries the dialog's own number, 8, followed by the reading. On the simulator the
    // same button shows up as command 15/09.
    QCOMPARE(level.first(), (QList<QVariant>{8, 700}));
}

// The rows also settle which warning wins when a pair breaks more than one rule. High at int min
// under a low of 5 gets the order warning, while low at int min is invalid although it is below 5.
void TestResinWizards::thresholdChecks_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("warning"); // empty: sent
    const QString order = "High Threshold must be greater than Low Threshold";
    const QString empty = "Value is empty,please click Read Button to acquire reading.";
    const QString invalid = "Value is invalid,Please click Read Button to re-acquire.";
    QTest::newRow("300 < 900") << "300"
                               << "900" << QString();
    QTest::newRow("negative low") << "-20"
                                  << "5" << QString();
    QTest::newRow("900 / 300") << "900"
                               << "300" << order;
    // Equal thresholds are refused: low must be strictly below high.
    QTest::newRow("500 / 500") << "500"
                               << "500" << order;
    QTest::newRow("low empty") << ""
                               << "900" << empty;
    QTest::newRow("high empty") << "300"
                                << "" << empty;
    QTest::newRow("low at int min") << "-2147483648"
                                    << "5" << invalid;
    QTest::newRow("high at int max") << "5"
                                     << "2147483647" << invalid;
    QTest::newRow("high at int min") << "5"
                                     << "-2147483648" << order;
    QTest::newRow("low at int max") << "2147483647"
                                    << "5" << order;
    // 3000000000 does not fit an int, and toInt gives 0 for it. Comparing 1 with that 0 would
    // bring the order warning, so this row requires the failed conversion to be noticed first.
    QTest::newRow("beyond int") << "1"
                                << "3000000000" << invalid;
}

void TestResinWizards::thresholdChecks()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, warning);
    TevkCalPoolDialog tank(nullptr);
    tank.show();
    tank.changeStatus(1);
    // Filled in after the change of page, because changing pages can empty these fields, as the
    // Previous and Next steps of tankEmptyLevelAndThresholds show.
    field(&tank, "lineEdit_low")->setText(low);
    field(&tank, "lineEdit_high")->setText(high);
    QSignalSpy sent(&tank, qOverload<int, int, int>(&TevkCalPoolDialog::sendFactoryCommand));
    // Must exist before the click, so that a box raised by it is recorded in seen as title and
    // text joined by a bar.
    CalibBoxes boxes;
    button(&tank, "cal")->click();
    if (warning.isEmpty()) {
        QCOMPARE(boxes.seen, QStringList{});
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), (QList<QVariant>{32, low.toInt(), high.toInt()}));
    } else {
        QCOMPARE(boxes.seen, QStringList{"Error|" + warning});
        QCOMPARE(sent.size(), 0);
    }
    // Holds for both outcomes: neither a warning nor a successful send closes the wizard.
    QVERIFY(tank.isVisible());
}

// Four clicks, four frames: start filling, stop, start filling, redraw. A running button reads
// Stop, and the two are never checked together, so starting one has to reset the other's text and
// state.
void TestResinWizards::pumpButtons()
{
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalPoolDialog* tank = rig.dialog->tankWizard();
    tank->show();
    button(tank, "next")->click();
    QPushButton* fill = button(tank, "fill");
    QPushButton* redraw = button(tank, "redraw");
    fill->click();
    QCOMPARE(fill->text(), QString("Stop"));
    fill->click();
    QCOMPARE(fill->text(), QString("Fill"));
    fill->click();
    redraw->click();
    QVERIFY(!fill->isChecked());
    QCOMPARE(fill->text(), QString("Fill"));
    QVERIFY(redraw->isChecked());
    QCOMPARE(redraw->text(), QString("Stop"));
    QVERIFY(rig.printer.waitFrames(4));
    // Straight from filling to redrawing: the new command only, no stop between.
    QCOMPARE(rig.printer.settledFrames(), (QStringList{"13/0b 01", "13/0c 01", "13/0b 01", "13/0a 01"}));
}

void TestResinWizards::closingStopsPump_data()
{
    QTest::addColumn<QString>("pump");
    QTest::addColumn<QString>("how");
    QTest::newRow("filling, OK") << "fill"
                                 << "ok";
    QTest::newRow("filling, close button") << "fill"
                                           << "m_pBtnAboutusClose";
    QTest::newRow("redrawing, OK") << "redraw"
                                   << "ok";
    // A null name, not an empty one, stands for the Escape key; the test tells them apart with
    // isNull.
    QTest::newRow("filling, Escape") << "fill" << QString();
}

void TestResinWizards::closingStopsPump()
{
    QFETCH(QString, pump);
    QFETCH(QString, how);
    Rig rig;
    QVERIFY(rig.setUp());
    TevkCalPoolDialog* tank = rig.dialog->tankWizard();
    tank->show();
    // The Escape row sends a key event, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(tank));
    button(tank, "next")->click();
    button(tank, pump.toLatin1().constData())->click();
    if (how.isNull())
        QTest::keyClick(tank, Qt::Key_Escape);
    else
        button(tank, how.toLatin1().constData())->click();
    QVERIFY(!tank->isVisible());
    QVERIFY(rig.printer.waitFrames(2));
    // Both pump directions are ended by the same command, 13/0c; only the starting frame depends
    // on the row.
    QCOMPARE(rig.printer.settledFrames(), (QStringList{pump == "fill" ? "13/0b 01" : "13/0a 01", "13/0c 01"}));
    QVERIFY(!button(tank, "fill")->isChecked());
    QVERIFY(!button(tank, "redraw")->isChecked());
    QCOMPARE(button(tank, "fill")->text(), QString("Fill"));
    QCOMPARE(button(tank, "redraw")->text(), QString("Redraw"));
    // An idle pump: closing sends nothing more.
    tank->show();
    tank->close();
    // Still the start and stop of the first closing. A stop sent on each closing regardless of the
    // pump would make this 3.
    QCOMPARE(rig.printer.settledFrames().size(), 2);
}

TEVK_TEST_MAIN(TestResinWizards)
#include "tst_net_calib_resin_wizards.moc"
