// Factory provisioning against the printer simulator and the fake cloud and registration service
// on 127.0.0.1: reading and reporting the printer's identity and network, copying, writing a
// serial number and registering for remote monitoring; neither the Wi-Fi password nor the device
// secret reaches the log.
#include "FactorySetting.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogCapture.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkTestEnv.h"
#include "helper_calib_printer.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {
// Both values must stay distinctive, because the log test searches every captured line for them as
// plain substrings. The registration rows spell the device secret out literally and do not follow
// a change made here.
const QString kPassword = QStringLiteral("pw-Wifi-7731");
const QString kSecret = QStringLiteral("dev-secret-5520");

// Builds one fixed-width text field as the printer frames carry it: the bytes of the text, then
// zeros up to 64. The replacement overwrites as many bytes as it inserts, so the size stays 64 for
// a text of up to 64 bytes. "Lab" gives 3 letters and 61 zeros, and an empty text gives 64 zeros.
QByteArray textField(const QByteArray& text)
{
    QByteArray field(64, '\0');
    field.replace(0, text.size(), text);
    return field;
}

// The network record is three 64-byte fields, 192 bytes in all, in the fixed order network name,
// password, IP address. Each text is encoded as UTF-8 before padding, so its byte length counts,
// not its character count.
QByteArray networkAnswer(const QString& ssid, const QString& password, const QString& ip)
{
    return textField(ssid.toUtf8()) + textField(password.toUtf8()) + textField(ip.toUtf8());
}

// Holds what one test needs. The member order matters: members are destroyed in reverse, so the
// panel goes before the printer whose receiver it was given, and the fake service outlives both.
struct Rig
{
    TevkFakeHttpService cloud;
    std::unique_ptr<CalibPrinter> printer;
    std::unique_ptr<FactorySetting> panel;
    // Returns false as soon as one part fails, so callers wrap it in QVERIFY and use nothing of
    // the rig after a failure. The service has to start first, because its base address is then
    // put in place for both the reporting and the registration requests. The serial number passed
    // in becomes the panel's current one without any Read.
    bool setUp(const QString& serial = QStringLiteral("SN-PROVISION-000000001"))
    {
        if (!cloud.start())
            return false;
        TevkCloudAddress::setBase(cloud.baseAddress());
        TevkCloudAddress::setDeviceRegistrationBase(cloud.baseAddress());
        printer = std::make_unique<CalibPrinter>(serial);
        if (!printer->ready())
            return false;
        panel = std::make_unique<FactorySetting>(nullptr, printer->panel()->receiver());
        return panel->initSN(serial);
    }
    // Looks the field up by object name. findChild returns null for an unknown name and the
    // callers dereference the result directly, so the names here must match those set in the
    // panel.
    QLineEdit* field(const char* name) const { return panel->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // The order of the returned texts is serial number, network name, password, URL, IP address.
    // Expected lists in the tests rely on it.
    QStringList infoFields() const
    {
        QStringList out;
        for (const char* name : {"snField", "ssidField", "pwdField", "urlField", "ipField"})
            out << field(name)->text();
        return out;
    }
    // Sets what the service answers to the identity report. It has to be called before the action
    // that sends the report.
    void answerSoft(const QByteArray& body)
    {
        TevkFakeHttpService::Answer answer;
        answer.body = body;
        cloud.setAnswer("POST", "/printer/soft", answer);
    }
    void answerRegister(const QByteArray& body)
    {
        TevkFakeHttpService::Answer answer;
        answer.body = body;
        cloud.setAnswer("POST", "/mqtt/printerRegister.php", answer);
    }
    // The printer's answers to the serial-number and network queries.
    void printerKnows(const QString& serial, const QByteArray& network)
    {
        // setReply only stores an answer that the simulator gives once the matching query arrives,
        // unlike reply(), which the tests use to send a frame unasked.
        printer->engine().setReply(0x15, 0x0A, textField(serial.toUtf8()));
        printer->engine().setReply(0x15, 0x0B, network);
    }
};

// Lower-case hex with a blank between bytes, the notation of the recorded frames: bytes 0x0A 0x01
// become "0a 01".
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
} // namespace

