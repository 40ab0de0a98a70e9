// The Wi-Fi row of the settings dialog against the printer simulator: the USB-only scan and its
// list, the join dialog's checks, the join record as the printer gets it, and the join check.
#include "SetPassWordDlg.h"
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkNetworkRecords.h"
#include "TevkPayload.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkRecordText.h"
#include "TevkTestEnv.h"
#include "WIFIModel.h"
#include "WIFIModelManager.h"
#include "WifiItem.h"
#include "WifiItemWidget.h"
#include "helper_settings_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCodec>

#include <cstring>

namespace {

// Tests with two printers give the second a serial ending in 2, so that the rigs stand for
// different printers.
const QString kSerial = QStringLiteral("TV2P00000000000000001");

// Builds one network record as the printer would send it, 272 bytes long, so several can be joined
// with + to form a scan reply. The signal is stored as text, such as "-50", and the status query
// is answered with the same layout.
QByteArray record(const QString& ssid, int dbm = -50, const QString& state = QString(),
                  const QString& bssid = QStringLiteral("aa:bb:cc:dd:ee:ff"))
{
    wifi_data r;
    // Zeroed first so that the bytes behind each text are defined. Otherwise two records with
    // equal texts could differ in their unused bytes.
    std::memset(&r, 0, sizeof(r));
    TevkRecordText::write(r.ssid, sizeof(r.ssid), ssid);
    TevkRecordText::write(r.bssid, sizeof(r.bssid), bssid);
    TevkRecordText::write(r.signalStrong, sizeof(r.signalStrong), QString::number(dbm));
    TevkRecordText::write(r.essidState, sizeof(r.essidState), state);
    // This constructor copies the bytes, so the result stays valid after the local record is gone.
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof(r));
}

// Reads the text of one fixed-width field. The offset is not checked against the payload, so
// callers make sure first that the payload is long enough.
QString field(const QByteArray& payload, int offset, int width)
{
    return TevkRecordText::read(payload.constData() + offset, width);
}

// The end is exclusive, so the ranges in joinRecord() can follow on from the text fields without
// overlapping. An empty range counts as zero.
bool allZero(const QByteArray& payload, int from, int to) // [from, to)
{
    for (int i = from; i < to; ++i)
        if (payload.at(i) != 0)
            return false;
    return true;
}

// Fills the join dialog and presses Join (or leaves it), returning its result.
struct JoinAnswer
{
    QString password;
    QStringList manual; // address, mask, gateway, DNS, alternate DNS; empty: automatic
    // Stays false until the dialog has run, so a test that expects true also proves that the
    // dialog was opened.
    bool manualEnabled = false;
    int result = 0;
    JoinAnswer(QString pwd, QStringList fields) : password(std::move(pwd)), manual(std::move(fields))
    {
        // The hook runs in place of the dialog's own waiting loop and keeps a pointer to this
        // object. The object therefore has to stay where it is until its destructor removes the
        // hook, and must be declared before the call that opens the dialog.
        SetPassWordDlg::setExecHook([this](SetPassWordDlg& d) {
            // Read before anything is filled in, so it shows what the dialog itself decided, for
            // example from the firmware version.
            manualEnabled = d.manualButton()->isEnabled();
            d.passwordEdit()->setText(password);
            if (!manual.isEmpty()) {
                d.manualButton()->setChecked(true);
                for (int i = 0; i < manual.size(); ++i)
                    d.addressEdit(i)->setText(manual.at(i));
            }
            // Reset so that a join that is refused, or a button that is disabled, leaves 0. An
            // accepted join sets 3.
            d.setResult(0);
            if (d.joinButton()->isEnabled())
                d.joinButton()->click();
            result = d.result();
            return result;
        });
    }
    ~JoinAnswer() { SetPassWordDlg::setExecHook(nullptr); }
};

} // namespace

