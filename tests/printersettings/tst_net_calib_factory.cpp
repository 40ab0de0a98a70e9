// The factory inspection panel against the printer simulator: the frame of each test button, the
// LED calibration with its range checks, the acknowledged LED values, the level sensors, the
// sensor answers and the camera test.
#include "FactorySetting.h"
#include "TevkLineEdit.h"
#include "TevkPrintProcessWid.h"
#include "TevkTestEnv.h"
#include "helper_calib_printer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {
// The inspection panel bound to a simulated printer. Building it is left to setUp(), whose result
// a test can check with QVERIFY; a constructor could not report that failure.
struct Rig
{
    // Declared before the panel and so destroyed after it: the panel listens to this printer's
    // receiver.
    CalibPrinter printer{QStringLiteral("SN-F")};
    std::unique_ptr<FactorySetting> panel;
    bool setUp()
    {
        if (!printer.ready())
            return false;
        panel = std::make_unique<FactorySetting>(nullptr, printer.panel()->receiver());
        // The serial number has to be the printer's own, as initSN() refuses one for which it
        // finds no panel.
        return panel->initSN(QStringLiteral("SN-F"));
    }
    // Null for an unknown name, and the callers use the result unchecked. The object names in the
    // form are therefore part of what these tests rely on.
    QLineEdit* field(const char* name) const { return panel->findChild<QLineEdit*>(QString::fromLatin1(name)); }
};

// Lower case with a space between bytes, the form settledFrames() uses: the bytes E8 03 become "e8
// 03".
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
} // namespace

class TestFactory : public QObject
{
    Q_OBJECT
private slots:
    void buttonsSendTheirCommand_data();
    void buttonsSendTheirCommand();
    void validators_data();
    void validators();
    void ledCalibration_data();
    void ledCalibration();
    void ledOnAcknowledgedCopiesFields();
    void tankAndBottle();
    void calWithoutMatchingReading_data();
    void calWithoutMatchingReading();
    void laterUnaskedReadingIgnored_data();
    void laterUnaskedReadingIgnored();
    void thresholds_data();
    void thresholds();
    void temperatureText_data();
    void temperatureText();
    void sensorAnswers();
    void switchAnswers_data();
    void switchAnswers();
    void cameraTest_data();
    void cameraTest();
    void noPanelRefused();
    void closedPanelStopsListening();
};

void TestFactory::buttonsSendTheirCommand_data()
{
    // Slots are called by name, so a renamed one still compiles here and fails when its row runs.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("frame");
    const QList<QPair<const char*, const char*>> table{
        {"setPumpPositive", "15/01 01"}, {"setPumpNegative", "15/02 01"},   {"setPumpStop", "15/03 01"},
        {"openLight", "15/04 01"},       {"closeLight", "15/05 01"},        {"readCalibrate_b", "15/06 01"},
        {"readCalibrate_p", "15/08 01"}, {"readMin_p", "15/08 01"},         {"readMax_p", "15/08 01"},
        {"readRFID", "15/0e 01"},        {"setZPositive", "15/0f 01"},      {"setZNegative", "15/10 01"},
        {"readMicromotion", "15/12 01"}, {"setWaterPumpStart", "15/13 01"}, {"setWaterPumpStop", "15/14 01"},
        {"readTemperature", "15/15 01"}, {"setCoolFanHigh", "15/16 01"},    {"setCoolFanLow", "15/17 01"},
        {"readResetSwitch", "15/1b 01"}, {"setButtonRed", "15/1c 01"},      {"readLidStatus", "15/1d 01"},
        {"testCamera", "15/1e 01"},      {"readW8Temperature", "15/20 01"},
    };
    for (const auto& row : table)
        QTest::newRow(row.first) << row.first << row.second;
}

void TestFactory::buttonsSendTheirCommand()
{
    QFETCH(QString, slot);
    QFETCH(QString, frame);
    Rig rig;
    QVERIFY(rig.setUp());
    // invokeMethod() returns false for a slot that does not exist, which keeps a mistyped row from
    // looking like a button that sends nothing.
    QVERIFY(QMetaObject::invokeMethod(rig.panel.get(), slot.toLatin1().constData()));
    QVERIFY(rig.printer.waitFrames(1));
    // Compares the complete list, so a button that sends its frame twice fails as well.
    QCOMPARE(rig.printer.settledFrames(), QStringList{frame});
}

