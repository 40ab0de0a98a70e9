// The printer panel's alias (to the printer and to the fake cloud on loopback), the task messages
// of the start and cancel replies, the Wi-Fi replies, the accessory warnings, the Z-axis
// compensation result, the print log button and the debug lines of the status reports.
#include "TevkAdvanceSettingModel.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogCapture.h"
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkNetworkRecords.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "helper_panel.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>

#include <cstring>

namespace {

// While it lives, answers every message box the panel opens with Closed and keeps its texts, so a
// box neither waits for a person nor goes unnoticed. The hook belongs to TevkMessageBox as a whole
// and captures this object, so the destructor has to take it out again; two of these alive at once
// would remove each other's hook.
struct Boxes
{
    // One entry per box, in the order they came up: the non-empty label texts joined by '|', so a
    // title and its message read as "Error|Printer name cannot be empty.".
    QStringList seen;
    Boxes()
    {
        TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
            QStringList texts;
            for (QLabel* label : box.findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    texts << label->text();
            seen << texts.join('|');
            return int(TevkMessageBox::Closed);
        });
    }
    ~Boxes() { TevkMessageBox::setAnswerHook(nullptr); }
};

} // namespace

// Each test builds its own panel and plays the printer by calling onReceiveMessage() or emitting
// the receiver's signal. The results are read from the panel's signals, the recorded boxes, the
// captured log and the requests that reach the fake cloud. There is no shared setup, so a test
// that needs the cloud starts one and sets the base address itself.
class TestPanelReplies : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once per
    // row. The column names there must match the QFETCH names in the test.
    void alias_data();
    void alias();
    void emptyAliasRefused();
    void aliasTyped_data();
    void aliasTyped();
    void wifiReply_data();
    void wifiReply();
    void statusReportsLogNews();
    void taskMessages_data();
    void taskMessages();
    void pumpWarnings_data();
    void pumpWarnings();
    void zCompensationResult_data();
    void zCompensationResult();
    void printLogButton_data();
    void printLogButton();
};

// The rows fix from which firmware on an alias is sent. 3.10 is sent and 3.9 is not, so the parts
// have to be compared as whole numbers: read as decimals, 3.10 would be the smaller one.
void TestPanelReplies::alias_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("reportedMeanwhile"); // an alias the printer reports during the edit
    QTest::addColumn<QString>("shown");             // the edit's text after Return
    QTest::newRow("3.14") << 3 << 14 << true << QString() << "Lab 1";
    QTest::newRow("3.10") << 3 << 10 << true << QString() << "Lab 1";
    QTest::newRow("3.9") << 3 << 9 << false << QString() << "Old name";
    // The name reported during the edit has to win here: falling back to the text from before the
    // double click would show "Old name", which the printer no longer has.
    QTest::newRow("3.9, renamed meanwhile") << 3 << 9 << false << "Shelf"
                                            << "Shelf";
    // A negative major makes the test skip the version message, so this is a panel that has not
    // heard from its printer yet. It has to hold the alias back just as for old firmware.
    QTest::newRow("no version") << -1 << 0 << false << QString() << "Old name";
}

