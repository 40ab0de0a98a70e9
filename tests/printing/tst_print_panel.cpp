// The printer panel without a printer: its built state, the form adaptation to the printer type,
// the Start path up to the requests it emits, the feedback boxes, the live values of the task
// area and the check after a show. The requests are read off the panel's signals.
#include "TevkButton.h"
#include "TevkCircleWid.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkPanelSettingsFactory.h"
#include "TevkPrintProcessWid.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "helper_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Makes the settings window as the printer settings do: a frameless popup window of the panel.
class PopupFactory : public TevkPanelSettingsFactory
{
public:
    PopupFactory() { install(this); }
    ~PopupFactory() override { install(nullptr); }
    TevkPanelSettingsWindow* createSettingsWindow(TevkPrintProcessWid* panel) override
    {
        auto* window = new FakeSettingsWindow(&alive);
        window->setParent(panel, Qt::SplashScreen | Qt::FramelessWindowHint);
        window->resize(167, 220);
        popup = window;
        return window;
    }
    TevkPanelUpdateObject* createUpdateObject(const QString&, TevkPrintProcessWid*) override { return nullptr; }
    bool alive = false;
    QWidget* popup = nullptr;
};

QString touch(const QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("job");
    return f.fileName();
}

} // namespace

class TestPrintPanel : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    // The usage statistics and the print log post here, never past loopback.
    TevkFakeHttpService cloud;