void TestFactory::validators_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    // Kept as int because the column is one; a QValidator::State column would have to be
    // registered as a metatype.
    const int ok = QValidator::Acceptable, partial = QValidator::Intermediate, refused = QValidator::Invalid;
    QTest::newRow("power 100") << "powerEdit"
                               << "100" << ok;
    QTest::newRow("power 250") << "powerEdit"
                               << "250" << ok;
    QTest::newRow("power 300") << "powerEdit"
                               << "300" << ok;
    // Refused outright rather than partial, as no further digit could bring it back into the
    // range. The 25 below is partial because it can still grow to 250.
    QTest::newRow("power 301") << "powerEdit"
                               << "301" << refused;
    QTest::newRow("power fourth digit") << "powerEdit"
                                        << "2500" << refused;
    QTest::newRow("power partial 25") << "powerEdit"
                                      << "25" << partial;
    QTest::newRow("cal -05") << "calEdit"
                             << "-05" << ok;
    QTest::newRow("cal 99") << "calEdit"
                            << "99" << ok;
    // Partial because the validator wants two digits, as in -05. calibrationLight() is more
    // lenient and accepts a lone 5.
    QTest::newRow("cal lone 5") << "calEdit"
                                << "5" << partial;
    QTest::newRow("cal lone minus") << "calEdit"
                                    << "-" << partial;
    QTest::newRow("cal 100") << "calEdit"
                             << "100" << refused;
}

void TestFactory::validators()
{
    QFETCH(QString, edit);
    QFETCH(QString, input);
    QFETCH(int, state);
    // The validators are in place once the panel is built, so neither a printer nor a receiver is
    // needed.
    FactorySetting panel(nullptr, nullptr);
    auto* field = panel.findChild<TevkLineEdit*>(edit);
    QVERIFY(field);
    // validate() takes the cursor position by reference and therefore needs a variable.
    int at = input.size();
    QCOMPARE(int(field->validator()->validate(input, at)), state);
}

void TestFactory::ledCalibration_data()
{
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("calibration");
    QTest::addColumn<QString>("warning"); // empty: both sent
    const QString zero = "Power can not be zero or empty.";
    const QString powerRange = "Power must be a whole number from 100 to 300.";
    const QString calRange = "Calibration must be a whole number from -99 to 99.";
    QTest::newRow("150 and -10") << "150"
                                 << "-10" << QString();
    QTest::newRow("100 and -99") << "100"
                                 << "-99" << QString();
    QTest::newRow("300 and 99") << "300"
                                << "99" << QString();
    // Sent although the validator calls it partial: what counts when sending is the number, not
    // the validator's state.
    QTest::newRow("lone 5 calibration") << "250"
                                        << "5" << QString();
    QTest::newRow("empty power") << ""
                                 << "0" << zero;
    // 0 is outside 100 to 300 too, so the check for zero or empty must come before the range check
    // for this message to appear.
    QTest::newRow("power 0") << "0"
                             << "0" << zero;
    QTest::newRow("partial power 25") << "25"
                                      << "0" << powerRange;
    // setText() bypasses the validator, so calibrationLight() has to check the range itself.
    QTest::newRow("power 301") << "301"
                               << "0" << powerRange;
    // The power is valid in this row and the ones after it. As the test expects no frames at all,
    // both values must be checked before the first is sent.
    QTest::newRow("lone minus") << "250"
                                << "-" << calRange;
    QTest::newRow("empty calibration") << "250"
                                       << "" << calRange;
    QTest::newRow("calibration 100") << "250"
                                     << "100" << calRange;
}

