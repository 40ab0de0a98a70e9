// The Z-axis compensation dialog: millimetres to steps and back for each printer type, the value
// field's validator and step buttons, and against the printer simulator the read on opening, the
// value shown, the value sent, the result and the refusals.
#include "TevkLineEdit.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPushButton.h"
#include "TevkTestEnv.h"
#include "helper_calib_printer.h"
#include "tevkfineadjustzdialog.h"

#include <QValidator>

using Dialog = tevkfineadjustzdialog;

// The conversion tests call static functions and need no dialog. The validator and step button
// tests use a dialog without a receiver, and the rest run one against a simulated printer. Tests
// that depend on the selected printer type set it themselves, as TevkPrinterTypeMgr is shared by
// the whole process.
class TestZAxisCompensation : public QObject
{
    Q_OBJECT
private slots:
    void stepsFromText_data();
    void stepsFromText();
    void textFromSteps_data();
    void textFromSteps();
    void validator_data();
    void validator();
    void stepButtons_data();
    void stepButtons();
    void readShowAndSubmit_data();
    void readShowAndSubmit();
    void emptySubmitWarnsAndStays();
    void cancelAndEscapeSendNothing_data();
    void cancelAndEscapeSendNothing();
    void printerTypeNotAppType_data();
    void printerTypeNotAppType();
    void noPanelRefused();
};

// The expected numbers follow from 6400 steps per millimetre, or 5120 for the fine types, with the
// fraction cut off. Thus 1.23 gives 7872 or 6297, the latter from 6297.6, which rounding would
// turn into 6298.
void TestZAxisCompensation::stepsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("steps");
    const QStringList fine{"kDUNL 15", "VELK", "kDUNL 13 FF", "kDUNL 13 WENO", "kDUNL 23"};
    for (const QString& type : fine)
        QTest::newRow(qPrintable("1.23 on " + type)) << "1.23" << type << 6297;
    QTest::newRow("1.23") << "1.23"
                          << "TORVU 2" << 7872;
    QTest::newRow("2.00") << "2.00"
                          << "TORVU 2" << 12800;
    QTest::newRow("2.00 fine") << "2.00"
                               << "VELK" << 10240;
    QTest::newRow("0.01") << "0.01"
                          << "TORVU" << 64;
    // 0.01 x 5120 = 51.2, cut to 51, so the smallest step of the field is not a whole number of
    // steps on a fine type.
    QTest::newRow("0.01 fine") << "0.01"
                               << "kDUNL 23" << 51;
    // The product rounded to single precision decides these.
    QTest::newRow("0.29") << "0.29"
                          << "TORVU 2" << 1856;
    QTest::newRow("0.57") << "0.57"
                          << "TORVU 2" << 3648;
    QTest::newRow("1.15") << "1.15"
                          << "TORVU 2" << 7360;
    QTest::newRow("0.29 fine") << "0.29"
                               << "kDUNL 15" << 1484;
    QTest::newRow("0.57 fine") << "0.57"
                               << "kDUNL 15" << 2918;
    QTest::newRow("1.15 fine") << "1.15"
                               << "kDUNL 15" << 5888;
    QTest::newRow("partial 1.5") << "1.5"
                                 << "TORVU 2" << 9600;
    QTest::newRow("partial 1.5 fine") << "1.5"
                                      << "VELK" << 7680;
    // Above the field's limit of 2.00, yet converted without clamping: 3.00 x 6400 = 19200. A
    // value that came from the printer can therefore be sent back as it was.
    QTest::newRow("3.00 from the printer") << "3.00"
                                           << "TORVU 2" << 19200;
    // Fine types are matched by their whole name. A match on part of it would use 5120 here and
    // give 6297.
    QTest::newRow("a type name only containing a fine one") << "1.23"
                                                            << "VELK 2" << 7872;
}

