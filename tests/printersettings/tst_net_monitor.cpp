// The remote-monitoring switch of the settings dialog against the fake cloud service and the
// printer simulator: sign-in, the serial number and firmware checks, the consent request, the
// printer commands for each state, registration and its credentials, and replies of other dialogs.
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_settings_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

// The length matters: serialNumber() shows that one character fewer ends a press with an error
// box, so a shorter constant would stop the other tests before they reach the cloud.
const QString kSerial = QStringLiteral("TV2P00000000000000001"); // 21 characters
const QString kEmail = QStringLiteral("maker@example.com");

// The constructor installs the object as the sign-in prompt and the destructor installs null, so a
// prompt serves only the scope it is declared in. The destructor does not bring an earlier prompt
// back, so two overlapping ones would not nest.
class FakePrompt : public TevkStore::SignInPrompt
{
public:
    explicit FakePrompt(bool succeed) : m_succeed(succeed) { install(this); }
    ~FakePrompt() override { install(nullptr); }
    bool signIn() override
    {
        ++asked;
        // Success also leaves a customer id in the shared user object, so the user counts as
        // signed in afterwards. A failure leaves the id as the test set it.
        if (m_succeed)
            TevkStore::User::getInstance().setCustomer_id(11);
        return m_succeed;
    }
    int asked = 0;

private:
    bool m_succeed;
};

// Collects the "ope" number of each posted event in order of arrival, so comparing with a list
// checks values, count and order at once. A body without that number gives 0 instead of being
// skipped, and so shows up as a mismatch.
QList<int> statistics(const TevkFakeHttpService& cloud)
{
    QList<int> out;
    for (const auto& r : cloud.requests())
        if (r.path == "/statistics/data")
            out << QJsonDocument::fromJson(r.body).object().value("ope").toInt();
    return out;
}

// Builds a new list of copies on each call. The QTRY macros evaluate the call again on each poll,
// which is how they notice a request that arrives later.
QList<TevkFakeHttpService::Request> requestsTo(const TevkFakeHttpService& cloud, const QByteArray& path)
{
    QList<TevkFakeHttpService::Request> out;
    for (const auto& r : cloud.requests())
        if (r.path == path)
            out << r;
    return out;
}

// Pads a text with zero bytes to the width of one credential field: "dev-1" becomes 5 bytes and 59
// zeros. A text over 64 bytes would make the result longer than the field, so callers pass 64 at
// most.
QByteArray field64(const QByteArray& text)
{
    QByteArray f(64, '\0');
    f.replace(0, text.size(), text);
    return f;
}

} // namespace

class TestNetMonitor : public QObject
{
    Q_OBJECT
private:
    // One service for the whole class, so its request list and its answers carry over from test to
    // test until init() resets them.
    TevkFakeHttpService cloud;

    // Replaces the body sent for a POST to this path. init() sets the good answers, and a test
    // that needs another calls this before its press.
    void answer(const QByteArray& path, const QByteArray& body)
    {
        TevkFakeHttpService::Answer a;
        a.body = body;
        cloud.setAnswer("POST", path, a);
    }

    // The dialog of a printer with firmware 4.1 reporting `state`, open.
    static SettingDialog* openWith(SettingsRig& rig, int state)
    {
        // 4.1 is above the 3.10 that firmware() finds to be enough, so a press is not stopped by
        // the version. The state goes to the panel before opening and to the dialog after it, so
        // both agree when the press comes. The result is null if the dialog did not open, which
        // callers check first.
        rig.panel()->setFirmWareVersion(4, 1);
        rig.panel()->onReceiveMessage(44, state);
        SettingDialog* dialog = rig.open();
        if (dialog)
            dialog->setReturnMonitored(state);
        return dialog;
    }