void TestFactory::ledCalibration()
{
    QFETCH(QString, power);
    QFETCH(QString, calibration);
    QFETCH(QString, warning);
    Rig rig;
    QVERIFY(rig.setUp());
    // The defaults are themselves a valid pair, so Calibrate works on an untouched panel.
    QCOMPARE(rig.field("powerEdit")->text(), QString("250"));
    QCOMPARE(rig.field("calEdit")->text(), QString("0"));
    rig.field("powerEdit")->setText(power);
    rig.field("calEdit")->setText(calibration);
    // In place before the call, so that a warning is recorded.
    CalibBoxes boxes;
    rig.panel->calibrationLight();
    if (warning.isEmpty()) {
        QCOMPARE(boxes.seen, QStringList{});
        QVERIFY(rig.printer.waitFrames(2));
        // Power goes first, then calibration, as 32-bit values: 150 becomes 96 00 00 00, and -10
        // becomes f6 ff ff ff in two's complement.
        QCOMPARE(rig.printer.settledFrames(),
                 (QStringList{"15/0c " + hex(le32(power.toInt())), "15/0d " + hex(le32(calibration.toInt()))}));
    } else {
        QCOMPARE(boxes.seen, QStringList{"Warning|" + warning});
        QCOMPARE(rig.printer.settledFrames(), QStringList{});
    }
    // The displays change only when "LED ON" is acknowledged.
    QCOMPARE(rig.field("powerDisplay")->text(), QString());
}

void TestFactory::ledOnAcknowledgedCopiesFields()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.field("powerEdit")->setText("150");
    rig.field("calEdit")->setText("-10");
    rig.panel->calibrationLight();
    rig.field("powerEdit")->setText("200"); // edited after Calibrate
    // Prepares the answer the simulator will give to LED ON, so it has to come before openLight().
    rig.printer.engine().setReply(0x15, 0x04, QByteArray(1, '\x01'));
    rig.panel->openLight();
    // Expects 200 although 150 was sent: the displays take what the fields hold when the
    // acknowledgement comes, not what Calibrate sent.
    QTRY_COMPARE(rig.field("powerDisplay")->text(), QString("200"));
    QCOMPARE(rig.field("calDisplay")->text(), QString("-10"));
}

// Follows the zero point through a whole session. Cal stores the raw value just read, and later
// readings and thresholds are shown relative to it.
void TestFactory::tankAndBottle()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.printer.engine().setReply(0x15, 0x08, le32(1000));
    rig.panel->readCalibrate_p();
    QTRY_COMPARE(rig.field("tankReading")->text(), QString("1000"));
    // Sends the raw 1000 back as 15/09 and keeps it as the tank's zero point.
    rig.panel->calibrate_p();
    QCOMPARE(rig.field("tankCal")->text(), QString("1000"));
    rig.panel->readCalibrate_p();
    // The simulator still answers 1000, and 1000 - 1000 is shown as 0.
    QTRY_COMPARE(rig.field("tankReading")->text(), QString("0"));
    rig.printer.engine().setReply(0x15, 0x08, le32(1080));
    rig.panel->readMin_p();
    // 1080 - 1000 = 80; the high threshold below is likewise 1120 - 1000 = 120.
    QTRY_COMPARE(rig.field("lowThreshold")->text(), QString("80"));
    rig.printer.engine().setReply(0x15, 0x08, le32(1120));
    rig.panel->readMax_p();
    QTRY_COMPARE(rig.field("highThreshold")->text(), QString("120"));
    rig.panel->setAutoLevel();
    QVERIFY(rig.printer.waitFrames(6));
    // Three of the reads look the same on the wire. The last frame carries both thresholds in one
    // payload, low before high, and as relative values.
    QCOMPARE(rig.printer.settledFrames(), (QStringList{"15/08 01", "15/09 " + hex(le32(1000)), "15/08 01", "15/08 01",
                                                       "15/08 01", "15/1f " + hex(le32(80) + le32(120))}));

    rig.printer.engine().setReply(0x15, 0x06, le32(640));
    rig.panel->readCalibrate_b();
    // Shown as the full 640, so the bottle does not use the tank's zero point of 1000.
    QTRY_COMPARE(rig.field("bottleReading")->text(), QString("640"));
    rig.panel->calibrate_b();
    QCOMPARE(rig.field("bottleCal")->text(), QString("640"));
    rig.printer.engine().setReply(0x15, 0x06, le32(600));
    rig.panel->readCalibrate_b();
    // 600 - 640: a reading below the zero point stays negative and is not cut to 0.
    QTRY_COMPARE(rig.field("bottleReading")->text(), QString("-40"));
    // Looks for the one frame, since the list still holds the tank's frames from above.
    QVERIFY(rig.printer.settledFrames().contains("15/07 " + hex(le32(640))));
}