// Qt Test runs the private slots in the order declared here and pairs each slot with the one of
// the same name plus _data, which supplies its rows. Because the class with Q_OBJECT lives in a
// .cpp file, the .moc include at the end of the file is required.
class TestProvision : public QObject
{
    Q_OBJECT
private slots:
    void readReportsAndFills();
    void reportReplies_data();
    void reportReplies();
    void ambiguousNetworkIgnored();
    void emptySerialStops();
    void copyPutsFieldText_data();
    void copyPutsFieldText();
    void writeSerial_data();
    void writeSerial();
    void serialWrittenAcknowledged();
    void registration_data();
    void registration();
    void secondPressWhileWaitingIgnored_data();
    void secondPressWhileWaitingIgnored();
    void noSecretsInTheLog();
};

// Follows one complete Read: version feedback, the two printer queries, the report to the service,
// and the fields filled from the accepted report.
void TestProvision::readReportsAndFills()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.answerSoft(R"({"code":1})");
    rig.printerKnows("NEWSERIAL0000000000000000000001", networkAnswer("Lab", kPassword, "10.0.0.7"));
    // The last two arguments become the version text "3.17". It has to be there before the Read,
    // since the report below carries it as v_id.
    emit rig.printer->panel()->receiver()->receiveFeedback(40, 3, 17);
    QCOMPARE(rig.field("versionField")->text(), QString("3.17"));
    // Attached only now, so the count of 1 covers nothing but what getInfo() emits.
    QSignalSpy status(rig.panel.get(), qOverload<int>(&FactorySetting::sendGeneralCommand));
    rig.panel->getInfo();
    QCOMPARE(status.size(), 1);
    QCOMPARE(status.first().first().toInt(), 7); // the status query refreshes the version
    QTRY_COMPARE(rig.cloud.requests().size(), 1);
    const auto& request = rig.cloud.requests().first();
    QCOMPARE(request.path, QByteArray("/printer/soft"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // Comparing parsed objects makes the test independent of key order and spacing, while an extra
    // or absent key still fails it.
    QCOMPARE(
        QJsonDocument::fromJson(request.body).object(),
        (QJsonObject{
            {"sn", "NEWSERIAL0000000000000000000001"}, {"ssid", "Lab"}, {"wifi_pwd", kPassword}, {"v_id", "3.17"}}));
    // The URL is formed from the service's base address and the serial number just read. Waiting
    // for it also covers the remaining fields, which are filled along with it and are compared
    // directly afterwards.
    QTRY_COMPARE(rig.field("urlField")->text(), rig.cloud.baseAddress() + "/torvu/NEWSERIAL0000000000000000000001");
    QCOMPARE(rig.infoFields(),
             (QStringList{"NEWSERIAL0000000000000000000001", "Lab", kPassword,
                          rig.cloud.baseAddress() + "/torvu/NEWSERIAL0000000000000000000001", "10.0.0.7"}));
    // The Read replaced the serial number given in setUp(), so later actions such as registration
    // use the one the printer reported.
    QCOMPARE(rig.panel->serialNumber(), QString("NEWSERIAL0000000000000000000001"));
    // The serial number is asked for first and the network second, each with a single payload byte
    // 01.
    QCOMPARE(rig.printer->settledFrames(), (QStringList{"15/0a 01", "15/0b 01"}));
}

// Only an object whose code is the number 1 counts as accepted. The text "1" is not converted, and
// valid JSON that is no object, such as [1], is refused like text that cannot be parsed.
void TestProvision::reportReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("filled");
    QTest::newRow("code 1") << QByteArray(R"({"code":1,"msg":"ok"})") << true;
    QTest::newRow("code 1 as text") << QByteArray(R"({"code":"1"})") << false;
    QTest::newRow("code 0") << QByteArray(R"({"code":0})") << false;
    QTest::newRow("no code") << QByteArray(R"({"msg":"ok"})") << false;
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false;
    QTest::newRow("an array") << QByteArray("[1]") << false;
}