    static void press(SettingDialog* dialog)
    {
        // Only the press is sent, without a release, so the tests rely on the switch acting on the
        // press itself.
        QTest::mousePress(dialog->form()->m_pLabelRemoteMonitorSwitch, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The service is started first because both cloud bases below are taken from its address.
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        TevkCloudAddress::setDeviceRegistrationBase(cloud.baseAddress());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
        SettingDialog::Timing timing;
        // Short enough for consentGranted() to see the re-check within the default QTRY time, yet
        // long enough for that test to find the switch still waiting just before it.
        timing.monitorRecheckMs = 300;
        SettingDialog::setTiming(timing);
    }
    void init()
    {
        // Replies to an earlier test's press can still send requests (statistics, registration)
        // after that test ended; let them arrive before the slate is wiped, so none is counted
        // as this test's.
        for (int quiet = 0, seen = -1; quiet < 3;) {
            // The loop ends after three passes in a row without a new request. Starting `seen` at
            // -1 keeps the first pass from counting as quiet. With counts of 2, 2, 3, 3, 3, 3,
            // `quiet` goes 0, 1, 0, 1, 2, 3, so it ends after six waits.
            QTest::qWait(100);
            const int now = cloud.requests().size();
            quiet = now == seen ? quiet + 1 : 0;
            seen = now;
        }
        cloud.clearRequests();
        // Some tests swap these answers for refusals or silence, and signIn() changes the customer
        // id. Setting all of it again here keeps the tests independent of their order.
        answer("/printer/beforeIot", R"({"code":1,"msg":"ok","data":{}})");
        answer("/mqtt/printerRegister.php", R"({"code":1,"data":{"DeviceSecret":"s3cret","DeviceName":"dev-1"}})");
        TevkStore::User::getInstance().setCustomer_id(5);
        TevkStore::User::getInstance().setEmail(kEmail);
    }

    // Nobody signed in: the sign-in runs; a failed one ends the click, a good one goes on.
    void signIn_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("fails") << false;
        QTest::newRow("succeeds") << true;
    }
    void signIn()
    {
        QFETCH(bool, succeeds);
        // Overrides the id from init(), with which the user would count as signed in and the
        // prompt would not be asked. It has to happen before the press.
        TevkStore::User::getInstance().setCustomer_id(-1);
        FakePrompt prompt(succeeds);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 2);
        QVERIFY(dialog);
        press(dialog);
        // Checked without waiting, so the sign-in has to run inside the press, and exactly once.
        QCOMPARE(prompt.asked, 1);
        if (!succeeds) {
            // A request that should not come cannot be polled for, so the test gives it 100 ms to
            // arrive before checking that there is none.
            QTest::qWait(100);
            QVERIFY(requestsTo(cloud, "/printer/beforeIot").isEmpty());
            QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("OFF"));
            return;
        }
        QTRY_COMPARE(requestsTo(cloud, "/printer/beforeIot").size(), 1);
    }

    // The two rows sit on either side of the limit. The characters themselves do not matter, as
    // both serials are just repeated letters.
    void serialNumber_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("passes");
        QTest::newRow("20 characters") << QString(20, 'S') << false;
        QTest::newRow("21 characters") << QString(21, 'S') << true;
    }
    void serialNumber()
    {
        QFETCH(QString, serial);
        QFETCH(bool, passes);
        SettingsRig rig(serial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 2);
        QVERIFY(dialog);
        // Created before the press so that a box raised during it is recorded. Entries have the
        // form "title|text" and are compared whole, so the odd spacing in the expected text has to
        // match too.
        BoxRecorder boxes;
        press(dialog);
        if (passes) {
            QVERIFY(boxes.seen.isEmpty());
            QTRY_COMPARE(requestsTo(cloud, "/printer/beforeIot").size(), 1);
        } else {
            QCOMPARE(boxes.seen,
                     QStringList{"NULL Error|Printer' s SN is Null or empty. Please reconnect your printer."});
            QTest::qWait(100);
            QVERIFY(requestsTo(cloud, "/printer/beforeIot").isEmpty());
        }
    }

    void firmware_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("passes");
        // 3.9 and 3.10 show that the minor number is compared as an integer: read as decimals,
        // 3.10 would rank below 3.9 and be refused.
        QTest::newRow("3.9") << 3 << 9 << false;
        QTest::newRow("3.10") << 3 << 10 << true;
        QTest::newRow("4.0") << 4 << 0 << true;
    }
    void firmware()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(bool, passes);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        // Opened as switched on, so that a refusal visibly changes the switch from ON to OFF.
        SettingDialog* dialog = openWith(rig, 3);
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("ON"));
        // The version is lowered only after opening, so the check has to use the version at the
        // time of the press.
        rig.panel()->setFirmWareVersion(major, minor);
        BoxRecorder boxes;
        press(dialog);
        if (passes) {
            QTRY_COMPARE(requestsTo(cloud, "/printer/beforeIot").size(), 1);
            return;
        }
        QCOMPARE(boxes.seen, QStringList{"Warning|Current firmware does not support remote monitoring. Please "
                                         "update firmware to the latest version."});
        QCOMPARE(dialog->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("OFF"));
        QVERIFY(!dialog->getB_remoteMonitored());
        QTest::qWait(100);
        QVERIFY(requestsTo(cloud, "/printer/beforeIot").isEmpty());
    }

    // Not registered: "Cancel" sends nothing; "Register" waits and asks the service with the
    // serial number in Base64 and the user's e-mail.
    void registerConsent_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(TevkMessageBox::Cancel);
        QTest::newRow("Register") << int(TevkMessageBox::Yes);
    }
    void registerConsent()
    {
        // Inside this test the fetched value hides the member function answer(), so the service's
        // answers cannot be set by that short name here.
        QFETCH(int, answer);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 1);
        QVERIFY(dialog);
        BoxRecorder boxes(answer);
        press(dialog);
        QCOMPARE(boxes.seen, QStringList{"Confirm|Are you sure to register your printer to use remote monitoring?"});
        if (answer != TevkMessageBox::Yes) {
            QTest::qWait(100);
            // Looks at the requests to all paths: after "Cancel" not even a statistics event may
            // go out.
            QVERIFY(cloud.requests().isEmpty());
            return;
        }
        // Checked straight after the press, before the test waits for the service, so the waiting
        // state has to be set during the press.
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelRemoteMonitorSwitch));
        QTRY_COMPARE(requestsTo(cloud, "/printer/beforeIot").size(), 1);
        const auto form = TevkFakeHttpService::formMap(requestsTo(cloud, "/printer/beforeIot").first().body);
        QCOMPARE(form.value("sn"), QString::fromLatin1(kSerial.toLocal8Bit().toBase64()));
        QCOMPARE(form.value("email"), kEmail);
        QTRY_COMPARE(statistics(cloud), QList<int>{3005});
    }

    // A good consent reply: off for state 3, on for 2, registration for 1.
    void consentGranted_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QByteArray>("switchByte"); // empty: the registration request instead
        QTest::addColumn<int>("statistic");
        // The byte names the wanted state and is not a toggle: from state 3 the printer gets 2 for
        // off, from state 2 it gets 1 for on. Event 3008 goes with switching off, 3005 with both
        // ways of switching on.
        QTest::newRow("on, switch off") << 3 << QByteArray(1, '\x02') << 3008;
        QTest::newRow("off, switch on") << 2 << QByteArray(1, '\x01') << 3005;
        QTest::newRow("not registered") << 1 << QByteArray() << 3005;
    }
    void consentGranted()
    {
        QFETCH(int, state);
        QFETCH(QByteArray, switchByte);
        QFETCH(int, statistic);
        // The registration's answer stays away, so that only the consent's effects show.
        TevkFakeHttpService::Answer silent;
        silent.silent = true;
        cloud.setAnswer("POST", "/mqtt/printerRegister.php", silent);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, state);
        QVERIFY(dialog);
        BoxRecorder boxes(TevkMessageBox::Yes);
        // An earlier test's registration, left unanswered on purpose, is not this press's.
        cloud.clearRequests();
        press(dialog);
        if (switchByte.isEmpty()) {
            QTRY_COMPARE(requestsTo(cloud, "/mqtt/printerRegister.php").size(), 1);
            QCOMPARE(
                TevkFakeHttpService::formMap(requestsTo(cloud, "/mqtt/printerRegister.php").first().body).value("sn"),
                QString::fromLatin1(kSerial.toLatin1().toBase64()));
            QVERIFY(rig.payloads(0x13, 0x12).isEmpty());
        } else {
            QVERIFY(rig.waitFrames(0x13, 0x12, 1));
            QCOMPARE(rig.payloads(0x13, 0x12), QList<QByteArray>{switchByte});
            QVERIFY(requestsTo(cloud, "/mqtt/printerRegister.php").isEmpty());
        }
        // Compared without waiting, so the event has to be in by the time the printer frame or the
        // registration request was seen. The list holds one entry, so a second event would fail
        // too.
        QCOMPARE(statistics(cloud), QList<int>{statistic});
        // No report of a change: the switch is drawn again from the state after the re-check.
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelRemoteMonitorSwitch));
        QTRY_VERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelRemoteMonitorSwitch));
        // The flag follows the reported state, not the command sent: with state 3 the printer was
        // told to switch off, but without a new report the flag stays true.
        QCOMPARE(dialog->getB_remoteMonitored(), state == 3);
    }

    // A refused consent shows the service's message and empties the switch.
    void consentRefused()
    {
        // Code 0 marks the refusal, and "msg" is the text expected in the error box.
        answer("/printer/beforeIot", R"({"code":0,"msg":"Printer belongs to another user"})");
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 2);
        QVERIFY(dialog);
        BoxRecorder boxes;
        press(dialog);
        QTRY_COMPARE(boxes.seen, QStringList{"Error|Printer belongs to another user"});
        QLabel* sw = dialog->form()->m_pLabelRemoteMonitorSwitch;
        QVERIFY(!SettingDialog::isWaiting(sw));
        // A null pixmap differs from the drawn OFF position: after a refusal the switch shows
        // neither state.
        QVERIFY(sw->pixmap(Qt::ReturnByValue).isNull());
        QTest::qWait(100);
        QVERIFY(rig.payloads(0x13, 0x12).isEmpty());
    }

    // Registration: the credentials in two 64-byte fields, then the switch on. A failed one, one
    // without credentials or with credentials the printer cannot hold whole, sends nothing.
    void registration_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("sent");
        QTest::newRow("credentials") << QByteArray(
                                            R"({"code":1,"data":{"DeviceSecret":"s3cret","DeviceName":"dev-1"}})")
                                     << true;
        // 63 bytes is the longest text that leaves room for a closing zero in a 64-byte field. The
        // 64-byte name below would fill its field to the last byte and has to be refused.
        QTest::newRow("63-byte secret") << QByteArray(R"({"code":1,"data":{"DeviceSecret":")" + QByteArray(63, 'k') +
                                                      R"(","DeviceName":"dev-1"}})")
                                        << true;
        // This reply carries usable credentials, so only its code of 0 can be the reason for
        // sending nothing.
        QTest::newRow("failed") << QByteArray(R"({"code":0,"msg":"no","data":{"DeviceSecret":"s","DeviceName":"n"}})")
                                << false;
        QTest::newRow("no data") << QByteArray(R"({"code":1})") << false;
        QTest::newRow("64-byte name") << QByteArray(R"({"code":1,"data":{"DeviceSecret":"s3cret","DeviceName":")" +
                                                    QByteArray(64, 'n') + R"("}})")
                                      << false;
    }
    void registration()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, sent);
        answer("/mqtt/printerRegister.php", reply);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 1);
        QVERIFY(dialog);
        BoxRecorder boxes(TevkMessageBox::Yes);
        press(dialog);
        QTRY_COMPARE(requestsTo(cloud, "/mqtt/printerRegister.php").size(), 1);
        if (!sent) {
            QTRY_COMPARE(boxes.seen.size(), 2); // the consent question, then the error
            QVERIFY(boxes.seen.last().startsWith("Remote Monitoring|"));
            QTest::qWait(200);
            QVERIFY(rig.payloads(0x13, 0x11).isEmpty());
            QVERIFY(rig.payloads(0x13, 0x12).isEmpty());
            QVERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelRemoteMonitorSwitch));
            QVERIFY(!dialog->getB_remoteMonitored());
            return;
        }
        QVERIFY(rig.waitFrames(0x13, 0x12, 1));
        // The expected token is built from the same reply the dialog got, so one comparison serves
        // both rows that send. For "credentials" it is 128 bytes, with "s3cret" at 0 and "dev-1"
        // at 64.
        const QJsonObject data = QJsonDocument::fromJson(reply).object().value("data").toObject();
        // value(0) gives an empty array when no token frame came, so the comparison below fails
        // with a message instead of an out-of-range access.
        const QByteArray token = rig.payloads(0x13, 0x11).value(0);
        QCOMPARE(token, field64(data.value("DeviceSecret").toString().toUtf8()) +
                            field64(data.value("DeviceName").toString().toUtf8()));
        QCOMPARE(rig.payloads(0x13, 0x12), QList<QByteArray>{QByteArray(1, '\x01')});
        // The token went first.
        int tokenAt = -1, switchAt = -1, i = 0;
        // Walks all frames in the order the printer got them and notes where each command was last
        // seen. A missing frame leaves its index at -1, which the check after the loop rejects for
        // either command.
        for (const auto& f : rig.engine().frames()) {
            if (f.commandClass() == 0x13 && f.command() == 0x11)
                tokenAt = i;
            if (f.commandClass() == 0x13 && f.command() == 0x12)
                switchAt = i;
            ++i;
        }
        QVERIFY(tokenAt >= 0 && tokenAt < switchAt);
        QVERIFY(dialog->getB_remoteMonitored());
    }

    // Every dialog hears every reply; only the one that asked acts on it.
    void otherDialogsReply()
    {
        SettingsRig a(kSerial, "TORVU 2");
        QVERIFY(a.ready());
        SettingDialog* dialogA = openWith(a, 2);
        QVERIFY(dialogA);
        SettingsRig b(QStringLiteral("TV2P00000000000000002"), "TORVU 2");
        QVERIFY(b.ready());
        SettingDialog* dialogB = openWith(b, 2);
        QVERIFY(dialogB);
        // Both are open only because neither was opened by the mouse: a press in one closes the
        // other, as a menu does. The switch is worked without a press for that reason.
        dialogA->onSwitchRemoteMonitor();
        QVERIFY(a.waitFrames(0x13, 0x12, 1));
        // Gives the second dialog time to act on the first one's reply before the checks that it
        // did not.
        QTest::qWait(200);
        QVERIFY(b.payloads(0x13, 0x12).isEmpty());
        QCOMPARE(dialogB->form()->m_pLabelRemoteMonitorSwitch->toolTip(), QString("OFF"));
        QVERIFY(!SettingDialog::isWaiting(dialogB->form()->m_pLabelRemoteMonitorSwitch));
    }

    // Reports with the last state keep the switch waiting; a changed one draws it.
    void reportsWhileWaiting()
    {
        // With no reply to the consent request, what ends the waiting below is the printer's
        // report and not the cloud.
        TevkFakeHttpService::Answer silent;
        silent.silent = true;
        cloud.setAnswer("POST", "/printer/beforeIot", silent);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openWith(rig, 2);
        QVERIFY(dialog);
        press(dialog);
        QLabel* sw = dialog->form()->m_pLabelRemoteMonitorSwitch;
        QVERIFY(SettingDialog::isWaiting(sw));
        // The report is handled inside the call, so the checks need no waiting. State 2 repeats
        // what the dialog already had, while the 3 that follows is a change.
        rig.panel()->onReceiveMessage(44, 2);
        QVERIFY(SettingDialog::isWaiting(sw));
        rig.panel()->onReceiveMessage(44, 3);
        QVERIFY(!SettingDialog::isWaiting(sw));
        QCOMPARE(sw->toolTip(), QString("ON"));
    }
};

TEVK_TEST_MAIN(TestNetMonitor)
#include "tst_net_monitor.moc"