void TestFactory::calWithoutMatchingReading_data()
{
    QTest::addColumn<QString>("before"); // what happens before Cal
    QTest::addColumn<bool>("bottle");
    QTest::newRow("tank, nothing read") << "" << false;
    // The threshold read uses the same command as the tank's Read, yet its answer must not become
    // the value that Cal sends.
    QTest::newRow("tank, only a threshold read") << "low" << false;
    QTest::newRow("tank, answer to nobody's Read") << "unasked" << false;
    QTest::newRow("bottle, nothing read") << "" << true;
    QTest::newRow("bottle, answer to nobody's Read") << "unasked" << true;
}

void TestFactory::calWithoutMatchingReading()
{
    QFETCH(QString, before);
    QFETCH(bool, bottle);
    Rig rig;
    QVERIFY(rig.setUp());
    const quint8 readCode = bottle ? 0x06 : 0x08;
    if (before == "low") {
        rig.printer.engine().setReply(0x15, readCode, le32(1300));
        rig.panel->readMin_p();
        // Nothing has been calibrated yet, so the zero point is 0 and the raw 1300 appears
        // unchanged.
        QTRY_COMPARE(rig.field("lowThreshold")->text(), QString("1300"));
    } else if (before == "unasked") {
        // reply() pushes an answer that nobody asked for, whereas setReply() only prepares one for
        // a later request.
        rig.printer.reply(0x15, readCode, le32(1300));
        // An ignored answer changes nothing that could be polled, hence the fixed wait.
        QTest::qWait(200);
    }
    // The threshold row has already sent its read, so Cal is judged by the list staying the same
    // and not by it being empty.
    const QStringList sent = rig.printer.settledFrames();
    CalibBoxes boxes;
    if (bottle)
        rig.panel->calibrate_b();
    else
        rig.panel->calibrate_p();
    QCOMPARE(boxes.seen, QStringList{"Error|Value is empty,please click Read Button to acquire reading."});
    QTest::qWait(100);
    QCOMPARE(rig.printer.settledFrames(), sent);
    QCOMPARE(rig.field(bottle ? "bottleCal" : "tankCal")->text(), QString("0"));
}

void TestFactory::laterUnaskedReadingIgnored_data()
{
    QTest::addColumn<bool>("bottle");
    QTest::newRow("bottle") << true;
    QTest::newRow("tank") << false;
}

// A Read is answered once; a reading arriving later unasked must neither show nor be what Cal sends.
void TestFactory::laterUnaskedReadingIgnored()
{
    QFETCH(bool, bottle);
    Rig rig;
    QVERIFY(rig.setUp());
    const quint8 readCode = bottle ? 0x06 : 0x08;
    const char* readingField = bottle ? "bottleReading" : "tankReading";
    rig.printer.engine().setReply(0x15, readCode, le32(640));
    if (bottle)
        rig.panel->readCalibrate_b();
    else
        rig.panel->readCalibrate_p();
    // Uses up the one answer that this Read was waiting for.
    QTRY_COMPARE(rig.field(readingField)->text(), QString("640"));
    rig.printer.reply(0x15, readCode, le32(1300));
    // Replies arrive in order: once the top limit shows, the unasked reading was handled.
    rig.printer.reply(0x15, 0x12, le32(7));
    QTRY_COMPARE(rig.field("topLimitValue")->text(), QString("7"));
    QCOMPARE(rig.field(readingField)->text(), QString("640"));
    if (bottle)
        rig.panel->calibrate_b();
    else
        rig.panel->calibrate_p();
    QCOMPARE(rig.field(bottle ? "bottleCal" : "tankCal")->text(), QString("640"));
    QVERIFY(rig.printer.waitFrames(2));
    // Cal sends the 640 that was asked for, by 15/07 for the bottle and 15/09 for the tank; 1300
    // here would mean that the unasked answer had replaced it.
    QCOMPARE(rig.printer.settledFrames().last(), QString("15/%1 %2").arg(bottle ? "07" : "09", hex(le32(640))));
}