void TestProvision::reportReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, filled);
    Rig rig;
    QVERIFY(rig.setUp());
    rig.answerSoft(reply);
    rig.printerKnows("SN-R", networkAnswer("Lab", kPassword, "10.0.0.7"));
    CalibBoxes boxes;
    rig.panel->getInfo();
    QTRY_COMPARE(rig.cloud.requests().size(), 1);
    // The answer arrives through the event loop, so the first check in each branch polls. By the
    // time the polled effect is visible, the rest can be compared at once.
    if (filled) {
        QTRY_COMPARE(rig.field("ipField")->text(), QString("10.0.0.7"));
        QCOMPARE(boxes.seen, QStringList{});
    } else {
        QTRY_COMPARE(boxes.seen, QStringList{"Network Error|Failed to connect to TEVK server, please check the "
                                             "network and try again later."});
        // The serial number is shown as soon as the printer answers, but the network data and the
        // URL only after the service accepts the report. A refused report therefore leaves just
        // the first field filled.
        QCOMPARE(rig.infoFields(), (QStringList{"SN-R", "", "", "", ""}));
    }
}

// A semicolon inside the password makes the panel drop the whole network answer: nothing is
// reported, the fields after the serial number stay empty, and no message box appears.
void TestProvision::ambiguousNetworkIgnored()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.answerSoft(R"({"code":1})");
    rig.printerKnows("SN-R", networkAnswer("Lab", "pass;word", "10.0.0.7"));
    CalibBoxes boxes;
    rig.panel->getInfo();
    // Both queries must have gone out first; otherwise the absence of a request could simply mean
    // that the Read had not got that far.
    QVERIFY(rig.printer->waitFrames(2));
    // Something that must not happen cannot be polled for, so a fixed wait gives a late request
    // time to show up before the count is taken.
    QTest::qWait(300);
    QCOMPARE(rig.cloud.requests().size(), 0);
    QCOMPARE(rig.infoFields(), (QStringList{"SN-R", "", "", "", ""}));
    QCOMPARE(boxes.seen, QStringList{});
}

// A serial field of 64 zeros reads as empty and ends the Read there. The network answer is
// prepared, yet the second query is never sent, so only the first frame is recorded.
void TestProvision::emptySerialStops()
{
    Rig rig;
    QVERIFY(rig.setUp());
    rig.printerKnows("", networkAnswer("Lab", kPassword, "10.0.0.7"));
    CalibBoxes boxes;
    rig.panel->getInfo();
    QTRY_COMPARE(boxes.seen, QStringList{"Error|S/N is NULL, please try again."});
    QCOMPARE(rig.printer->settledFrames(), QStringList{"15/0a 01"});
    QCOMPARE(rig.infoFields(), (QStringList{"", "", "", "", ""}));
    QCOMPARE(rig.cloud.requests().size(), 0);
    // Registration refuses until a Read brought a serial number.
    rig.panel->registerRM();
    // The box of the failed Read is still first in the list, hence last(). No wait is needed
    // because registerRM() refuses before it returns.
    QCOMPARE(boxes.seen.last(), QString("Register Error|S/N is NULL,please click Read Button to acquire it"));
}

// Each row pairs the object name of a copy button with the object name of the field it copies.
void TestProvision::copyPutsFieldText_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::newRow("sn") << "sn"
                        << "snField";
    QTest::newRow("ssid") << "ssid"
                          << "ssidField";
    QTest::newRow("pwd") << "pwd"
                         << "pwdField";
    QTest::newRow("url") << "url"
                         << "urlField";
}

void TestProvision::copyPutsFieldText()
{
    QFETCH(QString, button);
    QFETCH(QString, field);
    Rig rig;
    QVERIFY(rig.setUp());
    // Before any Read: the field is empty and so becomes the clipboard.
    QApplication::clipboard()->setText("left over");
    // The clipboard was given other text beforehand, so an empty result proves that the click
    // really wrote the empty field rather than doing nothing.
    rig.panel->findChild<QPushButton*>(button)->click();
    QCOMPARE(QApplication::clipboard()->text(), QString());
    rig.answerSoft(R"({"code":1})");
    rig.printerKnows("SN-C", networkAnswer("Lab 2", kPassword, "10.0.0.9"));
    rig.panel->getInfo();
    // The URL field fills only after the accepted report, together with the others, so by then
    // each row's field has its text.
    QTRY_VERIFY(!rig.field("urlField")->text().isEmpty());
    rig.panel->findChild<QPushButton*>(button)->click();
    QCOMPARE(QApplication::clipboard()->text(), rig.field(field.toLatin1().constData())->text());
    // Without this check, two empty strings would satisfy the comparison above.
    QVERIFY(!QApplication::clipboard()->text().isEmpty());
}

