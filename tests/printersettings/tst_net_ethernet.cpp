// The Ethernet row of the settings dialog against the printer simulator behind the fake USB
// backend: the set record as the printer gets it, the dialog's checks and the set check.
#include "FixedIPWidget.h"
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
#include "helper_settings_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>

namespace {

const QString kSerial = QStringLiteral("TV2P00000000000000001");

// Builds the raw bytes of one eth_data record. Mask, gateway and both DNS servers are fixed, so a
// test varies just the connection text, the address and the state.
QByteArray ethRecord(const QString& connection, const QString& address = QString(), const QString& state = QString())
{
    eth_data r;
    // The whole struct is copied out as bytes below, so it is zeroed first; otherwise the gaps
    // behind the short texts would carry stack garbage.
    std::memset(&r, 0, sizeof(r));
    TevkRecordText::write(r.ethState, sizeof(r.ethState), state);
    TevkRecordText::write(r.ipAddress, sizeof(r.ipAddress), address);
    TevkRecordText::write(r.netMask, sizeof(r.netMask), QStringLiteral("255.255.255.0"));
    TevkRecordText::write(r.netGate, sizeof(r.netGate), QStringLiteral("10.0.0.1"));
    TevkRecordText::write(r.connTevk, sizeof(r.connTevk), connection);
    TevkRecordText::write(r.dnsServer0, sizeof(r.dnsServer0), QStringLiteral("10.0.0.2"));
    TevkRecordText::write(r.dnsServer1, sizeof(r.dnsServer1), QStringLiteral("10.0.0.3"));
    // With a pointer and a size, QByteArray makes its own copy, so the result outlives the local
    // record.
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof(r));
}

// Fills the dialog (empty: automatic) and presses OK; the dialog's result.
struct SetAnswer
{
    QStringList manual;
    int result = 0;
    // The hook captures this object, so a SetAnswer has to stay alive for as long as the settings
    // dialog may be opened.
    explicit SetAnswer(QStringList fields) : manual(std::move(fields))
    {
        FixedIPWidget::setExecHook([this](FixedIPWidget& d) {
            // The position in the list picks the edit: 0 address, 1 mask, 2 gateway, 3 and 4 the
            // DNS servers. An empty list skips this and leaves the mode the dialog opened in.
            if (!manual.isEmpty()) {
                d.manualButton()->setChecked(true);
                for (int i = 0; i < manual.size(); ++i)
                    d.addressEdit(i)->setText(manual.at(i));
            }
            // Clearing the result first lets a refused OK show up as 0; an Accepted afterwards can
            // come from the click alone.
            d.setResult(0);
            d.okButton()->click();
            result = d.result();
            return result;
        });
    }
    // Removes the hook, which would otherwise keep a pointer to a destroyed object.
    ~SetAnswer() { FixedIPWidget::setExecHook(nullptr); }
};

} // namespace

// The tests share one pattern: a local SettingsRig joins a panel to the simulated printer,
// openEthernet() opens the dialog and waits until it is quiet, and a mouse press on the Ethernet
// label starts the set. Command 0x10/0x01 is the query and 0x10/0x02 the set; what the simulator
// answers is chosen with setReply() before the step that triggers it.
class TestNetEthernet : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService cloud;

    // An Ethernet printer over USB whose dialog is open and settled.
    static SettingDialog* openEthernet(SettingsRig& rig)
    {
        // Registered before the dialog opens, because opening it sends the query that this record
        // answers. The address in it is the tool tip awaited below.
        rig.engine().setReply(0x10, 0x01, ethRecord("connect", "10.0.0.5", "connect"));
        rig.panel()->setFirmWareVersion(4, 1);
        rig.panel()->onReceiveMessage(47, 1);
        SettingDialog* dialog = rig.open();
        // QVERIFY returns without a value and cannot be used in a function with a result, so a
        // failed wait is passed on as null and the caller's QVERIFY reports it.
        if (dialog && !rig.waitFrames(0x10, 0x01, 1))
            return nullptr;
        // The answer to the opening query must have arrived before a test changes what the
        // printer answers: arriving later, it would pass for the answer to the test's own query.
        if (dialog && !QTest::qWaitFor([&] { return dialog->form()->m_pLabelFixedIP->toolTip() == "10.0.0.5"; }, 5000))
            return nullptr;
        return dialog;
    }

