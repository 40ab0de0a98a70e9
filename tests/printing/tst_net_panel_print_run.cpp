// A print as the panel sees it from start to end, against the printer simulator running the job
// it was sent: the live values of the task area, and pause, resume and cancel pressed on the
// panel reaching the printer and coming back in its reports.
#include "TevkAdvanceSettingModel.h"
#include "TevkCircleWid.h"
#include "TevkCloudAddress.h"
#include "TevkFakePrinterServer.h"
#include "TevkLogDB.h"
#include "TevkLogManager.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterSimulator.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "helper_panel.h"
#include "helper_print_history.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <memory>

namespace {

using State = TevkPrinterSimulator::State;

// The vector job of the fixtures: 4 layers, 3600 s and 1234 mm3 in its summary.
const QString kJob = QStringLiteral(TEVK_FIXTURES_DIR "/jobs/series2.kstl");

int statusQueries(const TevkPrinterSimulator& engine)
{
    int n = 0;
    for (const auto& f : engine.frames())
        n += f.commandClass() == 0x12 && f.command() == 0x04;
    return n;
}

} // namespace

class TestNetPanelPrintRun : public QObject
{
    Q_OBJECT
private:
    TevkPrinterSimulator engine;
    std::unique_ptr<TevkFakePrinterServer> server;

    // A shown panel on the simulator's link, idle, with the job to send.
    std::unique_ptr<TevkPrintProcessWid> idlePanel()
    {
        auto panel = std::make_unique<TevkPrintProcessWid>("SN1", "TORVU 2", nullptr);
        panel->setIntervals(100, 100000);
        panel->setSliceFilePath(kJob);
        panel->initWifiDevice(QHostAddress::LocalHost);
        panel->show();
        if (!QTest::qWaitFor([&] { return panel->getPrinterStatus() == TevkPrintProcessWid::kStateFinished; }, 10000))
            return nullptr;
        return panel;
    }

    // Waits until the printer has answered `count` more status queries.
    bool morePolls(int count)
    {
        const int from = statusQueries(engine);
        return QTest::qWaitFor([&] { return statusQueries(engine) >= from + count; }, 10000);
    }

private slots:
    void initTestCase()
    {
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        QSettings().setValue("Reports/Generate", false);
        QByteArray idle(264, '\0');
        idle[0] = 1;
        idle[52] = 4;
        idle[54] = 5;
        engine.setReply(0x12, 0x04, idle);
        engine.setLogLimit(64);
        server = std::make_unique<TevkFakePrinterServer>(&engine);
        const quint16 port = server->start();
        QVERIFY(port);
        TevkPrintProcessWid::setLinkPorts(0, port);
    }
    void cleanupTestCase() { server.reset(); }