class TestNetWifi : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
        SettingDialog::Timing timing;
        // The check ends at its fifth tick, so it takes about 200 ms here. The 200 ms waits in
        // joinCheck() are thus about as long as one whole check.
        timing.checkTickMs = 40;
        SettingDialog::setTiming(timing);
    }

    // Over the network only the scan is refused; over USB the scan goes out and the printer's
    // answer becomes the list, strongest first.
    void scanOnlyOverUsb()
    {
        {
            // The inner block destroys the first rig and its dialog before the USB rig, made with
            // `true` as third argument, is created for the same serial number.
            SettingsRig rig(kSerial, "TORVU 2");
            QVERIFY(rig.ready());
            // Set before opening, because showing the dialog already queries the status and the
            // name in this reply becomes the label's text.
            rig.engine().setReply(0x11, 0x01, record("Lab", -50, "COMPLETED"));
            rig.panel()->setFirmWareVersion(4, 1);
            SettingDialog* dialog = rig.open();
            QVERIFY(dialog);
            QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Lab"));
            // The label has to be enabled here, so that the refusal below comes from the
            // connection check and not from a label that ignores the press.
            QVERIFY(dialog->form()->m_pLabelSetWifi->isEnabled());
            // Created after the status query of the show, so an empty list means that the press
            // itself requested nothing.
            PanelRequests requests(rig.panel());
            BoxRecorder boxes;
            QTest::mousePress(dialog->form()->m_pLabelSetWifi, Qt::LeftButton);
            QCOMPARE(boxes.seen,
                     QStringList{"Warning|The operation is not allowed in the current connection state.Please "
                                 "connect your printer with a USB cable and try again."});
            QVERIFY(requests.commands.isEmpty());
        }
        SettingsRig rig(kSerial, "TORVU 2", true);
        QVERIFY(rig.ready());
        // The records arrive as -90, -40, -60, in neither rising nor falling order, so the
        // expected Strong, Mid, Weak can only come from sorting by signal.
        rig.engine().setReply(0x11, 0x02, record("Weak", -90) + record("Strong", -40) + record("Mid", -60));
        // A status record with an empty name makes the dialog show "Wi-Fi Disconnected".
        rig.engine().setReply(0x11, 0x01, record("", -50));
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Wi-Fi Disconnected"));
        QTest::mousePress(dialog->form()->m_pLabelSetWifi, Qt::LeftButton);
        QVERIFY(rig.waitFrames(0x11, 0x02, 1));
        // The list widget is null until a list is shown, so the pointer is tested before its items
        // on each poll.
        QTRY_VERIFY(dialog->wifiItemWidget() && dialog->wifiItemWidget()->items().size() == 3);
        QStringList names;
        for (WifiItem* item : dialog->wifiItemWidget()->items())
            names << item->nameLabel()->text();
        QCOMPARE(names, (QStringList{"Strong", "Mid", "Weak"}));
        QVERIFY(dialog->wifiItemWidget()->isVisible());
    }

    void scanReply_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("shown"); // empty: the "no networks" warning
        QTest::newRow("nothing") << QByteArray() << QStringList{};
        // One byte short of a record, so there is no whole record to show and the reply counts as
        // empty.
        QTest::newRow("part of a record") << record("A").left(271) << QStringList{};
        // The reply has 2 * 272 + 100 = 644 bytes: two whole records are shown and the last 100
        // bytes are dropped.
        QTest::newRow("two and a trailing part")
            << record("A", -40) + record("B", -50) + QByteArray(100, 'x') << QStringList{"A", "B"};
        QTest::newRow("repeated name") << record("A", -40) + record("A", -45) << QStringList{"A"};
        QTest::newRow("empty name") << record("", -40) + record("B", -50) << QStringList{"B"};
        // Names are shown with 20 characters at most, so 25 are cut to 20. The next row has
        // exactly 20 and has to stay whole.
        QTest::newRow("25 characters") << record(QString(25, 'n')) << QStringList{QString(20, 'n')};
        QTest::newRow("20 characters") << record(QString(20, 'm')) << QStringList{QString(20, 'm')};
    }
    void scanReply()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, shown);
        // The rig is not waited for here: the reply goes straight to the dialog's slot, so no
        // printer link is needed.
        SettingsRig rig(kSerial, "TORVU 2");
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        BoxRecorder boxes;
        // data() of an empty QByteArray is not null, so the "nothing" row passes a null pointer
        // explicitly and covers the case of no data at all.
        dialog->onHandleWifiCommand(WIFI_SCAN, data.isEmpty() ? nullptr : data.data(), data.size());
        if (shown.isEmpty()) {
            QCOMPARE(boxes.seen, QStringList{"Warning|No Wi-Fi networks found. Please try again later."});
            QVERIFY(!dialog->wifiItemWidget());
            return;
        }
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(dialog->wifiItemWidget());
        QStringList names;
        for (WifiItem* item : dialog->wifiItemWidget()->items())
            names << item->nameLabel()->text();
        QCOMPARE(names, shown);
    }

    // A scan reply to a hidden dialog changes nothing.
    void scanReplyWhileHidden()
    {
        SettingsRig rig(kSerial, "TORVU 2");
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        // The temporary record lives only until the end of this statement, so the slot has to take
        // what it needs during the call.
        dialog->onHandleWifiCommand(WIFI_SCAN, record("Kept").data(), 272);
        QCOMPARE(WIFIModelManager::getInstance()->getV_wifiModel().size(), 1);
        dialog->hide();
        BoxRecorder boxes;
        // Kept in a variable because both its data and its size are needed in the call.
        QByteArray other = record("Other");
        dialog->onHandleWifiCommand(WIFI_SCAN, other.data(), other.size());
        // The scan results are shared by the whole application, so an ignored reply has to leave
        // the earlier entry in them.
        QCOMPARE(WIFIModelManager::getInstance()->getV_wifiModel().first()->ssid(), QString("Kept"));
        // Hiding has removed the list that "Kept" opened, and the late reply must not bring one
        // back.
        QVERIFY(!dialog->wifiItemWidget());
        QVERIFY(boxes.seen.isEmpty());
    }

    // Another printer's dialog scans while this dialog's list is open: the app-wide scan results
    // are replaced, and a row of this list still joins the network it shows.
    void rowOutlivesAnotherScan()
    {
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        // Each network gets its own BSSID, so the join record shows which of the two scans it was
        // built from.
        QByteArray lab = record("Lab", -40, QString(), "11:22:33:44:55:66");
        dialog->onHandleWifiCommand(WIFI_SCAN, lab.data(), lab.size());
        QVERIFY(dialog->wifiItemWidget() && dialog->wifiItemWidget()->items().size() == 1);
        // Taken before the other dialog's scan and clicked after it, so the row has to survive the
        // change of the shared results.
        WifiItem* row = dialog->wifiItemWidget()->items().first();

        SettingsRig other(QStringLiteral("TV2P00000000000000002"), "TORVU 2");
        QVERIFY(other.ready());
        other.panel()->setFirmWareVersion(4, 1);
        SettingDialog* otherDialog = other.open();
        QVERIFY(otherDialog);
        QByteArray elsewhere = record("Elsewhere", -40, QString(), "99:88:77:66:55:44");
        otherDialog->onHandleWifiCommand(WIFI_SCAN, elsewhere.data(), elsewhere.size());
        // Confirms that the shared results no longer start with "Lab", without which the rest of
        // the test would prove nothing.
        QCOMPARE(WIFIModelManager::getInstance()->getV_wifiModel().first()->ssid(), QString("Elsewhere"));

        JoinAnswer answer(QStringLiteral("secret-pass"), {});
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(answer.result, 3);
        QVERIFY(rig.waitFrames(0x11, 0x03, 1));
        // Both name and BSSID have to be those of the clicked row. A row that looked its network
        // up again by position would send "Elsewhere".
        const QByteArray p = rig.payloads(0x11, 0x03).first();
        QCOMPARE(field(p, 0, 20), QString("11:22:33:44:55:66"));
        QCOMPARE(field(p, 20, 64), QString("Lab"));
        QVERIFY(other.payloads(0x11, 0x03).isEmpty());
    }

    // The rows sit on both sides of each limit: 8 to 63 characters enable Join, 7 and 64 do not.
    void passwordLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("joinEnabled");
        QTest::newRow("7") << 7 << false;
        QTest::newRow("8") << 8 << true;
        QTest::newRow("63") << 63 << true;
        QTest::newRow("64") << 64 << false;
    }
    void passwordLength()
    {
        QFETCH(int, length);
        QFETCH(bool, joinEnabled);
        SetPassWordDlg dialog(QStringLiteral("Lab"), nullptr, nullptr, true);
        // With no password typed yet, Join has to start out disabled.
        QVERIFY(!dialog.joinButton()->isEnabled());
        dialog.passwordEdit()->setText(QString(length, 'p'));
        QCOMPARE(dialog.joinButton()->isEnabled(), joinEnabled);
    }

    // The record keeps 63 bytes of the password in the local encoding: a longer one is refused
    // with an error, not cut, however few characters it has.
    void passwordBytes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("joined");
        // Written as byte escapes, so the texts do not depend on the encoding in which the
        // compiler reads the source. 21 * 3 = 63 bytes fit and 22 * 3 = 66 do not, while 31 * 2 +
        // 1 = 63 fit and 32 * 2 = 64 do not.
        const QString han = QString::fromUtf8("\xe5\xaf\x86"); // three bytes
        const QString eAcute = QString::fromUtf8("\xc3\xa9");  // two bytes
        QTest::newRow("63 ASCII") << QString(63, 'p') << true;
        QTest::newRow("21 three-byte, 63 bytes") << han.repeated(21) << true;
        QTest::newRow("22 three-byte, 66 bytes") << han.repeated(22) << false;
        QTest::newRow("31 two-byte and one, 63 bytes") << eAcute.repeated(31) + "a" << true;
        QTest::newRow("32 two-byte, 64 bytes") << eAcute.repeated(32) << false;
    }
    void passwordBytes()
    {
        QFETCH(QString, password);
        QFETCH(bool, joined);
        QTextCodec* before = QTextCodec::codecForLocale();
        // The byte counts in the rows hold for UTF-8 only, so the locale codec is fixed for this
        // test whatever the machine uses.
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
        SetPassWordDlg dialog(QStringLiteral("Lab"), nullptr, nullptr, true);
        dialog.passwordEdit()->setText(password);
        // Each row has between 8 and 63 characters, so the button is enabled even for a password
        // that is too long in bytes. The byte limit is applied only at the click.
        QVERIFY(dialog.joinButton()->isEnabled());
        BoxRecorder boxes;
        dialog.setResult(0);
        dialog.joinButton()->click();
        // Put back before the results are compared, because a failing QCOMPARE returns from the
        // function and would leave the codec changed for later tests.
        QTextCodec::setCodecForLocale(before);
        QCOMPARE(dialog.result(), joined ? int(SetPassWordDlg::Join) : 0);
        QCOMPARE(boxes.seen.size(), joined ? 0 : 1);
        if (!joined)
            QVERIFY2(boxes.seen.first().startsWith("Wi-Fi Password|"), qPrintable(boxes.seen.first()));
    }

    void manualSettings_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QList<int>>("tips");
        const QList<int> none;
        QTest::newRow("good") << QStringList{"192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8"} << 3 << false
                              << none;
        QTest::newRow("other subnet") << QStringList{"192.168.1.10", "255.255.255.0", "192.168.2.1", "8.8.8.8"} << 0
                                      << true << none;
        QTest::newRow("no netmask") << QStringList{"192.168.1.10", "255.0.255.0", "192.168.1.1", "8.8.8.8"} << 0 << true
                                    << none;
        // A missing entry is reported by the tip beside its field, here index 3, and not by the
        // box.
        QTest::newRow("no DNS") << QStringList{"192.168.1.10", "255.255.255.0", "192.168.1.1", ""} << 0 << false
                                << QList<int>{3};
        // Incomplete addresses show a tip for each wrong field, and the warning about the
        // combination does not appear on top of them.
        QTest::newRow("address and gateway cut")
            << QStringList{"192.168", "255.255.255.0", "10.1", "8.8.8.8"} << 0 << false << QList<int>{0, 2};
    }
    void manualSettings()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, result);
        QFETCH(bool, warned);
        QFETCH(QList<int>, tips);
        SetPassWordDlg dialog(QStringLiteral("Lab"), nullptr, nullptr, true);
        dialog.passwordEdit()->setText(QStringLiteral("password1"));
        // The fixed addresses apply only in manual mode, so it is chosen before the fields are
        // filled.
        dialog.manualButton()->setChecked(true);
        for (int i = 0; i < fields.size(); ++i)
            dialog.addressEdit(i)->setText(fields.at(i));
        BoxRecorder boxes;
        dialog.setResult(0);
        dialog.joinButton()->click();
        QCOMPARE(dialog.result(), result);
        QCOMPARE(boxes.seen.size(), warned ? 1 : 0);
        if (warned)
            QCOMPARE(boxes.seen.first(), QString("Warning|The combination of IP address and subnet mask is invalid. "
                                                 "Please enter a valid combination of IP address and subnet mask."));
        // All four tips are checked, so one shown at the wrong field fails as well. isHidden() is
        // used because the dialog is never shown here, and isVisible() would be false for each
        // tip.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(!dialog.tipLabel(i)->isHidden(), tips.contains(i));
    }

    void manualByFirmware_data()
    {
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("enabled");
        // The manual settings start with 3.16, and 3.15 is the last version without them.
        QTest::newRow("3.15") << 15 << false;
        QTest::newRow("3.16") << 16 << true;
    }
    void manualByFirmware()
    {
        QFETCH(int, minor);
        QFETCH(bool, enabled);
        SettingsRig rig(kSerial, "TORVU 2");
        rig.panel()->setFirmWareVersion(3, minor);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        // The empty password keeps Join disabled, so the dialog is only looked at and no record is
        // sent.
        JoinAnswer answer(QString(), {});
        WIFIModel model;
        model.setSsid(QStringLiteral("Lab"));
        dialog->onSetPwd(&model, QString());
        QCOMPARE(answer.manualEnabled, enabled);
    }

    // The record as the printer got it: each text at its offset, the rest zero.
    void joinRecord_data()
    {
        QTest::addColumn<QStringList>("manual");
        QTest::addColumn<int>("statistic");
        QTest::newRow("automatic") << QStringList{} << 7003;
        QTest::newRow("fixed") << QStringList{"192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", "1.1.1.1"}
                               << 7004;
    }
    void joinRecord()
    {
        QFETCH(QStringList, manual);
        QFETCH(int, statistic);
        // Taken before the rig exists, so that the comparison near the end shows whether the
        // blocks allocated for this join were released again.
        const int blocks = TevkPayload::liveBlocks();
        // This class has no init() to clear the requests, so those of earlier tests are dropped
        // here, before the join's event is looked for.
        cloud.clearRequests();
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        JoinAnswer answer(QStringLiteral("secret-pass"), manual);
        WIFIModel model;
        model.setSsid(QStringLiteral("Lab Net"));
        model.setBssid(QStringLiteral("11:22:33:44:55:66"));
        dialog->onSetPwd(&model, QString());
        QCOMPARE(answer.result, 3);
        // Both are checked right after the call, before waiting for the frame: the dialog shows
        // that it is connecting without an answer from the printer.
        QCOMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Connecting..."));
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        QVERIFY(rig.waitFrames(0x11, 0x03, 1));
        const QByteArray p = rig.payloads(0x11, 0x03).first();
        // Checked before the fields are read, as the offsets below reach up to byte 272.
        QCOMPARE(p.size(), 272);
        QCOMPARE(field(p, 0, 20), QString("11:22:33:44:55:66"));
        QCOMPARE(field(p, 20, 64), QString("Lab Net"));
        QCOMPARE(field(p, 88, 64), QString("secret-pass"));
        // The record has the BSSID at 0, the name at 20, the password at 88, address, mask and
        // gateway at 184, 200 and 216, and the two DNS entries at 240 and 256. The ranges 84 to
        // 88, 152 to 184 and 232 to 240 belong to none of these texts and have to be zero.
        QVERIFY(allZero(p, 84, 88));
        QVERIFY(allZero(p, 152, 184));
        QVERIFY(allZero(p, 232, 240));
        // In automatic mode the address fields have to be zero too, so nothing typed or left over
        // reaches the printer.
        if (manual.isEmpty()) {
            QVERIFY(allZero(p, 184, 232));
            QVERIFY(allZero(p, 240, 272));
        } else {
            QCOMPARE(field(p, 184, 16), manual.at(0));
            QCOMPARE(field(p, 200, 16), manual.at(1));
            QCOMPARE(field(p, 216, 16), manual.at(2));
            QCOMPARE(field(p, 240, 16), manual.at(3));
            QCOMPARE(field(p, 256, 16), manual.at(4));
        }
        // Polled, because the block can still be in use for a moment after the frame was seen.
        QTRY_COMPARE(TevkPayload::liveBlocks(), blocks);
        QTRY_VERIFY(!cloud.requests().isEmpty());
        const QJsonObject event = QJsonDocument::fromJson(cloud.requests().last().body).object();
        QCOMPARE(cloud.requests().last().path, QByteArray("/statistics/data"));
        QCOMPARE(event.value("ope").toInt(), statistic);
        // The event carries the serial number as plain text.
        QCOMPARE(event.value("printerSn").toString(), kSerial);
    }

    // The join record crosses to the worker as a value: two more receivers of the request, one
    // called at once and one queued until after the frame went out, each read the very 272
    // bytes the printer got (with a pointer that the worker frees, the second read freed memory).
    void joinRecordForEveryReceiver()
    {
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QByteArray direct;
        QList<QByteArray> queued;
        // Context object of both connections. It is destroyed before `direct` and `queued`, so the
        // connections end while the arrays they write to still exist.
        QObject receivers;
        // Makes a receiver that stores the connect record in the given array and ignores other
        // Wi-Fi requests, such as status queries.
        const auto keep = [](QByteArray* into) {
            return [into](WIFI_COMMAND type, const QByteArray& data) {
                if (type == WIFI_CONNECT)
                    *into = data;
            };
        };
        // Runs inside the emit itself, so `direct` is filled before onSetPwd() returns.
        connect(rig.panel(), &TevkPrintProcessWid::sendWIFICommand, &receivers, keep(&direct), Qt::DirectConnection);
        bool frameSeenFirst = false;
        connect(
            rig.panel(), &TevkPrintProcessWid::sendWIFICommand, &receivers,
            [&](WIFI_COMMAND type, const QByteArray& data) {
                if (type != WIFI_CONNECT)
                    return;
                // Read only once the worker has sent (and released) its own frame.
                frameSeenFirst = rig.waitFrames(0x11, 0x03, 1);
                // Built from pointer and size, this reads all bytes at this moment. Plain
                // assignment would only share the buffer and not prove that it is still readable.
                queued << QByteArray(data.constData(), data.size());
            },
            Qt::QueuedConnection);
        PanelRequests recorder(rig.panel());
        JoinAnswer answer(QStringLiteral("secret-pass"), {});
        WIFIModel model;
        model.setSsid(QStringLiteral("Lab Net"));
        model.setBssid(QStringLiteral("11:22:33:44:55:66"));
        dialog->onSetPwd(&model, QString());
        QCOMPARE(answer.result, 3);
        // The queued receiver runs only once the event loop does, which this polling provides.
        QTRY_COMPARE(queued.size(), 1);
        QVERIFY(frameSeenFirst);
        const QByteArray sent = rig.payloads(0x11, 0x03).first();
        QCOMPARE(sent.size(), 272);
        QCOMPARE(field(sent, 0, 20), QString("11:22:33:44:55:66"));
        QCOMPARE(field(sent, 20, 64), QString("Lab Net"));
        QCOMPARE(field(sent, 88, 64), QString("secret-pass"));
        QCOMPARE(direct, sent);
        QCOMPARE(queued.first(), sent);
        QVERIFY(!recorder.commands.isEmpty());
        // The recorder writes a request as "wifi:" and its number. The connect request is 2, and
        // the status query that joinCheck() counts is 0.
        QCOMPARE(recorder.commands.first(), QString("wifi:2"));
        QCOMPARE(recorder.payloads.first(), sent);
    }

    // Refused: disconnected at once, no check. Accepted: four status queries, then the verdict at
    // the fifth tick, also when a status reply showed the network meanwhile.
    void joinCheck_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("completedMeanwhile");
        QTest::newRow("refused") << QByteArray(4, '\0') << false;
        // The length is given because a literal without it would end at its first zero byte,
        // leaving 1 byte instead of 4.
        QTest::newRow("accepted, never connected") << QByteArray("\x01\x00\x00\x00", 4) << false;
        QTest::newRow("accepted, connected meanwhile") << QByteArray("\x01\x00\x00\x00", 4) << true;
    }
    void joinCheck()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, completedMeanwhile);
        // The first byte of the answer decides: zero is a refusal.
        const bool accepted = answer.at(0) != 0;
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.engine().setReply(0x11, 0x03, answer);
        // Set before opening, as this answers the query of the show as well as those of the check.
        rig.engine().setReply(0x11, 0x01, record("Lab", -50, completedMeanwhile ? "COMPLETED" : "SCANNING"));
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY(rig.waitFrames(0x11, 0x01, 1)); // the query of the show
        // The query of the show has to be finished first, or its waiting state and reply would mix
        // with those of the join.
        QTRY_VERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        JoinAnswer join(QStringLiteral("secret-pass"), {});
        WIFIModel model;
        model.setSsid(QStringLiteral("Lab"));
        // Counts from here on, so the query of the show is not among the four expected below.
        PanelRequests requests(rig.panel());
        dialog->onSetPwd(&model, QString());
        QVERIFY(rig.waitFrames(0x11, 0x03, 1));
        if (!accepted) {
            QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Wi-Fi Disconnected"));
            QVERIFY(!dialog->wifiCheckRunning());
            // Long enough for several 40 ms ticks, so a check wrongly started after a refusal
            // would have sent queries by now.
            QTest::qWait(200);
            QCOMPARE(requests.count("wifi:0"), 0);
            return;
        }
        QTRY_VERIFY(dialog->wifiCheckRunning());
        // The name already appears while the check runs, yet the count of four below shows that
        // the check is not cut short by it.
        if (completedMeanwhile)
            QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Lab"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->wifiCheckRunning(), 5000);
        // Ticks one to four send a query each, and the fifth gives the verdict without one, so
        // five ticks make four queries.
        QCOMPARE(requests.count("wifi:0"), 4);
        QCOMPARE(dialog->wifiCheckCount(), 0);
        QTRY_COMPARE(dialog->form()->m_pLabelSetWifi->text(),
                     completedMeanwhile ? QString("Lab") : QString("Wi-Fi Disconnected"));
        QTest::qWait(200);
        // Had the timer gone on after the verdict, the wait above would have let it send more.
        QCOMPARE(requests.count("wifi:0"), 4);
    }
    // A join record that the link refuses (it has the wrong size) never reaches the printer, so no
    // answer comes: the dialog leaves "Connecting..." at once and says that connecting failed.
    void refusedJoinEndsTheWait_data()
    {
        // One byte too few, one too many and none at all: only a record of exactly 272 bytes is
        // sent.
        QTest::addColumn<int>("size");
        QTest::newRow("271 bytes") << 271;
        QTest::newRow("273 bytes") << 273;
        QTest::newRow("no record") << 0;
    }
    void refusedJoinEndsTheWait()
    {
        QFETCH(int, size);
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        rig.engine().setReply(0x11, 0x01, record("Lab", -50, "SCANNING"));
        rig.panel()->setFirmWareVersion(4, 1);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        QVERIFY(rig.waitFrames(0x11, 0x01, 1)); // the query of the show
        QTRY_VERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        // The dialog's own join, which this printer leaves unanswered: the dialog waits.
        JoinAnswer join(QStringLiteral("secret-pass"), {});
        WIFIModel model;
        model.setSsid(QStringLiteral("Lab"));
        dialog->onSetPwd(&model, QString());
        QVERIFY(rig.waitFrames(0x11, 0x03, 1));
        QCOMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Connecting..."));
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));

        BoxRecorder boxes;
        // Sent through the panel's signal because the dialog's own join makes a record of the
        // right size. For 273 the whole record gets one 'x' added, for 271 it loses its last byte,
        // and for 0 nothing is left.
        emit rig.panel()->sendWIFICommand(WIFI_CONNECT,
                                          record("Lab").left(size) + QByteArray(qMax(0, size - 272), 'x'));
        QTRY_VERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelSetwifiImg));
        QCOMPARE(dialog->form()->m_pLabelSetWifi->text(), QString("Wi-Fi Disconnected"));
        // A check would query a printer that never got the record, so none may be running.
        QVERIFY(!dialog->wifiCheckRunning());
        QCOMPARE(boxes.seen, QStringList{"Warning|Connecting failed: the Wi-Fi settings could not be sent to the "
                                         "printer. Please check the connection to the printer and try again."});
        QTest::qWait(100);
        QCOMPARE(rig.payloads(0x11, 0x03).size(), 1); // only the dialog's own record went out
    }

    // Each accepted join starts its check from the first tick, whatever an earlier check or
    // another printer's dialog counted.
    void checkCountsPerJoin()
    {
        SettingsRig a(kSerial, "TORVU 2");
        QVERIFY(a.ready());
        a.panel()->setFirmWareVersion(4, 1);
        SettingDialog* first = a.open();
        QVERIFY(first);
        SettingsRig b(QStringLiteral("TV2P00000000000000002"), "TORVU 2");
        QVERIFY(b.ready());
        b.panel()->setFirmWareVersion(4, 1);
        SettingDialog* second = b.open();
        QVERIFY(second);
        PanelRequests requestsA(a.panel());
        PanelRequests requestsB(b.panel());
        // The answer is handed over as the value of the pointer itself, 1 for accepted, with no
        // memory behind it to read.
        void* accepted = reinterpret_cast<void*>(quintptr(1));
        first->onHandleWifiCommand(WIFI_CONNECT, accepted, 4);
        // The first check has to be under way, at two ticks or more, so that a counter that is
        // shared or not reset would show in the numbers below.
        QTRY_VERIFY(first->wifiCheckCount() >= 2);
        second->onHandleWifiCommand(WIFI_CONNECT, accepted, 4);
        first->onHandleWifiCommand(WIFI_CONNECT, accepted, 4); // a second join restarts the first check
        // Read straight after the call, before a tick can run, so it shows the reset itself.
        QCOMPARE(first->wifiCheckCount(), 0);
        // The first check has already sent queries, so only those after the restart are counted.
        const int sentBefore = requestsA.count("wifi:0");
        QTRY_VERIFY_WITH_TIMEOUT(!first->wifiCheckRunning() && !second->wifiCheckRunning(), 5000);
        // Going on from two ticks would send only two more queries, so four proves a start from
        // the first tick.
        QCOMPARE(requestsA.count("wifi:0") - sentBefore, 4);
        // The second printer gets its full four as well, although the first dialog was counting
        // when its check began.
        QCOMPARE(requestsB.count("wifi:0"), 4);
    }
};

TEVK_TEST_MAIN(TestNetWifi)
#include "tst_net_wifi.moc"