private slots:
    void initTestCase()
    {
        // The service must be running before its base address is read and handed on.
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU 2"));
        SettingDialog::Timing timing;
        // With 40 ms a tick, the five ticks of a failing check take about 200 ms, well within the
        // 5000 ms that setCheck() allows.
        timing.checkTickMs = 40;
        SettingDialog::setTiming(timing);
    }

    void onlyOverUsb()
    {
        // The third argument, true in the other rig tests, is left out here, and the expected
        // warning asks for a USB cable.
        SettingsRig rig(kSerial, "TORVU 2");
        QVERIFY(rig.ready());
        SettingDialog* dialog = openEthernet(rig);
        QVERIFY(dialog);
        // Created after the dialog has settled, so the query sent on opening is not among the
        // recorded commands.
        PanelRequests requests(rig.panel());
        BoxRecorder boxes;
        int asked = 0;
        // Counts the openings and answers Accepted, so a dialog that opened in spite of the
        // warning would be noticed through the counter.
        FixedIPWidget::setExecHook([&](FixedIPWidget&) { return ++asked, FixedIPWidget::Accepted; });
        QTest::mousePress(dialog->form()->m_pLabelFixedIP, Qt::LeftButton);
        // Removed before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // hook would then hold a reference to the dead counter.
        FixedIPWidget::setExecHook(nullptr);
        QCOMPARE(boxes.seen, QStringList{"Warning|The operation is not allowed in the current connection "
                                         "state.Please connect your printer with a USB cable and try again."});
        QCOMPARE(asked, 0);
        QVERIFY(requests.commands.isEmpty());
    }

    void setRecord_data()
    {
        QTest::addColumn<QStringList>("manual");
        QTest::addColumn<int>("statistic");
        QTest::newRow("automatic") << QStringList{} << 7001;
        // The last, empty text is the second DNS server, which may stay unset.
        QTest::newRow("fixed") << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.1", "10.0.0.1", ""} << 7002;
    }
    void setRecord()
    {
        QFETCH(QStringList, manual);
        QFETCH(int, statistic);
        // Taken before the rig exists, as the level to which the payload blocks must return once
        // the record is sent.
        const int blocks = TevkPayload::liveBlocks();
        // Drops the requests of the earlier row, so the wait at the end is for a report from this
        // one.
        cloud.clearRequests();
        SettingsRig rig(kSerial, "TORVU 2", true);
        QVERIFY(rig.ready());
        SettingDialog* dialog = openEthernet(rig);
        QVERIFY(dialog);
        SetAnswer answer(manual);
        QTest::mousePress(dialog->form()->m_pLabelFixedIP, Qt::LeftButton);
        QCOMPARE(answer.result, FixedIPWidget::Accepted);
        QCOMPARE(dialog->form()->m_pLabelFixedIP->text(), QString("Connecting..."));
        QVERIFY(rig.waitFrames(0x10, 0x02, 1));
        const QByteArray p = rig.payloads(0x10, 0x02).first();
        QCOMPARE(p.size(), 104);
        if (manual.isEmpty()) {
            // Automatic mode is sent as a record of zeros, without an address or a connection
            // text.
            QCOMPARE(p, QByteArray(104, '\0'));
        } else {
            QByteArray expected(104, '\0');
            const QList<QPair<int, QByteArray>> texts{
                {16, "10.0.0.5"}, {32, "255.255.255.0"}, {48, "10.0.0.1"}, {72, "10.0.0.1"}};
            for (const auto& t : texts)
                expected.replace(t.first, t.second.size(), t.second);
            QCOMPARE(p, expected);
        }
        // The frame can be seen before its block is given back, so the count is polled rather than
        // compared once.
        QTRY_COMPARE(TevkPayload::liveBlocks(), blocks);
        QTRY_VERIFY(!cloud.requests().isEmpty());
        QCOMPARE(QJsonDocument::fromJson(cloud.requests().last().body).object().value("ope").toInt(), statistic);
    }

    // A gateway outside the address's subnet: the warning, the dialog stays, nothing is sent.
    void otherSubnetRefused()
    {
        SettingsRig rig(kSerial, "TORVU 2", true);
        QVERIFY(rig.ready());
        SettingDialog* dialog = openEthernet(rig);
        QVERIFY(dialog);
        PanelRequests requests(rig.panel());
        BoxRecorder boxes;
        SetAnswer answer({"10.0.0.5", "255.255.255.0", "10.0.1.1", "10.0.0.1", ""});
        QTest::mousePress(dialog->form()->m_pLabelFixedIP, Qt::LeftButton);
        // Still the 0 that the hook put in before pressing OK, so the dialog did not accept.
        QCOMPARE(answer.result, 0);
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().startsWith("Warning|The combination of IP address and subnet mask is invalid."));
        QVERIFY(requests.commands.isEmpty());
    }

    // After a set: "connect" ends the check at once with the address as tip; "Connect" and a
    // silent printer run it to the verdict at the fifth tick, after four queries.
    void setCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("connected");
        QTest::newRow("connect") << ethRecord("connect", "10.0.0.9") << true;
        // Differs from the first row in one capital letter, which shows that the state text is
        // compared with regard to case.
        QTest::newRow("Connect, other case") << ethRecord("Connect", "10.0.0.9") << false;
        QTest::newRow("short record, dropped by the link") << ethRecord("connect", "10.0.0.9").left(70) << false;
    }
    void setCheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, connected);
        SettingsRig rig(kSerial, "TORVU 2", true);
        QVERIFY(rig.ready());
        SettingDialog* dialog = openEthernet(rig);
        QVERIFY(dialog);
        // The set is acknowledged with a single byte 1; without an answer the dialog would stay at
        // "Connecting...", as refusedSetEndsTheWait() shows.
        rig.engine().setReply(0x10, 0x02, QByteArray(1, '\x01'));
        // The printer's answer to the queries of the check.
        rig.engine().setReply(0x10, 0x01, reply);
        SetAnswer answer({});
        // Must exist before the press, or the first query of the check could be missed in the
        // counts below.
        PanelRequests requests(rig.panel());
        QTest::mousePress(dialog->form()->m_pLabelFixedIP, Qt::LeftButton);
        if (connected) {
            QTRY_COMPARE(dialog->form()->m_pLabelFixedIP->text(), QString("Ethernet Connected"));
            QCOMPARE(dialog->form()->m_pLabelFixedIP->toolTip(), QString("10.0.0.9"));
            QVERIFY(!dialog->ethnetCheckRunning());
            QCOMPARE(requests.count("ethernet:0"), 1);
            return;
        }
        // Waits for the check to start first; otherwise the wait for its end would succeed before
        // it had begun.
        QTRY_VERIFY(dialog->ethnetCheckRunning());
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelFixedIPImage));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->ethnetCheckRunning(), 5000);
        QCOMPARE(requests.count("ethernet:0"), 4);
        // The tick count is back at 0, so the next check starts afresh.
        QCOMPARE(dialog->ethnetCheckCount(), 0);
        QCOMPARE(dialog->form()->m_pLabelFixedIP->text(), QString("Ethernet Disconnected"));
    }

    // A set record that the link refuses (it has the wrong size) never reaches the printer, so no
    // answer comes: the dialog leaves "Connecting..." at once and says that connecting failed.
    void refusedSetEndsTheWait_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("103 bytes") << 103;
        QTest::newRow("105 bytes") << 105;
        QTest::newRow("no record") << 0;
    }
    void refusedSetEndsTheWait()
    {
        QFETCH(int, size);
        SettingsRig rig(kSerial, "TORVU 2", true);
        QVERIFY(rig.ready());
        SettingDialog* dialog = openEthernet(rig);
        QVERIFY(dialog);
        // The dialog's own set, which this printer leaves unanswered: the dialog waits.
        SetAnswer answer({});
        QTest::mousePress(dialog->form()->m_pLabelFixedIP, Qt::LeftButton);
        QCOMPARE(answer.result, FixedIPWidget::Accepted);
        QVERIFY(rig.waitFrames(0x10, 0x02, 1));
        QCOMPARE(dialog->form()->m_pLabelFixedIP->text(), QString("Connecting..."));
        QVERIFY(SettingDialog::isWaiting(dialog->form()->m_pLabelFixedIPImage));

        BoxRecorder boxes;
        // Cuts or pads a whole record to the wanted size: 103 drops the last byte, 105 keeps the
        // 104 bytes and adds one 'x', and 0 leaves nothing. It goes straight through the panel's
        // signal, past the dialog's own record building.
        emit rig.panel()->sendEthnetCommand(ETHNET_SET,
                                            ethRecord("connect").left(size) + QByteArray(qMax(0, size - 104), 'x'));
        QTRY_VERIFY(!SettingDialog::isWaiting(dialog->form()->m_pLabelFixedIPImage));
        QCOMPARE(dialog->form()->m_pLabelFixedIP->text(), QString("Ethernet Disconnected"));
        QVERIFY(!dialog->ethnetCheckRunning());
        QCOMPARE(boxes.seen, QStringList{"Warning|Connecting failed: the Ethernet settings could not be sent to the "
                                         "printer. Please check the connection to the printer and try again."});
        // That nothing is sent cannot be waited for, so a late frame gets 100 ms to appear before
        // the count.
        QTest::qWait(100);
        QCOMPARE(rig.payloads(0x10, 0x02).size(), 1); // only the dialog's own record went out
    }

    // The open dialog takes the printer's settings from a reply whose state is "connect".
    void dialogFillsFromReply_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("filled");
        QTest::newRow("connect") << "connect" << true;
        // The connection text is "connect" in both rows, so it is the state field that decides.
        QTest::newRow("other state") << "down" << false;
    }
    void dialogFillsFromReply()
    {
        QFETCH(QString, state);
        QFETCH(bool, filled);
        TevkPrintProcessWid panel(kSerial, "TORVU 2", nullptr);
        FixedIPWidget dialog(&panel, QStringLiteral("Configure Ethernet Connections"), nullptr, nullptr);
        QByteArray reply = ethRecord("connect", "10.0.0.5", state);
        // The signal carries a bare pointer into the reply, so the array is a named local that
        // lives through the emit.
        emit panel.sig_recevicedCommand(ETHNET_STATUS, reply.data(), reply.size());
        QCOMPARE(dialog.getIpAdress(), filled ? QString("10.0.0.5") : QString());
        QCOMPARE(dialog.getDNS1(), filled ? QString("10.0.0.3") : QString());
    }

    void returnInAutomatic()
    {
        TevkPrintProcessWid panel(kSerial, "TORVU 2", nullptr);
        FixedIPWidget dialog(&panel, QStringLiteral("Configure Ethernet Connections"), nullptr, nullptr);
        // Typed without choosing manual mode, so the text must not count: getIpAdress() has to
        // stay empty after Return.
        dialog.addressEdit(0)->setText("10.0.0.5");
        dialog.setResult(0);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), FixedIPWidget::Accepted);
        QCOMPARE(dialog.getIpAdress(), QString());
        QVERIFY(dialog.isAutoIP());
    }
};

TEVK_TEST_MAIN(TestNetEthernet)
#include "tst_net_ethernet.moc"
