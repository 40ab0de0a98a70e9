// The accessory rows of the settings dialog: the counts the panel hands over, shown as hours
// against the rated life, and the resets, which go to the printer (simulator) and the usage
// statistics (fake cloud) only when confirmed.
#include "SettingDialog.h"
#include "SettingDialogForm.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"
#include "helper_settings_rig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {
const QString kSerial = QStringLiteral("TV2P00000000000000001");

// Borrowed pointers into the dialog's form; a Row must not be used after its dialog is gone.
struct Row
{
    QLabel* text;
    QSlider* bar;
    QLabel* icon;
};

// Maps the row names of the data tables to widgets. A name that matches none of the four tests
// ends up at the resin pump, so a new row needs a branch of its own before the last return.
Row rowOf(SettingDialog* dialog, const QString& name)
{
    SettingDialogForm* f = dialog->form();
    if (name == "led")
        return {f->mLabel_LED, f->horizontalSlider_LED, f->mLabel_LED_Img};
    if (name == "lcd")
        return {f->mLabel_LCD, f->horizontalSlider_LCD, f->mLabel_LCD_Img};
    if (name == "air")
        return {f->mLabel_AirPump, f->horizontalSlider_AirPump, f->mLabel_AirPump_Img};
    if (name == "water")
        return {f->mLabel_WaterPump, f->horizontalSlider_WaterPump, f->mLabel_WaterPump_Img};
    return {f->mLabel_ResinPump, f->horizontalSlider_ResinPump, f->mLabel_ResinPump_Img};
}
} // namespace

class TestNetAccessory : public QObject
{
    Q_OBJECT
private:
    // Lives as long as the test object and collects requests across tests, which is why reset()
    // clears it before it counts.
    TevkFakeHttpService cloud;

private slots:
    // Qt runs this once before the other tests. The cloud address has to point at the fake service
    // before a confirmed reset reports its statistic.
    void initTestCase()
    {
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
    }