void TestFactory::thresholds_data()
{
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::addColumn<QString>("box"); // empty: sent
    QTest::newRow("80 / 120") << "80"
                              << "120" << QString();
    QTest::newRow("120 / 80") << "120"
                              << "80"
                              << "Warning|High Threshold must be greater than Low Threshold.";
    // The high threshold must be strictly greater, so equal values are refused.
    QTest::newRow("100 / 100") << "100"
                               << "100"
                               << "Warning|High Threshold must be greater than Low Threshold.";
    // An empty text converts to 0, and 0 is below 80. The order check alone would let it through,
    // so emptiness is tested separately.
    QTest::newRow("empty") << ""
                           << "80"
                           << "Error|Value is empty,please click Read Button to acquire reading.";
    // The smallest int is below 80 as well and needs its own refusal, with its own message.
    QTest::newRow("int min") << "-2147483648"
                             << "80"
                             << "Warning|Value is invalid,Please click Read Button to re-acquire.";
}

void TestFactory::thresholds()
{
    QFETCH(QString, low);
    QFETCH(QString, high);
    QFETCH(QString, box);
    Rig rig;
    QVERIFY(rig.setUp());
    // Typed straight into the fields: setAutoLevel() works from their text, so no reading is
    // needed first.
    rig.field("lowThreshold")->setText(low);
    rig.field("highThreshold")->setText(high);
    CalibBoxes boxes;
    rig.panel->setAutoLevel();
    if (box.isEmpty()) {
        QVERIFY(rig.printer.waitFrames(1));
        // For 80 and 120 the payload is 50 00 00 00 78 00 00 00.
        QCOMPARE(rig.printer.settledFrames(), QStringList{"15/1f " + hex(le32(low.toInt()) + le32(high.toInt()))});
        // The printer's acknowledgement is told.
        rig.printer.reply(0x15, 0x1F, QByteArray(1, '\x01'));
        // The success box belongs to the printer's answer and not to the sending, so it may appear
        // only after the reply above.
        QTRY_COMPARE(boxes.seen, QStringList{"Info|Executed successfully."});
    } else {
        QCOMPARE(boxes.seen, QStringList{box});
        QCOMPARE(rig.printer.settledFrames(), QStringList{});
    }
}

// Values from -150 to 150 are taken as they are. Those beyond are divided by 1500 as integers:
// 40500 gives 27 and -3000 gives -2, while 151 and -151 are cut to 0, not shown as a fraction.
void TestFactory::temperatureText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("25") << 25 << "25.00";
    QTest::newRow("150") << 150 << "150.00";
    QTest::newRow("151") << 151 << "0.00";
    QTest::newRow("-150") << -150 << "-150.00";
    QTest::newRow("40500") << 40500 << "27.00";
    QTest::newRow("-3000") << -3000 << "-2.00";
    QTest::newRow("-151") << -151 << "0.00";
}

void TestFactory::temperatureText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(FactorySetting::temperatureText(value), text);
}

void TestFactory::sensorAnswers()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.printer.engine().setReply(0x15, 0x15, le32(40500));
    rig.printer.engine().setReply(0x15, 0x20, le32(37));
    rig.printer.engine().setReply(0x15, 0x12, le32(-12));
    rig.printer.engine().setReply(0x15, 0x0E, le32(123456));
    // The four reads go out without waiting for one another, so an answer has to find its field by
    // its command.
    rig.panel->readTemperature();
    rig.panel->readW8Temperature();
    rig.panel->readMicromotion();
    rig.panel->readRFID();
    // Passes through temperatureText(), 40500 / 1500 = 27, whereas 37 in the next line is within
    // the direct range. The top limit and the RFID value are shown as plain integers.
    QTRY_COMPARE(rig.field("ledTempValue")->text(), QString("27.00"));
    QTRY_COMPARE(rig.field("cpuTempValue")->text(), QString("37.00"));
    QTRY_COMPARE(rig.field("topLimitValue")->text(), QString("-12"));
    QTRY_COMPARE(rig.field("rfidValue")->text(), QString("123456"));
}