    // No service (nothing listens on the cloud's port): the print's record waits in this machine's
    // store, and the panel's Print Log shows it under the word that the service was not reached.
    void printLogShowsKeptRecordWithoutService()
    {
        TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()->setPrintLogOn(true);
        engine.setPrintSpeed(40);
        auto panel = idlePanel();
        QVERIFY(panel);
        PanelForm form(panel.get());
        QTRY_VERIFY(!form.printLog->isHidden()); // its firmware (5.4) keeps a print log
        TankAnswer tank(1);
        BoxLog boxes;
        const int finished = engine.printsFinished();
        panel->startButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return engine.printsFinished() == finished + 1; }, 20000));
        const QString taskId = engine.taskId();
        QVERIFY(!taskId.isEmpty());
        // The record's post fails and the store takes it.
        QTRY_VERIFY_WITH_TIMEOUT(PrintHistoryTest::Peer(TevkLogDB::defaultFilePath())
                                     .rows(QStringLiteral("SELECT TASK_ID FROM PrintLogInfos"))
                                     .contains(taskId),
                                 10000);

        panel->onPrintLog_clicked();
        TevkLogManager* log = panel->logManager();
        auto* said = log->findChild<QLabel*>("m_pLabelSearchFailed");
        QTRY_VERIFY_WITH_TIMEOUT(said->text().contains("Shown:"), 10000);
        QVERIFY2(said->text().startsWith(TevkLogManager::searchFailureText()), qPrintable(said->text()));
        QVERIFY(said->isVisible());
        auto* table = log->findChild<QTableWidget*>("tableWidget");
        QVERIFY(table->item(0, 0));
        QCOMPARE(table->item(0, 0)->text(), QString("series2"));
        QCOMPARE(table->item(0, 9)->text(), QString("Printed"));
        log->close();
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.join('\n')));
    }

    // A layer every 40 ms: while it prints the panel shows the job's name, time and volume and
    // its layers counting up to the last one, and clears them at the end.
    void printRunsToItsEnd()
    {
        engine.setPrintSpeed(40);
        auto panel = idlePanel();
        QVERIFY(panel);
        PanelForm form(panel.get());
        QStringList layers;
        QStringList figures;
        connect(panel->receiver(), &TevkPrinterReceiver::changeProcessSignal, panel.get(), [&] {
            layers << form.currentLayer_value->text();
            figures << QStringList{form.modelname_value->text(), form.estimated_value->text(),
                                   form.volume_value->text()}
                           .join('|');
        });
        TankAnswer tank(1);
        BoxLog boxes;
        RecordingHost host;
        const int finished = engine.printsFinished();
        panel->startButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return engine.printsFinished() == finished + 1; }, 20000));
        QTRY_COMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished));
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.join('\n')));

        QVERIFY(!layers.isEmpty());
        QCOMPARE(layers.last(), QString("4/4"));
        QStringList sorted = layers;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(layers, sorted);
        figures.removeDuplicates();
        QCOMPARE(figures, QStringList{"series2|01:00:00|1.23mL"});
        QCOMPARE(form.currentLayer_value->text(), QString());
        QCOMPARE(form.estimated_value->text(), QString("00:00:00"));

        // The idle panel says that the print finished and how long it took, and so does the
        // status bar; it offers nothing to cancel.
        const QRegularExpression said(R"(^The print "series2" finished in \d\d:\d\d:\d\d\.$)");
        auto* ended = panel->findChild<QLabel*>("m_pLabelPrintEnded");
        QVERIFY2(said.match(ended->text()).hasMatch(), qPrintable(ended->text()));
        QVERIFY(ended->isVisible());
        QVERIFY(!form.cancel_job->isVisible());
        QCOMPARE(host.progress.size(), 1);
        QCOMPARE(host.progress.first().first, "SN1: " + ended->text());
    }

    // Pause holds the layer, Resume goes on from it, Cancel ends the print before its end; the
    // panel's buttons follow the printer's reports.
    void pauseResumeCancel()
    {
        engine.setPrintSpeed(1000);
        auto panel = idlePanel();
        QVERIFY(panel);
        TankAnswer tank(1);
        BoxLog boxes;
        const int cancelled = engine.printsCancelled();
        panel->startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStatePrinting), 10000);
        QCOMPARE(engine.layerCount(), 4);

        panel->onPausebtn_clicked();
        QTRY_COMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStatePaused));
        QCOMPARE(engine.state(), State::Paused);
        const int held = engine.layerIndex();
        QVERIFY(morePolls(12)); // longer than a layer
        QCOMPARE(engine.layerIndex(), held);
        QCOMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStatePaused));

        panel->onResumebtn_clicked();
        QTRY_COMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStatePrinting));
        QCOMPARE(engine.state(), State::Printing);

        PanelForm form(panel.get());
        QVERIFY(form.cancel_job->isVisible());
        panel->cancelbtn_clicked();
        QTRY_COMPARE(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished));
        QCOMPARE(engine.state(), State::Idle);
        QVERIFY2(panel->printEndedText().startsWith("The print \"series2\" stopped at layer "),
                 qPrintable(panel->printEndedText()));
        QVERIFY(!form.cancel_job->isVisible());
        QCOMPARE(engine.printsCancelled(), cancelled + 1);
        QVERIFY(panel->startButton()->isEnabled());
        QVERIFY2(boxes.seen.isEmpty(), qPrintable(boxes.seen.join('\n')));
    }
};

TEVK_TEST_MAIN(TestNetPanelPrintRun)
#include "tst_net_panel_print_run.moc"