// The rows cover the order of the checks before a write: an empty entry, then the exact length of
// 32, then the characters, and only then the confirmation. The answer column matters just for the
// rows that reach the confirmation, where 1 is Yes, 3 is No and 0 is a closed box; only 1 sends
// the frame.
void TestProvision::writeSerial_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("answer"); // to the confirmation
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("sent");
    const QString length = "Error|The length of S/N must be equal to 32 characters, please re-entry.";
    const QString confirm = "Reset S/N|Are you sure to reset printer's S/N ?";
    const QString s32 = "TEVK 2026 0001 AB CD EF 12345 67"; // blanks included
    // The neighbouring rows are cut from or added to this text, so an edit that changed its length
    // would shift 31 and 33 as well. The check stops the data function in that case.
    QCOMPARE(s32.size(), 32);
    QTest::newRow("32, Yes") << s32 << 1 << QStringList{confirm} << true;
    QTest::newRow("32, No") << s32 << 3 << QStringList{confirm} << false;
    QTest::newRow("32, closed") << s32 << 0 << QStringList{confirm} << false;
    QTest::newRow("31") << s32.left(31) << 1 << QStringList{length} << false;
    QTest::newRow("33") << s32 + "X" << 1 << QStringList{length} << false;
    QTest::newRow("empty") << "" << 1 << QStringList{"Error|S/N is empty, please re-entry."} << false;
    // One character is exchanged for another, so the length remains 32 and the entry gets past the
    // length check to the character check. The row with the tab does the same at index 4, where a
    // blank stood. The copy is needed because replace() changes the string in place.
    QTest::newRow("not ASCII") << QString(s32).replace(0, 1, QChar(0xE9)) << 1
                               << QStringList{"Error|The S/N may hold only printable ASCII characters, please "
                                              "re-entry."}
                               << false;
    QTest::newRow("a tab") << QString(s32).replace(4, 1, QChar('\t')) << 1
                           << QStringList{"Error|The S/N may hold only printable ASCII characters, please "
                                          "re-entry."}
                           << false;
}

void TestProvision::writeSerial()
{
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, sent);
    Rig rig;
    QVERIFY(rig.setUp());
    rig.field("snEntry")->setText(entry);
    // Must exist before setSN(), which opens its boxes and gets their answers before it returns.
    // That is also why the list is compared without waiting.
    CalibBoxes seen(answer);
    rig.panel->setSN();
    QCOMPARE(seen.seen, boxes);
    if (sent) {
        QVERIFY(rig.printer->waitFrames(1));
        // The frame holds exactly the 32 characters as single bytes, without the padding to 64
        // bytes used in the printer's answers.
        QCOMPARE(rig.printer->settledFrames(), QStringList{"15/21 " + hex(entry.toLatin1())});
    } else {
        QCOMPARE(rig.printer->settledFrames(), QStringList{});
    }
    // The write changes neither the kept serial number nor the field.
    QCOMPARE(rig.panel->serialNumber(), QString("SN-PROVISION-000000001"));
}

// The success box depends on the printer's acknowledgement alone, a payload byte of 1. The frame
// is sent here without a preceding write, and the panel still reports success.
void TestProvision::serialWrittenAcknowledged()
{
    Rig rig;
    QVERIFY(rig.setUp());
    CalibBoxes boxes;
    rig.printer->reply(0x15, 0x21, QByteArray(1, '\x01'));
    QTRY_COMPARE(boxes.seen, QStringList{"Info|Printer's S/N reset successfully."});
}

