// The printer's Wi-Fi and Ethernet records: field layout, the text rule both ways, the signal
// level rule, and the scan list (filter, duplicates, order).
#include "EthnetModel.h"
#include "TevkNetworkRecords.h"
#include "TevkTestEnv.h"
#include "WIFIModel.h"
#include "WIFIModelManager.h"

#include <cstring>

namespace {

// The tests do not delete the result: they hand it to addWIFIModel(), and cleanup() empties the
// manager's list.
WIFIModel* network(const QString& ssid, int dbm)
{
    auto* m = new WIFIModel;
    m->setSsid(ssid);
    m->setSignalStrong(dbm);
    return m;
}

} // namespace

// The record tests write a model into the raw struct, look at its bytes and read it back into a
// second model, so an error that both directions share still shows in the bytes. The scan tests
// fill the one WIFIModelManager instance and compare the list it returns.
class TestNetworkRecords : public QObject
{
    Q_OBJECT
private slots:
    // The manager outlives each test and row. Entries left in it would make a later network of the
    // same SSID, such as "net0", count as a duplicate and go missing from the list.
    void cleanup() { WIFIModelManager::getInstance()->cleanWIFIInfo(); }

    void levelFromRecord_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("strength");
        QTest::addColumn<int>("level");
        // -56 and -55 are the two sides of the step from level 2 to level 3.
        QTest::newRow("-56") << QByteArray("-56") << -56 << 2;
        QTest::newRow("-55") << QByteArray("-55") << -55 << 3;
        QTest::newRow("-85") << QByteArray("-85") << -85 << 1;
        QTest::newRow("-100") << QByteArray("-100") << -100 << 0;
        // The strength is taken over, but the level keeps the 1 that the test sets beforehand with
        // -80.
        QTest::newRow("-101: level unchanged") << QByteArray("-101") << -101 << 1;
        QTest::newRow("abc: 0, level 3") << QByteArray("abc") << 0 << 3;
        // Eight characters fill the field, so the reader has to stop at its width instead of at a
        // zero byte.
        QTest::newRow("8 digits, no zero") << QByteArray("-0000070") << -70 << 2;
    }
    void levelFromRecord()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, strength);
        QFETCH(int, level);
        wifi_data record;
        std::memset(&record, 0, sizeof(record));
        // No terminator is copied; the memset above supplies it for shorter texts. A row of more
        // than eight bytes would run into the next field.
        std::memcpy(record.signalStrong, text.constData(), size_t(text.size()));
        WIFIModel model;
        model.setSignalStrong(-80); // level 1 before
        WIFIModel::wifiStructTowifiModel(&record, &model);
        QCOMPARE(model.signalStrong(), strength);
        QCOMPARE(int(model.signalLevel()), level);
    }

    // Offsets of the fields, and a text of the field's whole width: no zero byte, read back whole.
    void wifiRecordRoundTrip()
    {
        WIFIModel model;
        const QString ssid(64, 'S');
        model.setBssid("aa:bb:cc:dd:ee:ff");
        model.setSsid(ssid);
        model.setPassword("pw");
        model.setEssidState("COMPLETED");
        model.setDns1("1.1.1.1");
        model.setSignalStrong(-60);
        wifi_data record;
        // Filled with 0x55 so that the zero bytes checked below can only come from the conversion.
        std::memset(&record, 0x55, sizeof(record));
        WIFIModel::wifiModelToWifiStruct(&model, &record);
        const QByteArray bytes(reinterpret_cast<const char*>(&record), sizeof(record));
        // The 64 characters take up bytes 20 to 83 completely; the zeros from 84 on belong to what
        // follows the SSID.
        QCOMPARE(bytes.mid(20, 64), QByteArray(64, 'S'));
        QCOMPARE(bytes.mid(84, 4), QByteArray(4, '\0'));
        // The size is given because the constructor would otherwise stop at the zero byte, and
        // that byte is part of the check.
        QCOMPARE(bytes.mid(88, 3), QByteArray("pw\0", 3));
        QCOMPARE(bytes.mid(160, 4), QByteArray("-60\0", 4));
        QCOMPARE(bytes.mid(168, 10), QByteArray("COMPLETED\0", 10));
        QCOMPARE(bytes.mid(256, 8), QByteArray("1.1.1.1\0", 8));
        WIFIModel back;
        WIFIModel::wifiStructTowifiModel(&record, &back);
        QCOMPARE(back.ssid(), ssid);
        QCOMPARE(back.bssid(), QString("aa:bb:cc:dd:ee:ff"));
        // Follows from the text COMPLETED that was read back from the record.
        QVERIFY(back.isConnected());
        QCOMPARE(back.getDns1(), QString("1.1.1.1"));

        model.setSsid(QString(70, 'L')); // cut at the field's width
        WIFIModel::wifiModelToWifiStruct(&model, &record);
        // Still zero, so the six characters beyond 64 did not spill into the next field.
        QCOMPARE(QByteArray(record.flag, 4), QByteArray(4, '\0'));
        WIFIModel::wifiStructTowifiModel(&record, &back);
        QCOMPARE(back.ssid(), QString(64, 'L'));
    }

    void ethernetConnected_data()
    {
        QTest::addColumn<QString>("conn");
        QTest::addColumn<bool>("connected");
        QTest::newRow("connect") << "connect" << true;
        // The value is the first eight letters of the tag. The whole text has to equal "connect":
        // a longer one does not count, nor does one in other case.
        QTest::newRow("connected") << "connecte" << false;
        QTest::newRow("Connect") << "Connect" << false;
        QTest::newRow("empty") << "" << false;
    }
    void ethernetConnected()
    {
        QFETCH(QString, conn);
        QFETCH(bool, connected);
        EthnetModel model;
        model.setIpAddress("192.168.1.20");
        // Sixteen characters, which have to come back whole.
        model.setDnsServer1(QString(16, '9'));
        model.setConnTevk(conn);
        QCOMPARE(model.getIsConn(), connected);
        // Not cleared beforehand, so the zero after the address has to be written by the
        // conversion.
        eth_data record;
        EthnetModel::EthnetModelToEthnetStruct(&model, &record);
        QCOMPARE(QByteArray(record.ipAddress, 13), QByteArray("192.168.1.20\0", 13));
        EthnetModel back;
        // Starts at the opposite value, so a reader that leaves the flag untouched fails in both
        // cases.
        back.setIsConn(!connected);
        EthnetModel::EthnetStructToEthnetModel(&record, &back);
        QCOMPARE(back.getIsConn(), connected);
        QCOMPARE(back.getConnTevk(), conn);
        QCOMPARE(back.getDnsServer1(), QString(16, '9'));
        QCOMPARE(back.getIpAddress(), QString("192.168.1.20"));
    }

    // Six networks go in and three stay, in the order they were added. The second "Home" is
    // stronger, yet the first one's -80 remains: a duplicate does not update the entry.
    void scanFilter()
    {
        WIFIModelManager* m = WIFIModelManager::getInstance();
        m->addWIFIModel(network("tevk3d:a:b:c", -50));   // three ":": listed
        m->addWIFIModel(network("tevk3d:a:b:c:d", -50)); // four: a printer's access point
        m->addWIFIModel(network("", -30));
        m->addWIFIModel(network("Home", -80));
        m->addWIFIModel(network("Home", -20)); // listed already, whatever its strength
        m->addWIFIModel(network("home", -60)); // another SSID: case counts
        const QVector<WIFIModel*> list = m->getV_wifiModel();
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0]->ssid(), QString("tevk3d:a:b:c"));
        QCOMPARE(list[1]->signalStrong(), -80);
        QCOMPARE(list[2]->ssid(), QString("home"));
    }

    void sortStrongestFirst_data()
    {
        QTest::addColumn<QList<int>>("strengths");
        QTest::addColumn<QList<int>>("sorted");
        // Both -40 networks must stay: equal strength does not make a duplicate, only an equal
        // SSID does.
        QTest::newRow("issue order") << QList<int>{-70, -40, -90, -40} << QList<int>{-40, -40, -70, -90};
        QTest::newRow("ascending") << QList<int>{-90, -80, -70, -60, -50} << QList<int>{-50, -60, -70, -80, -90};
        QTest::newRow("one") << QList<int>{-10} << QList<int>{-10};
        QTest::newRow("equal") << QList<int>{-5, -5, -5} << QList<int>{-5, -5, -5};
        QTest::newRow("mixed") << QList<int>{-33, -99, -12, -45, -12, -78, -1}
                               << QList<int>{-1, -12, -12, -33, -45, -78, -99};
    }
    void sortStrongestFirst()
    {
        QFETCH(QList<int>, strengths);
        QFETCH(QList<int>, sorted);
        WIFIModelManager* m = WIFIModelManager::getInstance();
        // Numbered names keep the SSIDs distinct; with one name for all, only the first network
        // would be listed.
        for (int i = 0; i < strengths.size(); ++i)
            m->addWIFIModel(network(QString("net%1").arg(i), strengths[i]));
        // Stands for the end of a scan; the list is expected in sorted order after this call.
        m->onFinishScanWIFI();
        QList<int> got;
        for (WIFIModel* model : m->getV_wifiModel())
            got << model->signalStrong();
        // Compares strengths only, so the order among equally strong networks is left open.
        QCOMPARE(got, sorted);
    }
};

TEVK_TEST_MAIN(TestNetworkRecords)
#include "tst_network_records.moc"