// Follows one rename from double click to Return and checks both ways out, the command to the
// printer and the POST to the cloud. Both go out or neither does; after a refusal the field shows
// the name last reported by the printer.
void TestPanelReplies::alias()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, sent);
    QFETCH(QString, reportedMeanwhile);
    QFETCH(QString, shown);
    TevkFakeHttpService cloud;
    QVERIFY(cloud.start());
    TevkFakeHttpService::Answer answer;
    answer.body = R"({"code":1})";
    cloud.setAnswer("POST", "/printer/alias", answer);
    TevkCloudAddress::setBase(cloud.baseAddress());

    TevkPrintProcessWid panel("SN000001", "TORVU 2", nullptr);
    // Message 40 gives the panel the firmware version, which decides below whether the alias is
    // sent.
    if (major >= 0)
        panel.onReceiveMessage(40, major, minor);
    panel.setprintname(QStringLiteral("Old name"));
    QStringList commands;
    // sendGeneralCommand is overloaded, so the variant with a text has to be picked. Command 6
    // with the alias is recorded as "6:Lab 1".
    connect(&panel, qOverload<int, QString>(&TevkPrintProcessWid::sendGeneralCommand), this,
            [&commands](int c, QString a) { commands << QStringLiteral("%1:%2").arg(c).arg(a); });
    panel.show();
    auto* edit = panel.findChild<QLineEdit*>("printerAlias_edit");
    QVERIFY(edit);
    QTest::mouseDClick(edit, Qt::LeftButton);
    QVERIFY(!edit->isReadOnly());
    // The spaces around the name test the trimming: the field holds " Lab 1 " until Return, while
    // the command and the cloud both get "Lab 1".
    edit->setText(" Lab 1 ");
    if (!reportedMeanwhile.isNull())
        panel.setprintname(reportedMeanwhile);
    // A name reported by the printer in the middle of an edit must not overwrite what the user has
    // typed so far.
    QCOMPARE(edit->text(), QString(" Lab 1 "));
    // The panel makes its network access manager only for an alias it sends.
    QVERIFY(panel.findChildren<QNetworkAccessManager*>().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(panel.findChildren<QNetworkAccessManager*>().size(), sent ? 1 : 0);
    QVERIFY(edit->isReadOnly());
    // An alias the printer never got must not look stored.
    QCOMPARE(edit->text(), shown);
    // Checked without waiting: the command is emitted while Return is handled, whereas the cloud
    // request needs the event loop and is waited for below.
    QCOMPARE(commands, sent ? QStringList{"6:Lab 1"} : QStringList{});
    if (sent) {
        QTRY_COMPARE(cloud.requests().size(), 1);
        const auto& request = cloud.requests().first();
        QCOMPARE(request.path, QByteArray("/printer/alias"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(body, (QJsonObject{{"sn", "SN000001"}, {"alias", "Lab 1"}}));
    } else {
        // A wrongly sent request would arrive only once the event loop runs, so a count of zero
        // means something only after a short wait.
        QTest::qWait(100);
        QCOMPARE(cloud.requests().size(), 0);
    }
}

// A name of nothing but spaces is empty once trimmed. It is refused with a box and the field stays
// open for another try. No version was reported to this panel, so the refusal does not depend on
// the firmware.
void TestPanelReplies::emptyAliasRefused()
{
    TevkPrintProcessWid panel("SN000001", "TORVU 2", nullptr);
    panel.show();
    auto* edit = panel.findChild<QLineEdit*>("printerAlias_edit");
    QTest::mouseDClick(edit, Qt::LeftButton);
    edit->setText("   ");
    Boxes boxes;
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(boxes.seen, QStringList{"Error|Printer name cannot be empty."});
    QVERIFY(!edit->isReadOnly());
}

// What a person can type into the name field and what Return then sends: the printer keeps at
// most 15 characters and the service refuses some; a name the field was given (the short serial
// number before the printer reports its alias) is not sent back as a new name.
void TestPanelReplies::aliasTyped_data()
{
    QTest::addColumn<QString>("shown"); // the name field's text before editing
    QTest::addColumn<QString>("typed"); // typed over the selected text; empty: only Return
    QTest::addColumn<QString>("name");  // the name field's text before and after Return
    QTest::addColumn<bool>("sent");
    QTest::newRow("plain") << "Old name"
                           << "Lab 1"
                           << "Lab 1" << true;
    QTest::newRow("other punctuation is taken") << "Old name"
                                                << "Lab-2_[x],<y>"
                                                << "Lab-2_[x],<y>" << true;
    QTest::newRow("refused characters are not taken") << "Old name"
                                                      << "a~!@#$%^+*&\\/?|:.{}()';=\"b"
                                                      << "ab" << true;
    // Seventeen letters, A to Q, are typed; the field stops after the fifteenth, O, so P and Q are
    // lost.
    QTest::newRow("16th character is not taken") << "Old name"
                                                 << "ABCDEFGHIJKLMNOPQ"
                                                 << "ABCDEFGHIJKLMNO" << true;
    // The dots are among the characters refused when typed, yet the field was given them by
    // setprintname(). Return must still end the edit, leave the text as it is and send nothing.
    QTest::newRow("serial number confirmed unchanged") << "SN0000012345..."
                                                       << ""
                                                       << "SN0000012345..." << false;
}

// Unlike alias(), this test types key by key, because setText() does not go through a validator
// and so would not show which characters a person can enter.
void TestPanelReplies::aliasTyped()
{
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, sent);
    TevkFakeHttpService cloud;
    QVERIFY(cloud.start());
    TevkFakeHttpService::Answer answer;
    answer.body = R"({"code":1})";
    cloud.setAnswer("POST", "/printer/alias", answer);
    TevkCloudAddress::setBase(cloud.baseAddress());

    TevkPrintProcessWid panel("SN000001", "TORVU 2", nullptr);
    // With 3.14 the firmware accepts an alias, so only the text decides whether something is sent.
    panel.onReceiveMessage(40, 3, 14);
    panel.setprintname(shown);
    QStringList commands;
    connect(&panel, qOverload<int, QString>(&TevkPrintProcessWid::sendGeneralCommand), this,
            [&commands](int c, QString a) { commands << QStringLiteral("%1:%2").arg(c).arg(a); });
    panel.show();
    auto* edit = panel.findChild<QLineEdit*>("printerAlias_edit");
    QTest::mouseDClick(edit, Qt::LeftButton);
    QVERIFY(!edit->isReadOnly());
    // Relies on the double click having selected the old text: otherwise "Lab 1" would be added to
    // "Old name" instead of replacing it. An empty text presses no key at all.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), name);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(commands, sent ? QStringList{"6:" + name} : QStringList{});
    QVERIFY(edit->isReadOnly());
    QCOMPARE(edit->text(), name);
    if (sent) {
        QTRY_COMPARE(cloud.requests().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(cloud.requests().first().body).object().value("alias").toString(), name);
    } else {
        QTest::qWait(100);
        QCOMPARE(cloud.requests().size(), 0);
    }
}

// A Wi-Fi reply goes on to the settings window as it came; the current connection of a printer
// whose settings window is closed also leaves its address in the log.
void TestPanelReplies::wifiReply_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("settingsOpen");
    QTest::addColumn<bool>("logged");
    QTest::newRow("current connection") << int(WIFI_STATUS) << 272 << false << true;
    QTest::newRow("settings window open") << int(WIFI_STATUS) << 272 << true << false;
    // The pointer still leads to a complete record, so only the byte count tells the panel that it
    // must not read the address. The reply is passed on all the same.
    QTest::newRow("shorter than a record") << int(WIFI_STATUS) << 100 << false << false;
    QTest::newRow("no data") << int(WIFI_STATUS) << 0 << false << false;
    // The same bytes as in the first row under another kind: the kind alone keeps the address out
    // of the log.
    QTest::newRow("scan list") << int(WIFI_SCAN) << 272 << false << false;
}