// Rows for the shortest accepted serial number, the size limit of the issued values, and the
// replies that count as failure. Expected boxes are written as title|text, or the title alone when
// the text is empty.
void TestProvision::registration_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("box");        // empty: none
    QTest::addColumn<QByteArray>("payload"); // of the 13/11 frame; empty: none sent
    const QString s21 = "SN-TWENTY-ONE-CHARS-1";
    const QByteArray ok = R"({"code":1,"data":{"DeviceSecret":"dev-secret-5520","DeviceName":"tevk-dev-01"}})";
    const QByteArray secret63 = QByteArray(63, 's');
    const QByteArray secret64 = QByteArray(64, 's');
    const QString failure = "Failed to connect to the server. Please check your network connection and try again "
                            "later.";
    // A serial number of 20 characters is refused with the same message as an absent one, and no
    // request goes out; with 21 characters the request is made.
    QTest::newRow("20 characters") << s21.left(20) << ok << false
                                   << "Register Error|S/N is NULL,please click Read Button to acquire it"
                                   << QByteArray();
    QTest::newRow("21 characters, code 1")
        << s21 << ok << true << QString() << textField("dev-secret-5520") + textField("tevk-dev-01");
    QTest::newRow("code 1 without data") << s21 << QByteArray(R"({"code":1})") << true << QString()
                                         << textField("") + textField("");
    // The raw string ends with the opening quotation mark of the value and the next one begins
    // with the closing mark, so the secret lands between them. 63 bytes is the longest value
    // accepted, leaving one zero at the end of the 64-byte field.
    QTest::newRow("secret of 63 bytes") << s21
                                        << QByteArray(R"({"code":1,"data":{"DeviceSecret":")" + secret63 +
                                                      R"(","DeviceName":"n"}})")
                                        << true << QString() << textField(secret63) + textField("n");
    QTest::newRow("secret of 64 bytes refused")
        << s21 << QByteArray(R"({"code":1,"data":{"DeviceSecret":")" + secret64 + R"(","DeviceName":"n"}})") << true
        << "Register Error|The registration service issued a device name or secret longer than the printer can keep."
        << QByteArray();
    // The limit counts UTF-8 bytes, not characters: 32 characters of two bytes each make 64 bytes,
    // one more than the 63 allowed.
    QTest::newRow("name of 32 two-byte characters refused")
        << s21
        << QString(R"({"code":1,"data":{"DeviceSecret":"s","DeviceName":"%1"}})").arg(QString(32, QChar(0xE9))).toUtf8()
        << true
        << "Register Error|The registration service issued a device name or secret longer than the printer can keep."
        << QByteArray();
    // For a code other than 1, the text shown comes from data.ErrorMessage. The next row shows
    // that without it the box has only its title.
    QTest::newRow("code 0 with a message")
        << s21 << QByteArray(R"({"code":0,"data":{"ErrorMessage":"Unknown printer"}})") << true
        << "Register Error|Unknown printer" << QByteArray();
    QTest::newRow("code 0 without a message")
        << s21 << QByteArray(R"({"code":0})") << true << "Register Error" << QByteArray();
    QTest::newRow("code 1 as text") << s21 << QByteArray(R"({"code":"1","data":{"DeviceSecret":"x","DeviceName":"y"}})")
                                    << true << "Register Error" << QByteArray();
    // A reply that cannot be parsed gives the connection message, unlike a readable reply with a
    // wrong code.
    QTest::newRow("not JSON") << s21 << QByteArray("oops") << true << "Register Error|" + failure << QByteArray();
}