    // Counts in minutes from the printer's status report, as the panel hands them over at opening.
    void hours_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("minutes");
        // The bar takes whole hours, cut off, while the tooltip keeps one decimal: 3750 minutes
        // are 62.5 hours, so the bar stands at 62.
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("tip");
        QTest::newRow("air 3750") << 56 << "air" << 3750 << 62 << "Uesed Time 62.5H of 500H";
        // 59 minutes are 0.983 hours. The air pump cuts this to 0.9, the resin pump in the next
        // row rounds it to 1.0; the difference is expected and must survive a merging of the two.
        QTest::newRow("air 59, truncated") << 56 << "air" << 59 << 0 << "Uesed Time 0.9H of 500H";
        QTest::newRow("resin 59, rounded") << 54 << "resin" << 59 << 0 << "Uesed Time 1.0H of 200H";
        QTest::newRow("resin 12000, full") << 54 << "resin" << 12000 << 200 << "Uesed Time 200.0H of 200H";
        QTest::newRow("air 18000") << 56 << "air" << 18000 << 300 << "Uesed Time 300.0H of 500H";
        QTest::newRow("LED") << 52 << "led" << 600 << 10 << "Uesed Time 10.0H of 5000H";
        QTest::newRow("LCD") << 53 << "lcd" << 61 << 1 << "Uesed Time 1.0H of 5000H";
        // 20000 minutes are 333.3 hours, more than the rated 300: the bar stops at its end and the
        // tooltip keeps the real figure.
        QTest::newRow("water") << 55 << "water" << 20000 << 300 << "Uesed Time 333.3H of 300H";
    }
    void hours()
    {
        QFETCH(int, code);
        QFETCH(QString, row);
        QFETCH(int, minutes);
        QFETCH(int, bar);
        QFETCH(QString, tip);
        TevkPrintProcessWid panel(kSerial, "TORVU", nullptr);
        TevkPrinterSettingsFactory factory;
        // Has to be installed before the click, since the panel gets its settings dialog through
        // the factory.
        TevkPanelSettingsFactory::install(&factory);
        panel.setFirmWareVersion(4, 5);
        // Arrives while no dialog exists, so the panel must keep the count and hand it over when
        // the dialog opens.
        panel.onReceiveMessage(code, minutes);
        panel.show();
        auto* button = panel.findChild<QPushButton*>("m_pBtnPrinterSetting");
        // No printer is connected here, and click() does nothing on a disabled button, so the test
        // enables it itself.
        button->setEnabled(true);
        button->click();
        auto* dialog = dynamic_cast<SettingDialog*>(panel.settingDialog());
        QVERIFY(dialog);
        const Row r = rowOf(dialog, row);
        QCOMPARE(r.bar->value(), bar);
        QCOMPARE(r.text->toolTip(), tip);
        QCOMPARE(r.bar->toolTip(), tip);
        // The factory is a local object; this keeps the installed pointer from outliving it.
        TevkPanelSettingsFactory::install(nullptr);
    }

    // Past the rated life the bar is full and the hours go on; a negative count changes nothing.
    void beyondLifeAndNegative()
    {
        TevkPrintProcessWid panel(kSerial, "TORVU", nullptr);
        panel.setFirmWareVersion(4, 5);
        // Declared after the panel and so destroyed before it, while the panel it was given still
        // exists.
        SettingDialog dialog(&panel, &panel);
        const Row air = rowOf(&dialog, "air");
        // 36000 minutes are 600 hours against a rated life of 500.
        dialog.setAirPumpTime(36000);
        QCOMPARE(air.bar->value(), 500);
        QCOMPARE(air.text->toolTip(), QString("Uesed Time 600.0H of 500H"));
        dialog.setAirPumpTime(-5);
        QCOMPARE(air.bar->value(), 500);
        QCOMPARE(air.text->toolTip(), QString("Uesed Time 600.0H of 500H"));
    }

    // "Yes" sends the row's reset (class 0x13) and its statistic; "No" sends nothing.
    void reset_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("answer");
        // Also selects the branch in reset(): with 0 the statistic is not looked at and the test
        // checks that nothing left the program.
        QTest::addColumn<int>("command"); // 0: none
        QTest::addColumn<int>("statistic");
        QTest::addColumn<QString>("question");
        QTest::newRow("air, Yes") << "air" << int(TevkMessageBox::Yes) << 0x1B << 4004
                                  << "Confirm|Are you sure you want to re-time the Air Pump? \nNote: Please make sure "
                                     "you have replace the Air Pump before re-time.";
        QTest::newRow("air, No") << "air" << int(TevkMessageBox::Cancel) << 0 << 0
                                 << "Confirm|Are you sure you want to re-time the Air Pump? \nNote: Please make sure "
                                    "you have replace the Air Pump before re-time.";
        QTest::newRow("resin, Yes") << "resin" << int(TevkMessageBox::Yes) << 0x19 << 4002
                                    << "Confirm|Are you sure you want to re-time the Resin Pump Tube? \nNote: Please "
                                       "make sure you have replace the Resin Pump Tube before re-time.";
        // Closing the box is a different answer from Cancel, and it must count as a refusal just
        // the same.
        QTest::newRow("resin, closed") << "resin" << int(TevkMessageBox::Closed) << 0 << 0
                                       << "Confirm|Are you sure you want to re-time the Resin Pump Tube? \nNote: "
                                          "Please make sure you have replace the Resin Pump Tube before re-time.";
    }
    void reset()
    {
        QFETCH(QString, row);
        QFETCH(int, answer);
        QFETCH(int, command);
        QFETCH(int, statistic);
        QFETCH(QString, question);
        cloud.clearRequests();
        SettingsRig rig(kSerial, "TORVU");
        QVERIFY(rig.ready());
        rig.panel()->setFirmWareVersion(4, 5);
        SettingDialog* dialog = rig.open();
        QVERIFY(dialog);
        const Row r = rowOf(dialog, row);
        QVERIFY(r.icon->isVisible());
        // Must exist before the press, because the question is asked and answered inside it.
        BoxRecorder boxes(answer);
        // A press without a release is enough: the row reacts to the button going down.
        QTest::mousePress(r.icon, Qt::LeftButton);
        QCOMPARE(boxes.seen, QStringList{question});
        if (!command) {
            // Something that must not happen gives no signal to wait for, so a wrongly sent frame
            // or request gets 200 ms to show up.
            QTest::qWait(200);
            // Goes through the neighbouring reset commands as well, so a frame sent for the wrong
            // accessory is noticed.
            for (int c : {0x18, 0x19, 0x1A, 0x1B, 0x1C})
                QVERIFY(rig.payloads(0x13, quint16(c)).isEmpty());
            QVERIFY(cloud.requests().isEmpty());
            return;
        }
        QVERIFY(rig.waitFrames(0x13, quint16(command), 1));
        // waitFrames() is content with one or more; this comparison also rules out a second frame
        // and fixes the payload at the single byte 01.
        QCOMPARE(rig.payloads(0x13, quint16(command)), QList<QByteArray>{QByteArray(1, '\x01')});
        // The request reaches the fake service through the event loop, so its arrival is polled
        // for.
        QTRY_COMPARE(cloud.requests().size(), 1);
        const QJsonObject event = QJsonDocument::fromJson(cloud.requests().first().body).object();
        QCOMPARE(event.value("ope").toInt(), statistic);
        QCOMPARE(event.value("printerSn").toString(), kSerial);
        QCOMPARE(event.value("cli").toInt(), 4);
    }
};

TEVK_TEST_MAIN(TestNetAccessory)
#include "tst_net_accessory.moc"