void TestPanelReplies::wifiReply()
{
    QFETCH(int, kind);
    QFETCH(int, bytes);
    QFETCH(bool, settingsOpen);
    QFETCH(bool, logged);
    wifi_data record;
    // Clears the whole record so that the fields not filled below are empty texts and not
    // leftovers from the stack.
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.ssid, "Lab");
    std::strcpy(record.ipAddr, "192.168.7.21");
    std::strcpy(record.essidState, "COMPLETED");

    TevkPrintProcessWid panel("SN1", "TORVU 2", nullptr);
    bool settingsAlive = false;
    if (settingsOpen)
        panel.setSettingDialog(new FakeSettingsWindow(&settingsAlive));
    QSignalSpy passed(&panel, qOverload<WIFI_COMMAND, void*, int>(&TevkPrintProcessWid::sig_recevicedCommand));
    // Starts only after the panel is built, so lines from its construction do not count.
    TevkLogCapture log;
    // As the printer's reply decoder hands it over.
    emit panel.receiver()->receiveFeedback(WIFI_COMMAND(kind), bytes ? &record : nullptr, bytes);
    // Read straight after the emit, without running the event loop, so the reply has to be passed
    // on within the call. That matters because only a pointer travels: a queued delivery would
    // depend on the record still being alive.
    QCOMPARE(passed.size(), 1);
    QCOMPARE(passed.first().at(0).value<WIFI_COMMAND>(), WIFI_COMMAND(kind));
    // The very same pointer has to come out, not one to a copy, and null has to stay null.
    QCOMPARE(passed.first().at(1).value<void*>(), bytes ? static_cast<void*>(&record) : nullptr);
    QCOMPARE(passed.first().at(2).toInt(), bytes);
    QCOMPARE(log.has(QtDebugMsg, {"192.168.7.21"}), logged);
}