void TestProvision::registration()
{
    QFETCH(QString, serial);
    QFETCH(QByteArray, reply);
    QFETCH(bool, requested);
    QFETCH(QString, box);
    QFETCH(QByteArray, payload);
    Rig rig;
    QVERIFY(rig.setUp(serial));
    rig.answerRegister(reply);
    CalibBoxes boxes;
    rig.panel->registerRM();
    // Compared without waiting, because registerRM() returns only after the answer has been
    // received and handled.
    QCOMPARE(rig.cloud.requests().size(), requested ? 1 : 0);
    if (requested) {
        const auto& request = rig.cloud.requests().first();
        QCOMPARE(request.path, QByteArray("/mqtt/printerRegister.php"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The body is a form field whose value is the base64 of the serial number, so 21 bytes
        // become 28 characters.
        QCOMPARE(request.body, "sn=" + serial.toUtf8().toBase64());
    }
    QCOMPARE(boxes.seen, box.isEmpty() ? QStringList{} : QStringList{box});
    if (payload.isEmpty()) {
        QCOMPARE(rig.printer->settledFrames(), QStringList{});
    } else {
        QVERIFY(rig.printer->waitFrames(1));
        // The frame is 128 bytes of payload, the secret in the first 64 and the device name in the
        // second.
        QCOMPARE(rig.printer->settledFrames(), QStringList{"13/11 " + hex(payload)});
    }
}

void TestProvision::secondPressWhileWaitingIgnored_data()
{
    QTest::addColumn<bool>("registering"); // else reporting the printer's identity
    QTest::newRow("registration") << true;
    QTest::newRow("report") << false;
}

// Shows that an action started again while its request is pending does nothing: no second request,
// no box and no further printer frames.
void TestProvision::secondPressWhileWaitingIgnored()
{
    QFETCH(bool, registering);
    Rig rig;
    QVERIFY(rig.setUp(QStringLiteral("SN-TWENTY-ONE-CHARS-1")));
    TevkFakeHttpService::Answer slow;
    // The second press comes at 300 ms, about halfway through this delay, which leaves a margin on
    // both sides for a slow machine.
    slow.delayMs = 600;
    slow.body = registering ? R"({"code":1,"data":{"DeviceSecret":"dev-secret-5520","DeviceName":"tevk-dev-01"}})"
                            : R"({"code":1})";
    rig.cloud.setAnswer("POST", registering ? "/mqtt/printerRegister.php" : "/printer/soft", slow);
    rig.printerKnows("SN-TWENTY-ONE-CHARS-1", networkAnswer("Lab", kPassword, "10.0.0.7"));
    CalibBoxes boxes;
    bool pressedAgain = false;
    // The second press lands while the first request waits for its answer.
    QTimer::singleShot(300, rig.panel.get(), [&] {
        pressedAgain = true;
        if (registering)
            rig.panel->registerRM();
        else
            rig.panel->getInfo();
    });
    if (registering)
        rig.panel->registerRM();
    else
        rig.panel->getInfo();
    // Makes sure the second press really took place; without it the checks below could pass on a
    // single press.
    QTRY_VERIFY(pressedAgain);
    // Longer than two delays of 600 ms, so a second request would also have been recorded and its
    // box or frames seen.
    QTest::qWait(1500);
    QCOMPARE(rig.cloud.requests().size(), 1);
    QCOMPARE(boxes.seen, QStringList{});
    const QStringList frames =
        registering ? QStringList{"13/11 " + hex(textField("dev-secret-5520") + textField("tevk-dev-01"))}
                    : QStringList{"15/0a 01", "15/0b 01"};
    QCOMPARE(rig.printer->settledFrames(), frames);
}

void TestProvision::noSecretsInTheLog()
{
    // Created before the rig, so lines logged during setup and during the rig's destruction are
    // captured too.
    TevkLogCapture log;
    Rig rig;
    QVERIFY(rig.setUp("SN-LOGGED-CHECK-000001"));
    rig.answerSoft(R"({"code":1})");
    rig.answerRegister(QByteArray(R"({"code":1,"data":{"DeviceSecret":")") + kSecret.toUtf8() +
                       R"(","DeviceName":"tevk-dev-02"}})");
    rig.printerKnows("SN-LOGGED-CHECK-000001", networkAnswer("Lab", kPassword, "10.0.0.7"));
    rig.panel->getInfo();
    // The password has now passed through the printer's answer, the report and the field, and so
    // has had every chance to be logged.
    QTRY_COMPARE(rig.field("pwdField")->text(), kPassword);
    rig.panel->registerRM();
    // Three frames are the two queries of the Read and the registration frame, which carries the
    // secret to the printer.
    QVERIFY(rig.printer->waitFrames(3));
    QVERIFY(!log.lines(QtDebugMsg).isEmpty()); // the capture sees the debug lines too
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
        for (const QString& line : log.lines(type)) {
            // On failure the offending line itself is printed, which shows where the text came
            // from.
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
            QVERIFY2(!line.contains(kSecret), qPrintable(line));
        }
    }
}

TEVK_TEST_MAIN(TestProvision)
#include "tst_net_calib_provision.moc"