void TestZAxisCompensation::stepsFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(int, steps);
    // Starts at a value no row expects, so a conversion that returned true without writing its
    // result would still fail.
    int got = -1;
    QVERIFY(Dialog::stepsFromText(text, type, &got));
    QCOMPARE(got, steps);
}

// Steps are divided by the steps per millimetre and rounded to two decimals: 3300 / 6400 =
// 0.515625 becomes 0.52, and 3300 / 5120 = 0.6445 becomes 0.64. The text therefore does not always
// convert back to the same number of steps.
void TestZAxisCompensation::textFromSteps_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("3300") << 3300 << "TORVU 2"
                          << "0.52";
    QTest::newRow("3300 VELK") << 3300 << "VELK"
                               << "0.64";
    QTest::newRow("3300 kDUNL 13 WENO") << 3300 << "kDUNL 13 WENO"
                                        << "0.64";
    QTest::newRow("19200 out of range") << 19200 << "TORVU 2"
                                        << "3.00";
    // Negative steps from a printer are shown with their sign, although the validator refuses a
    // typed minus.
    QTest::newRow("negative") << -640 << "TORVU 2"
                              << "-0.10";
}

void TestZAxisCompensation::textFromSteps()
{
    QFETCH(int, steps);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QCOMPARE(Dialog::textFromSteps(steps, type), text);
}

// Intermediate means that the text may stand while typing goes on. 1.5 can still become 1.50, but
// no second decimal brings 2.5 back to 2.00 or less, so it is refused at once.
void TestZAxisCompensation::validator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    const int ok = QValidator::Acceptable, partial = QValidator::Intermediate, refused = QValidator::Invalid;
    QTest::newRow("2.00") << "2.00" << ok;
    QTest::newRow("0.05") << "0.05" << ok;
    QTest::newRow("1.99") << "1.99" << ok;
    QTest::newRow("2.5 refused at the 5") << "2.5" << refused;
    QTest::newRow("2.01") << "2.01" << refused;
    QTest::newRow("1.5 may stand") << "1.5" << partial;
    QTest::newRow("1. may stand") << "1." << partial;
    QTest::newRow("3") << "3" << refused;
    QTest::newRow("three decimals") << "0.123" << refused;
    QTest::newRow("minus") << "-0.10" << refused;
    QTest::newRow("comma") << "1,00" << refused;
}

void TestZAxisCompensation::validator()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    Dialog dialog(nullptr, nullptr);
    // validate takes the text and the cursor position by non-const reference, so it is given local
    // copies rather than the fetched row.
    QString text = input;
    int at = text.size();
    QCOMPARE(int(dialog.valueEdit()->validator()->validate(text, at)), state);
}

// Each press moves by 0.01 and stops at 0 and 2. The results carry no trailing zeros, so going up
// from 1.99 gives 2 and not 2.00.
void TestZAxisCompensation::stepButtons_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("result");
    QTest::newRow("up from 0") << "0" << true << "0.01";
    QTest::newRow("up from 1.99") << "1.99" << true << "2";
    QTest::newRow("up at 2") << "2" << true << "2";
    QTest::newRow("down from 0.01") << "0.01" << false << "0";
    QTest::newRow("down at 0") << "0" << false << "0";
}

void TestZAxisCompensation::stepButtons()
{
    QFETCH(QString, start);
    QFETCH(bool, up);
    QFETCH(QString, result);
    Dialog dialog(nullptr, nullptr);
    QCOMPARE(dialog.valueEdit()->text(), QString("0")); // the range rewrote "0.00"
    dialog.valueEdit()->setText(start);
    // The arrows are found as children of the value field, and their order matters: the first is
    // up, the second down. The count is checked before either is used.
    const QList<TevkPushButton*> arrows = dialog.valueEdit()->findChildren<TevkPushButton*>();
    QCOMPARE(arrows.size(), 2);
    // Raising the signal directly runs the connected handler without a mouse event, so the dialog
    // need not be shown.
    emit arrows.at(up ? 0 : 1)->clicked(false);
    QCOMPARE(dialog.valueEdit()->text(), result);
}