// The printer reports its series with every status report, every second; a panel open for a
// long print must not write the same line each time.
void TestPanelReplies::statusReportsLogNews()
{
    TevkPrintProcessWid panel("SN1", "TORVU 2", nullptr);
    // Sent before the capture begins, so what the version message itself logs is left out of the
    // count.
    panel.onReceiveMessage(40, 5, 4);
    TevkLogCapture log;
    for (const char* series : {"", "", "", "", "S2", "S2", "S2"}) {
        panel.onReceiveMessage(51, QString::fromLatin1(series));
        panel.getPrinterVersion();
    }
    QStringList lines = log.lines(QtDebugMsg);
    QCOMPARE(lines.filter("series").size(), 2);
    // If dropping duplicates changes nothing, no debug line was written twice, whatever it was
    // about.
    lines.removeDuplicates();
    QCOMPARE(lines, log.lines(QtDebugMsg));
}

void TestPanelReplies::taskMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("id"); // null: nothing emitted
    QTest::addColumn<int>("status");
    QTest::newRow("start") << 9 << QByteArray(R"({"id":"A7"})") << "A7" << 1;
    QTest::newRow("cancel") << 8 << QByteArray(R"({"id":"A7"})") << "A7" << 0;
    // The key is "task" instead of "id", so the identifier is found by its being a text value and
    // not by the name of its key.
    QTest::newRow("spaces and other name") << 9 << QByteArray(R"({ "task" : "B-12" })") << "B-12" << 1;
    QTest::newRow("not JSON") << 9 << QByteArray("id:A7") << QString() << 0;
    QTest::newRow("number, not text") << 8 << QByteArray(R"({"id":7})") << QString() << 0;
    QTest::newRow("empty") << 8 << QByteArray() << QString() << 0;
    QTest::newRow("other kind") << 7 << QByteArray(R"({"id":"A7"})") << QString() << 0;
}

// A start is announced with status 1 no sooner than 1.5 seconds after the reply, a cancel with
// status 0 and no required delay. Replies without a usable identifier, or of another kind,
// announce nothing.
void TestPanelReplies::taskMessages()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, text);
    QFETCH(QString, id);
    QFETCH(int, status);
    TevkPrintProcessWid panel("SN1", "TORVU 2", nullptr);
    QSignalSpy tasks(&panel, &TevkPrintProcessWid::sendTaskStatusInfo);
    // Started before the reply is handed over, so the measured time cannot come out shorter than
    // the panel's own delay.
    QElapsedTimer clock;
    clock.start();
    panel.onReceiveMessage(kind, text.data(), text.size());
    if (id.isNull()) {
        // Longer than the 1.5 second delay of a start, so a late announcement would be caught too.
        QTest::qWait(1700);
        QCOMPARE(tasks.size(), 0);
        return;
    }
    if (status == 1) {
        // Still inside the delay: nothing may be out after 1.2 seconds. The wait below then covers
        // the rest.
        QTest::qWait(1200);
        QCOMPARE(tasks.size(), 0);
    }
    QTRY_COMPARE(tasks.size(), 1);
    if (status == 1)
        QVERIFY(clock.elapsed() >= 1500);
    QCOMPARE(tasks.first().at(0).toString(), id);
    // The signal carries the status as a signed char; as an int it is compared and printed as a
    // number.
    QCOMPARE(int(tasks.first().at(1).value<signed char>()), status);
}

void TestPanelReplies::pumpWarnings_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("hours"); // empty: no warning
    // The warning starts above 18000 minutes, which is 300 hours. 18001 / 60 is 300.02, shown with
    // one decimal as "300.0"; the next row, at exactly 18000, stays silent.
    QTest::newRow("resin 18001 on 4.5") << "TORVU 2" << 4 << 5 << 54 << 18001 << "300.0";
    QTest::newRow("resin 18000") << "TORVU 2" << 4 << 5 << 54 << 18000 << "";
    QTest::newRow("resin on 4.4") << "TORVU 2" << 4 << 4 << 54 << 18001 << "";
    // Neither newer firmware nor far more minutes bring up the warning on this type.
    QTest::newRow("resin on TORVU C") << "TORVU C" << 5 << 0 << 54 << 30000 << "";
    QTest::newRow("air 18000") << "TORVU" << 5 << 0 << 56 << 18000 << "";
    // 18060 / 60 is exactly 301 hours, shown as "301.0".
    QTest::newRow("air 18060 on 5.0") << "TORVU" << 5 << 0 << 56 << 18060 << "301.0";
}