private slots:
    void initTestCase()
    {
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
        // The reports of the starts below are not what these tests look at.
        QSettings().setValue("Reports/Generate", false);
    }

    void builtState()
    {
        TevkPrintProcessWid panel(nullptr);
        PanelForm form(&panel);
        PanelForm* ui = &form;
        TevkCircleWid* circle = panel.circle();
        QVERIFY(!circle->m_pStartBtn->isHidden());
        QVERIFY(circle->m_pResumeBtn->isHidden());
        QVERIFY(circle->m_pPauseBtn->isHidden());
        QVERIFY(!circle->m_pStartBtn->isEnabled());
        for (QPushButton* b :
             {ui->cancel_job, ui->fillbtn, ui->redrawbtn, ui->autoPumpBtn, ui->cleanbtn, ui->mixBtn, ui->detectbtn,
              ui->resetZbtn, ui->fineAdjustZbtn, ui->ResinLevelbtn, ui->m_pBtnPrinterSetting})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(ui->printLog->isHidden());
        // No job runs: nothing offers to cancel one, and no print has ended yet.
        QVERIFY(ui->cancel_job->isHidden());
        QVERIFY(panel.findChild<QLabel*>("m_pLabelPrintEnded")->isHidden());
        QVERIFY(ui->lid_lbl->isHidden() && ui->lid_value->isHidden());
        QCOMPARE(ui->m_pUSBValue->text(), QString("Disconnected"));
        QCOMPARE(panel.getPrinterStatus(), 5);
        QCOMPARE(panel.width(), 320);
        QCOMPARE(panel.getPrinterConnectionStatus(), 4);
    }

    // A picture of a printing panel for review, when TEVK_SCREENSHOT_DIR asks for one.
    void screenshot()
    {
        TevkTestScreens::applyTheme();
        TevkPrintProcessWid panel("SN-REVIEW", "TORVU 2", nullptr);
        panel.onReceiveMessage(31);
        panel.onReceiveMessage(36, 240);
        panel.onReceiveMessage(34, 7200);
        panel.onReceiveMessage(35, 12340);
        panel.onReceiveMessage(39, 25);
        panel.onReceiveMessage(41, QString("bracket_v2_final"));
        panel.onChangeProgress(119);
        panel.show();
        TevkTestScreens::saveScreenshot(&panel, "print_panel");
        QCOMPARE(panel.circle()->m_percent, 50);
    }

    void pumpControlsFollowType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("pump");
        QTest::newRow("TORVU B") << "TORVU B" << false;
        QTest::newRow("kDUNL 13 FF") << "kDUNL 13 FF" << false;
        QTest::newRow("kDUNL 13 WENO") << "kDUNL 13 WENO" << false;
        QTest::newRow("VK5") << "VK5" << false;
        QTest::newRow("TORVU 2") << "TORVU 2" << true;
        QTest::newRow("lower case torvu b") << "torvu b" << true;
        QTest::newRow("empty") << "" << true;
    }
    void pumpControlsFollowType()
    {
        QFETCH(QString, type);
        QFETCH(bool, pump);
        TevkPrintProcessWid panel(nullptr);
        panel.setPrinterType(type);
        // A later type does not bring the controls back.
        panel.setPrinterType("TORVU 2");
        PanelForm form(&panel);
        PanelForm* ui = &form;
        for (QWidget* w : {static_cast<QWidget*>(ui->fillbtn), static_cast<QWidget*>(ui->redrawbtn),
                           static_cast<QWidget*>(ui->autoPumpBtn), static_cast<QWidget*>(ui->ResinLevelbtn),
                           static_cast<QWidget*>(ui->resin_lbl), ui->m_pWidgetResinLevel})
            QCOMPARE(w->isHidden(), !pump);
        // The pump flag: an idle report enables the pump buttons only with the hardware.
        panel.onReceiveMessage(32);
        QCOMPARE(ui->fillbtn->isEnabled(), pump);
        QVERIFY(ui->cleanbtn->isEnabled());
    }

    void startWithoutJob()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.onReceiveMessage(32);
        CommandLog log(&panel);
        BoxLog boxes;
        TankAnswer tank(1);
        panel.onStartBtnClicked();
        QCOMPARE(boxes.seen, QStringList{"Warning|Slice not found. Please slice a model first."});
        QCOMPARE(tank.asked, 0);
        QVERIFY(log.commands.isEmpty());
        QVERIFY(log.statistics.isEmpty());
    }

    // The tank question's answers, worked on the real dialog: only "Continue" sends the job;
    // Escape and closing the window cancel it like "Do not start" and the close button.
    void tankAnswer_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("continue") << 1 << true;
        QTest::newRow("cancel job") << 2 << false;
        QTest::newRow("close button") << 3 << false;
        QTest::newRow("escape") << 0 << false;
        QTest::newRow("window closed") << 4 << false;
    }
    void tankAnswer()
    {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        TevkPrintProcessWid panel(nullptr);
        panel.setSliceFilePath(touch(dir, "part.v2.kstl"));
        panel.onReceiveMessage(32);
        CommandLog log(&panel);
        BoxLog boxes;
        TankAnswer tank(answer);
        panel.onStartBtnClicked();
        QCOMPARE(tank.asked, 1);
        QVERIFY(boxes.seen.isEmpty());
        if (!sent) {
            QVERIFY(log.commands.isEmpty());
            QVERIFY(log.statistics.isEmpty());
            return;
        }
        // The job name is the file name without its last suffix.
        QCOMPARE(log.commands, (QStringList{"5:1", "0:" + dir.filePath("part.v2.kstl") + ":part.v2"}));
        QCOMPARE(log.statistics, QList<int>{2001});
        QVERIFY(!panel.canSendJob());
    }

    void busyPrinter()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.setSliceFilePath(touch(dir, "job.kstl"));
        panel.onReceiveMessage(31);
        CommandLog log(&panel);
        BoxLog boxes;
        TankAnswer tank(1);
        panel.onStartBtnClicked();
        QCOMPARE(boxes.seen, QStringList{"Message|Printer is busy. Please select another printer or try again later."});
        QVERIFY(log.commands.isEmpty());
        QCOMPARE(log.statistics, QList<int>{2001});
    }

    // A second Start while the first is under way asks the tank question again and then sends
    // nothing and says nothing; the printer's refusal (code 3) arms Start again.
    void secondStartAndRefusal()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.setSliceFilePath(touch(dir, "job.kstl"));
        panel.onReceiveMessage(32);
        CommandLog log(&panel);
        BoxLog boxes;
        TankAnswer tank(1);
        panel.onStartBtnClicked();
        QCOMPARE(log.commands.size(), 2);
        panel.onStartBtnClicked();
        QCOMPARE(tank.asked, 2);
        QCOMPARE(log.commands.size(), 2);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(log.statistics, (QList<int>{2001, 2001}));

        panel.onReceiveMessage(3);
        QCOMPARE(boxes.seen, QStringList{"Message|Printer is busy. Please select another printer or try again later."});
        QVERIFY(panel.canSendJob());
        panel.onStartBtnClicked();
        QCOMPARE(log.commands.size(), 4);
    }

    // A library start sends the panel's job whatever path it names, and leaves an empty name to
    // the announcement.
    void libraryStart()
    {
        TevkPrintProcessWid panel(nullptr);
        const QString job = touch(dir, "lib.kstl");
        panel.setSliceFilePath(job);
        panel.onReceiveMessage(32);
        CommandLog log(&panel);
        panel.startPrinterTask("/elsewhere/other.kstl", 1);
        QCOMPARE(log.commands, (QStringList{"5:1", "0:" + job + ":"}));
        QVERIFY(log.statistics.isEmpty());
    }

    // Codes 43, 3 and 42 (value 0) each open one box; the same reply arriving while it is open
    // opens no second one, and after it closed the next one opens again.
    void feedbackBoxOnceAtATime_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("box");
        QTest::newRow("43") << 43
                            << "Error|Unfortunately the current version of Printer doesn't support this function.";
        QTest::newRow("3") << 3 << "Message|Printer is busy. Please select another printer or try again later.";
        QTest::newRow("42") << 42 << "Error|Failed to rename this printer.";
    }
    void feedbackBoxOnceAtATime()
    {
        QFETCH(int, code);
        QFETCH(QString, box);
        TevkPrintProcessWid panel(nullptr);
        const auto deliver = [&] {
            if (code == 42)
                panel.onReceiveMessage(42, 0);
            else
                panel.onReceiveMessage(code);
        };
        BoxLog boxes;
        boxes.during = [&] {
            for (int i = 0; i < 9; ++i)
                deliver();
        };
        deliver();
        QCOMPARE(boxes.seen, QStringList{box});
        deliver();
        QCOMPARE(boxes.seen, (QStringList{box, box}));
    }

    void renameSuccessShowsNothing()
    {
        TevkPrintProcessWid panel(nullptr);
        BoxLog boxes;
        panel.onReceiveMessage(42, 1);
        QVERIFY(boxes.seen.isEmpty());
    }

    // A failed send the user did not cancel is told once, naming printer and job; Start is armed
    // again and the ring empty. A cancelled one fails quietly.
    void failedSend()
    {
        TevkPrintProcessWid panel("SN77", "TORVU 2", nullptr);
        panel.setSliceFilePath(touch(dir, "bracket.kstl"));
        panel.onReceiveMessage(32);
        BoxLog boxes;
        TankAnswer tank(1);
        panel.onStartBtnClicked();
        panel.circle()->m_percent = 40;
        boxes.during = [&] { panel.onSendFileFailed(); };
        panel.onSendFileFailed();
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(boxes.seen.first().contains("SN77"));
        QVERIFY(boxes.seen.first().contains("bracket"));
        QVERIFY(panel.canSendJob());
        QCOMPARE(panel.circle()->m_percent, 0);
        QVERIFY(QFile::exists(dir.filePath("bracket.kstl")));

        panel.onStartBtnClicked();
        QVERIFY(!panel.canSendJob());
        panel.cancelbtn_clicked();
        panel.onSendFileFailed();
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY(panel.canSendJob());
    }

    void pauseResumeCancel()
    {
        TevkPrintProcessWid panel(nullptr);
        CommandLog log(&panel);
        panel.onPausebtn_clicked();
        panel.onResumebtn_clicked();
        panel.cancelbtn_clicked();
        QCOMPARE(log.commands, (QStringList{"2", "3:1", "4"}));
        QCOMPARE(log.statistics, (QList<int>{2002, 2004, 2003}));
    }

    void connectionStatusReadsLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("status");
        QTest::newRow("USB") << "USB" << 3;
        QTest::newRow("usb") << "usb" << 4;
        QTest::newRow("LAN") << "LAN" << 4;
    }
    void connectionStatusReadsLabel()
    {
        QFETCH(QString, label);
        QFETCH(int, status);
        TevkPrintProcessWid panel(nullptr);
        PanelForm(&panel).m_pUSBValue->setText(label);
        QCOMPARE(panel.getPrinterConnectionStatus(), status);
    }

    // The status report repeats its state every second: only the first report of a state moves
    // the buttons, while waiting copies the estimate into the remaining time each time.
    void repeatedStateChangesNothing()
    {
        TevkPrintProcessWid panel(nullptr);
        PanelForm form(&panel);
        PanelForm* ui = &form;
        panel.onReceiveMessage(31);
        panel.onReceiveMessage(34, 3725);
        panel.onReceiveMessage(6);
        QVERIFY(!panel.circle()->m_pStartBtn->isEnabled());
        QVERIFY(ui->cancel_job->isEnabled());
        QCOMPARE(ui->remaining_value->text(), QString("01:02:05"));
        panel.circle()->m_pStartBtn->setEnabled(true);
        ui->remaining_value->setText("x");
        panel.onReceiveMessage(6);
        QVERIFY(panel.circle()->m_pStartBtn->isEnabled());
        QCOMPARE(ui->remaining_value->text(), QString("01:02:05"));

        // The idle report clears the values; a start disarms Start until the state changes.
        panel.onReceiveMessage(32);
        QVERIFY(!ui->cancel_job->isEnabled());
        QCOMPARE(ui->estimated_value->text(), QString("00:00:00"));
        QCOMPARE(ui->volume_value->text(), QString("mL"));
        panel.startPrinterTask(QString(), 1);
        QVERIFY(!panel.canSendJob());
        panel.onReceiveMessage(32);
        QVERIFY(!panel.canSendJob());
        panel.onReceiveMessage(31);
        QVERIFY(panel.canSendJob());
    }

    // Cancel Job stands in the panel only while a job is sent, waits, prints or is paused; an
    // idle printer or a lost link shows no action that would do nothing.
    void cancelOfferedOnlyWithAJob()
    {
        TevkPrintProcessWid panel(nullptr);
        PanelForm form(&panel);
        QPushButton* cancel = form.cancel_job;
        const auto offered = [&] { return !cancel->isHidden() && cancel->isEnabled(); };
        panel.onReceiveMessage(32);
        QVERIFY(!offered());
        panel.onReceiveMessage(0); // the printer takes the job: sending
        QVERIFY(offered());
        for (int state : {6, 31, 10, 31}) {
            panel.onReceiveMessage(state);
            QVERIFY2(offered(), qPrintable(QString::number(state)));
        }
        panel.onReceiveMessage(32);
        QVERIFY(!offered());
        panel.onReceiveMessage(31);
        panel.changeAllBtnStatus(false); // the link is gone
        QVERIFY(!offered());
    }

    // A print that ends says so, with its time, in the panel and in the status bar; how it ended
    // is told apart by the layers printed and by Cancel Job.
    void printEndSaysSo_data()
    {
        QTest::addColumn<int>("before");        // the state the panel knew before the print
        QTest::addColumn<QList<int>>("states"); // the print's states, in order
        QTest::addColumn<int>("printed");       // layers reported printed, of 40
        QTest::addColumn<bool>("cancelled");    // Cancel Job pressed during the print
        QTest::addColumn<QString>("said");
        const QList<int> run{6, 31};
        QTest::newRow("finished") << 32 << run << 40 << false << "The print \"bracket\" finished in 01:02:05.";
        QTest::newRow("paused on the way")
            << 32 << QList<int>{6, 31, 10, 31} << 40 << false << "The print \"bracket\" finished in 01:02:05.";
        QTest::newRow("cancelled") << 32 << run << 12 << true
                                   << "The print \"bracket\" stopped at layer 12 of 40 after 01:02:05.";
        QTest::newRow("stopped on the printer")
            << 32 << run << 30 << false << "The print \"bracket\" stopped at layer 30 of 40 after 01:02:05.";
        QTest::newRow("joined while it ran")
            << 5 << QList<int>{31} << 40 << false << "The print \"bracket\" finished; it ran at least 01:02:05.";
    }
    void printEndSaysSo()
    {
        QFETCH(int, before);
        QFETCH(QList<int>, states);
        QFETCH(int, printed);
        QFETCH(bool, cancelled);
        QFETCH(QString, said);
        RecordingHost host;
        TevkPrintProcessWid panel("SN7", "TORVU 2", nullptr);
        qint64 now = 1000000;
        panel.setClock([&now] { return now; });
        auto* ended = panel.findChild<QLabel*>("m_pLabelPrintEnded");
        if (before != 5)
            panel.onReceiveMessage(before);
        QVERIFY(ended->isHidden());
        for (int state : states) {
            panel.onReceiveMessage(state);
            panel.onReceiveMessage(state); // the status report repeats every second
        }
        panel.onReceiveMessage(36, 40);
        panel.onReceiveMessage(41, QString("bracket"));
        panel.onChangeProgress(printed - 1);
        if (cancelled)
            panel.cancelbtn_clicked();
        now += 3725 * 1000 + 400;
        QVERIFY(host.progress.isEmpty());
        QVERIFY(panel.printEndedText().isEmpty());
        panel.onReceiveMessage(32);
        panel.onReceiveMessage(32);
        QCOMPARE(panel.printEndedText(), said);
        QVERIFY(!ended->isHidden());
        QCOMPARE(ended->text(), said);
        QCOMPARE(host.progress.size(), 1); // told once, not at every idle report
        QCOMPARE(host.progress.first().first, "SN7: " + said);
        // The next print clears the word of the last.
        panel.onReceiveMessage(6);
        QVERIFY(ended->isHidden());
        QVERIFY(panel.printEndedText().isEmpty());
    }

    // Idle after idle, or idle after no state at all, is no print ending.
    void idleIsNoEnd()
    {
        RecordingHost host;
        TevkPrintProcessWid panel("SN8", "TORVU 2", nullptr);
        panel.onReceiveMessage(32);
        panel.onReceiveMessage(32);
        panel.changeAllBtnStatus(false);
        panel.onReceiveMessage(32);
        QVERIFY(panel.printEndedText().isEmpty());
        QVERIFY(panel.findChild<QLabel*>("m_pLabelPrintEnded")->isHidden());
        QVERIFY(host.progress.isEmpty());
    }

    void progress()
    {
        TevkPrintProcessWid panel(nullptr);
        PanelForm form(&panel);
        PanelForm* ui = &form;
        panel.onReceiveMessage(31);
        panel.onReceiveMessage(36, 240);
        panel.onReceiveMessage(34, 7200);
        panel.onChangeProgress(119);
        QCOMPARE(ui->currentLayer_value->text(), QString("120/240"));
        QCOMPARE(panel.circle()->m_percent, 50);
        QCOMPARE(panel.remainingTime(), 3600);
        QCOMPARE(panel.circle()->m_colorType, 0);

        panel.onChangeProgress(127);
        panel.onChangeProgress(125); // backwards: ignored
        QCOMPARE(ui->currentLayer_value->text(), QString("128/240"));
        panel.onChangeProgress(127); // the same again is taken
        QCOMPARE(ui->currentLayer_value->text(), QString("128/240"));
        panel.onChangeProgress(240); // past the job
        QCOMPARE(ui->currentLayer_value->text(), QString("128/240"));
        panel.onChangeProgress(239);
        QCOMPARE(panel.circle()->m_percent, 100);
        QCOMPARE(panel.remainingTime(), 0);

        // After a finish index 0 counts again.
        panel.onReceiveMessage(32);
        panel.onReceiveMessage(31);
        panel.onChangeProgress(0);
        QCOMPARE(ui->currentLayer_value->text(), QString("1/240"));
        QCOMPARE(panel.circle()->m_percent, 1);
    }

    // The printer's job figures reach the statistics collector; a start gives it the printer.
    void collectorFollowsPrinter()
    {
        TevkMessageCollection* c = TevkMessageCollection::getInstance();
        TevkPrintProcessWid panel("SN31", "TORVU 2", nullptr);
        panel.setSliceFilePath(touch(dir, "c.kstl"));
        panel.onReceiveMessage(32);
        panel.startPrinterTask(QString(), 1, "named");
        QCOMPARE(c->getSN(), QString("SN31"));
        QCOMPARE(c->getPrinterType(), QString("TORVU 2"));
        panel.onReceiveMessage(31);
        panel.onReceiveMessage(34, 600);
        panel.onReceiveMessage(35, 2500);
        panel.onReceiveMessage(36, 40);
        panel.onReceiveMessage(41, QString("part"));
        panel.onChangeProgress(9);
        QCOMPARE(c->getPrintTime(), 600);
        QCOMPARE(c->getVolume(), 2.5f);
        QCOMPARE(c->getSliceLayersCount(), 40);
        QCOMPARE(c->getTaskName(), QString("part"));
        QCOMPARE(c->getPrintedLayersCount(), 10);
    }

    void progressWithoutLayerCount()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.onChangeProgress(0);
        QCOMPARE(PanelForm(&panel).currentLayer_value->text(), QString());
        QCOMPARE(panel.circle()->m_percent, 0);
    }

    void temperature_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("25") << 25 << QString::fromUtf8("25.0°C 77.0°F");
        QTest::newRow("37500, scaled") << 37500 << QString::fromUtf8("25.0°C 77.0°F");
        QTest::newRow("200 scales to 0") << 200 << QString::fromUtf8("0.0°C 32.0°F");
        QTest::newRow("-150 edge") << -150 << QString::fromUtf8("-150.0°C -238.0°F");
        QTest::newRow("-17 truncates F") << -17 << QString::fromUtf8("-17.0°C 1.0°F");
        QTest::newRow("300000 stays out") << 300000 << QString("before");
    }
    void temperature()
    {
        QFETCH(int, value);
        QFETCH(QString, shown);
        TevkPrintProcessWid panel(nullptr);
        PanelForm(&panel).temperature_value->setText("before");
        panel.onReceiveMessage(39, value);
        QCOMPARE(PanelForm(&panel).temperature_value->text(), shown);
    }

    void jobName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12 characters") << "abcdefghijkl"
                                       << "abcdefghijkl";
        QTest::newRow("13 characters") << "abcdefghijklm"
                                       << "abcdefghijkl...";
        QTest::newRow("empty") << ""
                               << "";
    }
    void jobName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        TevkPrintProcessWid panel(nullptr);
        panel.onReceiveMessage(31);
        panel.onReceiveMessage(41, name);
        QCOMPARE(PanelForm(&panel).modelname_value->text(), shown);
        QCOMPARE(PanelForm(&panel).modelname_value->toolTip(), name);
    }

    // While idle the report's stale job values do not overwrite the cleared fields.
    void idleValuesNotWritten()
    {
        TevkPrintProcessWid panel(nullptr);
        PanelForm form(&panel);
        PanelForm* ui = &form;
        panel.onReceiveMessage(32);
        panel.onReceiveMessage(34, 100);
        panel.onReceiveMessage(35, 12340);
        panel.onReceiveMessage(41, QString("old"));
        QCOMPARE(ui->estimated_value->text(), QString("00:00:00"));
        QCOMPARE(ui->volume_value->text(), QString("mL"));
        QCOMPARE(ui->modelname_value->text(), QString());
        panel.onReceiveMessage(6);
        panel.onReceiveMessage(35, 12340);
        QCOMPARE(ui->volume_value->text(), QString("12.34mL"));
    }

    void lid_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1 open") << 1 << true;
        QTest::newRow("0") << 0 << false;
        QTest::newRow("2") << 2 << false;
    }
    void lid()
    {
        QFETCH(int, value);
        QFETCH(bool, shown);
        TevkPrintProcessWid panel(nullptr);
        panel.onReceiveMessage(38, 1);
        panel.onReceiveMessage(38, value);
        QCOMPARE(PanelForm(&panel).lid_value->isHidden(), !shown);
        QCOMPARE(PanelForm(&panel).lid_lbl->isHidden(), !shown);
    }

    // Also when the printer reports no series at all, with every status report.
    void seriesSendsUpdateQueryOnce_data()
    {
        QTest::addColumn<QStringList>("series");
        QTest::newRow("two series texts") << QStringList{"S2", "S3"};
        QTest::newRow("empty each time") << QStringList{"", "", ""};
        QTest::newRow("empty, then a text") << QStringList{"", "S2"};
    }
    void seriesSendsUpdateQueryOnce()
    {
        QFETCH(QStringList, series);
        TevkPrintProcessWid panel(nullptr);
        CommandLog log(&panel);
        for (const QString& text : series)
            panel.onReceiveMessage(51, text);
        QCOMPARE(log.commands, QStringList{"update:0"});
    }

    // The check 5 s after a show (here 10 ms): firmware from 3.136 on is asked for its update
    // information and network state, older or unknown firmware fills the update record instead.
    void showCheck_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("ethernet");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("3.14 Wi-Fi") << "3.14" << 0 << QStringList{"update:0", "wifi:0"};
        QTest::newRow("3.14 Ethernet") << "3.14" << 1 << QStringList{"update:0", "ethernet:0"};
        QTest::newRow("3.2") << "3.2" << 0 << QStringList{"update:0", "wifi:0"};
        QTest::newRow("3.13") << "3.13" << 0 << QStringList{};
        QTest::newRow("none yet") << "" << 0 << QStringList{};
    }
    void showCheck()
    {
        QFETCH(QString, version);
        QFETCH(int, ethernet);
        QFETCH(QStringList, sent);
        TevkPrintProcessWid panel("SN5", "TORVU 2", nullptr);
        panel.setIntervals(100000, 10);
        PanelForm(&panel).printerVersion_lbl->setText(version);
        panel.onReceiveMessage(47, ethernet);
        panel.onReceiveMessage(48, 7);
        CommandLog log(&panel);
        panel.show();
        QTest::qWait(100);
        QStringList queries = log.commands;
        queries.removeAll("8");
        queries.removeAll("7");
        QCOMPARE(queries, sent);
        const TevkPanelUpdateParam p = panel.updateParam();
        if (sent.isEmpty()) {
            QCOMPARE(p.sn, QString("SN5"));
            QCOMPARE(p.printer_code, QString("TORVU 2"));
            QCOMPARE(p.version, version);
        } else {
            QVERIFY(p.sn.isEmpty());
        }
        QCOMPARE(p.hardwareVersion, QString("7"));
    }

    // A check whose panel was hidden before it fired does nothing.
    void showCheckSkippedWhenHidden()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.setIntervals(100000, 30);
        PanelForm(&panel).printerVersion_lbl->setText("3.2");
        CommandLog log(&panel);
        panel.show();
        panel.hide();
        QTest::qWait(100);
        QVERIFY(!log.commands.contains("update:0"));
    }

    void pollsWhileShown()
    {
        TevkPrintProcessWid panel(nullptr);
        panel.setIntervals(20, 100000);
        CommandLog log(&panel);
        panel.show();
        QTRY_VERIFY(log.count("7") >= 3);
        panel.hide();
        const int polls = log.count("7");
        QTest::qWait(100);
        QCOMPARE(log.count("7"), polls);
    }

    // Hiding drops the settings window and the update object; the progress bar reads "Ready".
    void hideDropsDialogsAndUpdate()
    {
        RecordingHost host;
        TevkPrintProcessWid panel(nullptr);
        bool settingsAlive = false, updateAlive = false, stopped = false;
        panel.setSettingDialog(new FakeSettingsWindow(&settingsAlive));
        panel.setUpdateObject(new FakeUpdateObject(&updateAlive, &stopped));
        QSignalSpy closed(&panel, &TevkPrintProcessWid::sig_settingclose);
        panel.show();
        panel.hide();
        QVERIFY(!settingsAlive);
        QVERIFY(!updateAlive);
        QVERIFY(stopped);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(host.progress, (QList<QPair<QString, int>>{qMakePair(QString("Ready"), 100)}));
        QCOMPARE(panel.updateObject(), nullptr);
    }

    void destructorDropsUpdate()
    {
        RecordingHost host;
        bool updateAlive = false, stopped = false;
        {
            TevkPrintProcessWid panel(nullptr);
            panel.setUpdateObject(new FakeUpdateObject(&updateAlive, &stopped));
        }
        QVERIFY(!updateAlive && stopped);
        QCOMPARE(host.progress.size(), 1);
    }

    // The settings popup beside the gear button closes as a menu does: on a press anywhere
    // outside it, or on Escape. A press inside it, in a window it opened beside it, or while a
    // question is open keeps it; the gear button's own click closes it once, without reopening it.
    void settingsPopupClosesLikeAMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("press beside it in the window") << "press window" << true;
        QTest::newRow("press on another window") << "press other" << true;
        QTest::newRow("Escape in the window") << "escape window" << true;
        QTest::newRow("Escape in the popup") << "escape popup" << true;
        QTest::newRow("click on the gear button") << "click gear" << true;
        QTest::newRow("press inside it") << "press popup" << false;
        QTest::newRow("press in a window it opened") << "press its window" << false;
        QTest::newRow("another key") << "key window" << false;
        QTest::newRow("press while a question is open") << "press under question" << false;
    }
    void settingsPopupClosesLikeAMenu()
    {
        QFETCH(QString, action);
        QFETCH(bool, closes);
        PopupFactory factory;
        QWidget window;
        window.resize(900, 600);
        auto* beside = new QWidget(&window);
        beside->setGeometry(10, 10, 200, 200);
        auto* panel = new TevkPrintProcessWid(&window);
        panel->move(400, 20);
        QWidget other;
        other.resize(200, 100);
        window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PanelForm form(panel);
        form.printerVersion_lbl->setText("4.2");
        form.m_pBtnPrinterSetting->setEnabled(true);
        QTest::mouseClick(form.m_pBtnPrinterSetting, Qt::LeftButton);
        QVERIFY(factory.alive);
        QVERIFY(factory.popup->isVisible());
        QVERIFY(form.m_pBtnPrinterSetting->isChecked());

        if (action == "press window") {
            QTest::mousePress(beside, Qt::LeftButton);
        } else if (action == "press other") {
            QTest::mousePress(&other, Qt::LeftButton);
        } else if (action == "escape window") {
            QTest::keyClick(beside, Qt::Key_Escape);
        } else if (action == "escape popup") {
            QTest::keyClick(factory.popup, Qt::Key_Escape);
        } else if (action == "click gear") {
            QTest::mouseClick(form.m_pBtnPrinterSetting, Qt::LeftButton);
        } else if (action == "press popup") {
            QTest::mousePress(factory.popup, Qt::LeftButton);
        } else if (action == "press its window") {
            auto* list = new QWidget(factory.popup, Qt::Tool | Qt::FramelessWindowHint);
            list->show();
            QTest::mousePress(list, Qt::LeftButton);
        } else if (action == "key window") {
            QTest::keyClick(beside, Qt::Key_A);
        } else if (action == "press under question") {
            // The popup's own question, say: answering it must not pull the popup from under it.
            TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
                box.open(); // modal, as in its own loop
                QTest::mousePress(&box, Qt::LeftButton);
                QTest::keyClick(&box, Qt::Key_Escape);
                return int(TevkMessageBox::Closed);
            });
            TevkMessageBox::info(&window, QPoint(), "Question", "Asked by the popup", "OK", nullptr);
            TevkMessageBox::setAnswerHook(nullptr);
        }
        QCOMPARE(!factory.alive, closes);
        QCOMPARE(form.m_pBtnPrinterSetting->isChecked(), !closes);
        if (!closes)
            QVERIFY(factory.popup->isVisible());
        // Whatever closed it, the gear button opens it again.
        if (closes) {
            QTest::mouseClick(form.m_pBtnPrinterSetting, Qt::LeftButton);
            QVERIFY(factory.alive);
            QVERIFY(form.m_pBtnPrinterSetting->isChecked());
        }
    }

    // A new Ethernet state closes the settings window; the same state again leaves it.
    void ethernetChangeClosesSettings()
    {
        TevkPrintProcessWid panel(nullptr);
        bool alive = false;
        panel.setSettingDialog(new FakeSettingsWindow(&alive));
        panel.onReceiveMessage(47, 0);
        QVERIFY(alive);
        panel.onReceiveMessage(47, 1);
        QVERIFY(!alive);
        QVERIFY(panel.Ethernet_Connect());
    }

    // The boxes go over the shell's workspace page when there is one.
    void boxesOverWorkspacePage()
    {
        RecordingHost host;
        QWidget page;
        host.page = &page;
        TevkPrintProcessWid panel(nullptr);
        QWidget* parent = nullptr;
        TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
            parent = box.parentWidget();
            return 0;
        });
        panel.onReceiveMessage(43);
        TevkMessageBox::setAnswerHook(nullptr);
        QCOMPARE(parent, &page);
    }
};

TEVK_TEST_MAIN(TestPrintPanel)
#include "tst_print_panel.moc"