void TestFactory::switchAnswers_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("lid 1") << 0x1D << "coverValue" << 1 << "ON";
    QTest::newRow("lid 0") << 0x1D << "coverValue" << 0 << "OFF";
    // A value other than 0 and 1 clears the field, so an older ON or OFF does not stay behind.
    QTest::newRow("lid 2") << 0x1D << "coverValue" << 2 << "";
    QTest::newRow("soft reset 1") << 0x1B << "softResetValue" << 1 << "ON";
    QTest::newRow("soft reset -1") << 0x1B << "softResetValue" << -1 << "";
}

void TestFactory::switchAnswers()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(int, value);
    QFETCH(QString, text);
    Rig rig;
    QVERIFY(rig.setUp());
    QLineEdit* field = rig.field(name.toLatin1().constData());
    // A marker text: two rows expect an empty field, which would otherwise look the same as an
    // answer that never came.
    field->setText("earlier");
    // Sent without a read before it. Unlike the tank and bottle readings, these values are shown
    // even when unasked.
    rig.printer.reply(0x15, quint16(command), le32(value));
    QTRY_VERIFY(field->text() != "earlier");
    QCOMPARE(field->text(), text);
}

void TestFactory::cameraTest_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");
    QTest::newRow("success") << 1 << "Info|Executed successfully.";
    QTest::newRow("failure") << 0 << "Warning|Failed to test camera, please try again.";
}

void TestFactory::cameraTest()
{
    QFETCH(int, result);
    QFETCH(QString, box);
    Rig rig;
    QVERIFY(rig.setUp());
    auto* camera = rig.panel->findChild<QPushButton*>("cameraButton");
    QCOMPARE(camera->text(), QString("Camera  Test"));
    camera->click();
    // Stays disabled from the click until the printer answers, so a second test cannot be started
    // meanwhile.
    QVERIFY(!camera->isEnabled());
    CalibBoxes boxes;
    rig.printer.reply(0x15, 0x1E, le32(result));
    // Holds for both rows: a failed test must release the button too, or it could not be tried
    // again.
    QTRY_VERIFY(camera->isEnabled());
    QCOMPARE(boxes.seen, QStringList{box});
}

void TestFactory::noPanelRefused()
{
    CalibPrinter printer("SN-A");
    QVERIFY(printer.ready());
    CalibBoxes boxes;
    // Listens to the receiver of SN-A but asks for SN-B, so answers do arrive and would show if
    // the refused panel were still connected.
    FactorySetting panel(nullptr, printer.panel()->receiver());
    QVERIFY(!panel.initSN("SN-B"));
    QCOMPARE(boxes.seen, QStringList{"No Printer Error| The printer SN-B could not be detected."});
    // No longer listening.
    printer.reply(0x15, 0x15, le32(25));
    QTest::qWait(200);
    // A panel still listening would show 25.00 here.
    QCOMPARE(panel.findChild<QLineEdit*>("ledTempValue")->text(), QString());
}

void TestFactory::closedPanelStopsListening()
{
    Rig rig;
    QVERIFY(rig.setUp());
    // Shown first, so that the check for being invisible further down proves that Cancel closed
    // it.
    rig.panel->show();
    rig.panel->cancle_clicked();
    QVERIFY(!rig.panel->isVisible());
    // The rig still owns the closed panel, so its field can be read; it must stay empty because
    // closing ended the listening.
    rig.printer.reply(0x15, 0x15, le32(25));
    QTest::qWait(200);
    QCOMPARE(rig.field("ledTempValue")->text(), QString());
}

TEVK_TEST_MAIN(TestFactory)
#include "tst_net_calib_factory.moc"