void TestPanelReplies::pumpWarnings()
{
    QFETCH(QString, type);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, code);
    QFETCH(int, minutes);
    QFETCH(QString, hours);
    TevkPrintProcessWid panel("SN1", type, nullptr);
    // The version goes in before the minutes, because the resin rows for 4.4 and 4.5 differ in
    // nothing else.
    panel.onReceiveMessage(40, major, minor);
    Boxes boxes;
    panel.onReceiveMessage(code, minutes);
    panel.onReceiveMessage(code, minutes); // the warning is shown once per panel
    QCOMPARE(boxes.seen.size(), hours.isEmpty() ? 0 : 1);
    if (!hours.isEmpty())
        QVERIFY2(boxes.seen.first().contains(QStringLiteral(" used for %1 hours.").arg(hours)),
                 qPrintable(boxes.seen.first()));
}

void TestPanelReplies::zCompensationResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("box");
    QTest::newRow("set") << 1 << "Success|Set Z-axis compensation successfully.";
    // 255 shows that any non-zero result counts as success, not just 1.
    QTest::newRow("other non-zero") << 255 << "Success|Set Z-axis compensation successfully.";
    QTest::newRow("failed") << 0
                            << "Error|Failed to set Z-axis compensation . Please restart the printer and try again.";
}

// Message 26 brings the result. Comparing the whole list also proves that exactly one box came up.
void TestPanelReplies::zCompensationResult()
{
    QFETCH(int, result);
    QFETCH(QString, box);
    TevkPrintProcessWid panel("SN1", "TORVU 2", nullptr);
    Boxes boxes;
    panel.onReceiveMessage(26, result);
    QCOMPARE(boxes.seen, QStringList{box});
}

// The print log button of a printer whose firmware logs prints: with the switch on it opens the
// log, which asks the service for this printer's history; off, it says where to switch it on.
void TestPanelReplies::printLogButton_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::newRow("switch on") << true;
    QTest::newRow("switch off") << false;
}

void TestPanelReplies::printLogButton()
{
    QFETCH(bool, switchOn);
    TevkFakeHttpService cloud;
    QVERIFY(cloud.start());
    TevkFakeHttpService::Answer answer;
    // A valid answer with an empty history, so the log has nothing to list but its search
    // succeeds.
    answer.body = R"({"code":1,"msg":"ok","data":{"sum":{"taskNum":0},"datas":[]}})";
    cloud.setAnswer("POST", "/log/list", answer);
    TevkCloudAddress::setBase(cloud.baseAddress());
    // The switch lives in a singleton and outlasts the panel, so each row sets it instead of
    // relying on what an earlier one left.
    TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()->setPrintLogOn(switchOn);

    TevkPrintProcessWid panel("SN000777", "TORVU 2", nullptr);
    panel.onReceiveMessage(40, 5, 4);
    panel.show();
    auto* button = panel.findChild<QPushButton*>("printLog");
    QVERIFY(button->isVisible());
    Boxes boxes;
    button->click();
    if (!switchOn) {
        QCOMPARE(boxes.seen, QStringList{"Warning|Please enable logging for print on setting page.."});
        // Gives a wrongly started search time to arrive before the requests are counted.
        QTest::qWait(100);
        QVERIFY(cloud.requests().isEmpty());
        QVERIFY(!panel.logManager()->isVisible());
        return;
    }
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(panel.logManager()->isVisible());
    QTRY_COMPARE(cloud.requests().size(), 1);
    QCOMPARE(cloud.requests().first().path, QByteArray("/log/list"));
    // Searched before any print was sent from this panel: still this printer's history.
    const QJsonObject query = QJsonDocument::fromJson(cloud.requests().first().body).object();
    QCOMPARE(query.value("printerSn").toString(), QString("SN000777"));
    // The log window has to be usable once the search is answered. Waiting for it also keeps the
    // fake cloud alive while the answer is on its way.
    QTRY_VERIFY(panel.logManager()->isEnabled());
    panel.logManager()->close();
}

// The .moc include after this line is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
TEVK_TEST_MAIN(TestPanelReplies)
#include "tst_net_panel_replies.moc"