// Submitting converts the text in the field, not the steps that were read. Where the text was
// rounded, the value sent differs from the one received.
void TestZAxisCompensation::readShowAndSubmit_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("answer"); // -1: the printer does not answer the read
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed"); // null: submit what is shown
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("3300 shown, 1.23 sent") << "TORVU 2" << 3300 << "0.52"
                                           << "1.23" << le32(7872);
    // 0.64 x 5120 = 3276.8, cut to 3276, so submitting the untouched field does not send 3300
    // back.
    QTest::newRow("VELK: 3300 shown as 0.64") << "VELK" << 3300 << "0.64" << QString() << le32(3276);
    QTest::newRow("no answer: 0, 0 steps sent") << "TORVU 2" << -1 << "0" << QString() << le32(0);
    QTest::newRow("19200 sent back unchanged") << "TORVU 2" << 19200 << "3.00" << QString() << le32(19200);
    QTest::newRow("kDUNL 13 WENO 1.23") << "kDUNL 13 WENO" << -1 << "0"
                                        << "1.23" << le32(6297);
}

// One round against the simulator: opening reads the stored steps, the field shows them in
// millimetres, and Submit sends the field's text as steps. The printer is built with the row's
// type, which decides the steps per millimetre in both directions.
void TestZAxisCompensation::readShowAndSubmit()
{
    QFETCH(QString, type);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    CalibPrinter printer(QStringLiteral("SN-CALIB-1"), type);
    QVERIFY(printer.ready());
    // Set before the dialog exists, because setSN already sends the read.
    if (answer >= 0)
        printer.engine().setReply(0x13, 0x14, le32(answer));
    Dialog dialog(nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    QVERIFY(printer.waitFrames(1));
    // With an answer the field is polled until it changes. Without one there is no change to wait
    // for, so the test confirms that the read alone went out and then looks at the field, which
    // still holds 0.
    if (answer >= 0)
        QTRY_COMPARE(dialog.valueEdit()->text(), shown);
    else
        QCOMPARE(printer.settledFrames(), QStringList{"13/14 01"});
    QCOMPARE(dialog.valueEdit()->text(), shown);
    // Tests for null and not for empty, as null is how a row says that the shown value is
    // submitted untouched.
    if (!typed.isNull())
        dialog.valueEdit()->setText(typed);
    dialog.submitButton()->click();
    QCOMPARE(dialog.result(), int(Dialog::kSent));
    QVERIFY(printer.waitFrames(2));
    QCOMPARE(printer.settledFrames(), (QStringList{"13/14 01", "13/10 " + QString::fromLatin1(sent.toHex(' '))}));
}

// An empty field is refused with a warning and must leave the dialog fully working: it still takes
// the printer's late answer and can then be submitted.
void TestZAxisCompensation::emptySubmitWarnsAndStays()
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
    CalibPrinter printer;
    QVERIFY(printer.ready());
    Dialog dialog(nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.show();
    dialog.valueEdit()->clear();
    {
        // The inner block limits the recorder to the one click that is expected to raise a box.
        CalibBoxes boxes;
        dialog.submitButton()->click();
        QCOMPARE(boxes.seen, QStringList{"Warning|Value cannot be null or empty."});
    }
    QVERIFY(dialog.isVisible());
    // Still listening: the printer's answer arrives after the warning.
    printer.reply(0x13, 0x14, le32(640));
    QTRY_COMPARE(dialog.valueEdit()->text(), QString("0.10"));
    dialog.submitButton()->click();
    QCOMPARE(dialog.result(), int(Dialog::kSent));
    QVERIFY(printer.waitFrames(2));
    // The shown 0.10 goes back as 0.10 x 6400 = 640 steps, which is 0x0280, low byte first.
    QCOMPARE(printer.settledFrames().last(), QString("13/10 80 02 00 00"));
}

void TestZAxisCompensation::cancelAndEscapeSendNothing_data()
{
    QTest::addColumn<int>("how"); // 0 Cancel, 1 the close button, 2 Escape
    QTest::newRow("Cancel") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("Escape") << 2;
}

void TestZAxisCompensation::cancelAndEscapeSendNothing()
{
    QFETCH(int, how);
    CalibPrinter printer;
    QVERIFY(printer.ready());
    Dialog dialog(nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A valid value is entered, so that an unwanted submit would put a second frame on the
    // simulator.
    dialog.valueEdit()->setText("1.00");
    if (how == 0) {
        dialog.cancelButton()->click();
    } else if (how == 1) {
        TevkPushButton* close = nullptr;
        // Only a button whose parent is the dialog itself counts, which leaves out the arrows
        // inside the value field.
        for (TevkPushButton* b : dialog.findChildren<TevkPushButton*>())
            if (b->parentWidget() == &dialog)
                close = b;
        QVERIFY(close);
        emit close->clicked(false);
    } else {
        // The key goes to the value field, where the focus would be while typing, so the field has
        // to let Escape through to the dialog.
        QTest::keyClick(dialog.valueEdit(), Qt::Key_Escape);
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    // The read sent by setSN is the only frame; leaving the dialog adds none.
    QCOMPARE(printer.settledFrames(), QStringList{"13/14 01"});
    // No longer listening after Cancel: a late answer leaves the field.
    if (how == 0) {
        printer.reply(0x13, 0x14, le32(3300));
        // Waits a fixed time because the field is expected to stay as it is; polling would succeed
        // before the late answer came in.
        QTest::qWait(200);
        QCOMPARE(dialog.valueEdit()->text(), QString("1.00"));
    }
}

void TestZAxisCompensation::printerTypeNotAppType_data()
{
    QTest::addColumn<QString>("printerType");
    QTest::addColumn<QString>("appType");
    QTest::addColumn<int>("steps"); // read, shown as 1.00 and sent back
    QTest::newRow("TORVU 2 printer, VELK selected") << "TORVU 2"
                                                    << "VELK" << 6400;
    QTest::newRow("VELK printer, TORVU 2 selected") << "VELK"
                                                    << "TORVU 2" << 5120;
}

void TestZAxisCompensation::printerTypeNotAppType()
{
    QFETCH(QString, printerType);
    QFETCH(QString, appType);
    QFETCH(int, steps);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(appType);
    CalibPrinter printer(QStringLiteral("SN-CALIB-1"), printerType);
    QVERIFY(printer.ready());
    printer.engine().setReply(0x13, 0x14, le32(steps));
    Dialog dialog(nullptr, printer.panel()->receiver());
    QVERIFY(dialog.setSN(printer.panel()->getDeviceSerialNumber()));
    QTRY_COMPARE(dialog.valueEdit()->text(), QString("1.00"));
    // The selection changing meanwhile changes nothing either.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(printerType);
    // Leaves the selection on the other type at the moment of submitting, so a conversion that
    // consulted it there would send the wrong number of steps.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(appType);
    dialog.submitButton()->click();
    QVERIFY(printer.waitFrames(2));
    QCOMPARE(printer.settledFrames().last(), "13/10 " + QString::fromLatin1(le32(steps).toHex(' ')));
}

// The only panel belongs to SN-A, so asking for SN-B must fail. The empty frame list shows that
// the read was not sent to the wrong printer instead.
void TestZAxisCompensation::noPanelRefused()
{
    CalibPrinter printer("SN-A");
    QVERIFY(printer.ready());
    CalibBoxes boxes;
    Dialog dialog(nullptr, printer.panel()->receiver());
    QVERIFY(!dialog.setSN("SN-B"));
    QCOMPARE(boxes.seen, QStringList{"No Printer Error| The printer SN-B could not be detected."});
    QCOMPARE(printer.settledFrames(), QStringList{});
}

TEVK_TEST_MAIN(TestZAxisCompensation)
#include "tst_net_calib_zaxis_compensation.moc"
