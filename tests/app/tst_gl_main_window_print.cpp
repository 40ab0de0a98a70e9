// Printing through the program's window against the printer simulator on loopback: the printer
// bar's search finds it, the job sliced in the workspace goes to it, the panel follows the print
// to its last layer and the print history keeps the record; a one-click print searches the
// network by itself before it asks for an idle printer.
#include "TevkAdvanceSettingModel.h"
#include "TevkAlertClearDialog.h"
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeDiscoveryResponder.h"
#include "TevkFakePrinterServer.h"
#include "TevkLayout.h"
#include "TevkLogDB.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterFinder.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterSimulator.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelWidget.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkTitleWidget.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUdpSocket>

using namespace WorkspaceTesting;

namespace {

const QString kSerial = QStringLiteral("LAN0002");
const QString kType = QStringLiteral("TORVU 2");

// One "TORVU 2" on 127.0.0.1: its link on a port of the system's choice, its discovery responder
// beside it, printing a layer every `msPerLayer`.
struct Printer
{
    TevkPrinterSimulator engine;
    TevkFakePrinterServer server{&engine};
    TevkFakeDiscoveryResponder responder;

    bool start(int msPerLayer)
    {
        QByteArray idle(264, '\0'); // firmware 5.4, which records prints
        idle[0] = 1;
        idle[52] = 4;
        idle[54] = 5;
        engine.setReply(0x12, 0x04, idle);
        engine.setPrintSpeed(msPerLayer);
        engine.setLogLimit(64);
        const quint16 port = server.start(QHostAddress::LocalHost, 0);
        if (!port || !responder.listen(QHostAddress::LocalHost, 0))
            return false;
        TevkPrintProcessWid::setLinkPorts(0, port);
        responder.setAnswers({QStringLiteral(R"({"sn":"%1","printer_type":"%2"})").arg(kSerial, kType).toUtf8()});
        return true;
    }

    // The bar's discovery broadcast goes to the responder on loopback.
    void aimAt(TevkDeviceInformationBar* bar) const
    {
        bar->printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
        bar->printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
        bar->printerFinder()->setPorts(0, responder.port());
    }

    // The bar's search lists the printer, and its panel, asking every statusMs, connects and finds
    // it idle; null when it does not within ten seconds.
    TevkPrintProcessWid* connect(TevkDeviceInformationBar* bar, int statusMs) const
    {
        aimAt(bar);
        bar->findButton()->click();
        if (!QTest::qWaitFor([bar] { return bar->getDevicePanel(kSerial) != nullptr; }, 5000))
            return nullptr;
        TevkPrintProcessWid* panel = bar->getDevicePanel(kSerial);
        panel->setIntervals(statusMs, 100000);
        bar->printerButtons().value(kSerial)->click();
        const bool idle = QTest::qWaitFor(
            [panel] { return panel->getPrinterStatus() == int(TevkPrintProcessWid::kStateFinished); }, 10000);
        return idle ? panel : nullptr;
    }
};

// Answers the tank question with "Continue" and counts the questions.
struct TankContinue
{
    int asked = 0;
    TankContinue()
    {
        TevkAlertClearDialog::setAnswerHook([this](TevkAlertClearDialog& dialog) {
            ++asked;
            QTest::mouseClick(dialog.findChild<QPushButton*>("About_OK"), Qt::LeftButton);
            return dialog.result();
        });
    }
    ~TankContinue() { TevkAlertClearDialog::setAnswerHook(nullptr); }
};

QString clockText(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString labelText(QWidget* panel, const char* name)
{
    auto* label = panel->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// The window shown on the workspace with the printer model chosen in its title bar.
void showWorkspace(TevkMainWindow& w)
{
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setExecuteFlag(1);
    QComboBox* combo = w.titleWidget()->printerModelCombo();
    combo->setCurrentIndex(combo->findText(kType));
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), kType);
    QVERIFY(w.displayWidget()->workspace()->isVisible());
}

void openModel(TevkMainWindow& w, const QString& path)
{
    TevkLayout* page = w.displayWidget()->workspace();
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    w.handleMessage(path);
    QVERIFY(placed.wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
    QCOMPARE(page->getModelInstanceManager()->getAllInstances().size(), 1);
}

} // namespace

class TestMainWindowPrint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void printFollowedToItsEnd();
    void printsHandedOverWithThePanelOpen();
    void handedOverPrintLeavesTheBoxAsItWas_data();
    void handedOverPrintLeavesTheBoxAsItWas();
    void handedOverPrintAsksAboutTheTankOnceTheJobExists();
    void handedOverPrintSearchesTheNetwork();
    void handedOverPrintFindsNoPrinter();
    // Last: it generates supports, whose parts keep their OpenGL buffers for the process.
    void oneClickPrintSearchesTheNetwork();
};

void TestMainWindowPrint::initTestCase()
{
    TevkMainWindow::setBackgroundServicesEnabled(false);
    // Nothing answers there: every record posted to the service goes to the print history.
    TevkCloudAddress::setBase("http://127.0.0.1:9");
    TevkAdvanceSettingModel* settings = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    settings->setPrintLogOn(true);
    settings->setOutReports(false);
}

void TestMainWindowPrint::printFollowedToItsEnd()
{
    Printer printer;
    QVERIFY(printer.start(15));
    QTemporaryDir dir;
    const QString model = dir.filePath("plate.stl");
    writeBoxStl(model, QVector3D(10, 10, 3));

    TevkMainWindow w;
    showWorkspace(w);
    BoxLog boxes;
    openModel(w, model);

    // Slice from the Slice panel.
    TevkLayout* page = w.displayWidget()->workspace();
    page->findChild<QPushButton*>("ToolSlice")->click();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    page->sliceModelWidget()->findChild<QPushButton*>("sliceButton")->click();
    QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 300000));
    const TevkSliceWoker::SliceTaskInfo job = page->sliceModelWidget()->lastResult();
    QVERIFY(job.layerCount > 1);

    // The bar's search lists the printer; its panel connects and finds it idle.
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* panel = printer.connect(bar, 100);
    QVERIFY(panel);
    QCOMPARE(panel->sliceFilePath(), job.fileName);

    // What the panel shows at each progress report.
    struct Seen
    {
        int state;
        QString layer, estimated, volume, name;
    };
    QList<Seen> seen;
    connect(panel->receiver(), &TevkPrinterReceiver::changeProcessSignal, panel, [&] {
        seen << Seen{panel->getPrinterStatus(), labelText(panel, "currentLayer_value"),
                     labelText(panel, "estimated_value"), labelText(panel, "volume_value"),
                     panel->findChild<QLabel*>("modelname_value")->toolTip()};
    });

    TankContinue tank;
    panel->startButton()->click();
    QCOMPARE(tank.asked, 1);
    QVERIFY(QTest::qWaitFor([&] { return printer.engine.printsFinished() == 1; }, 60000));
    QTRY_COMPARE_WITH_TIMEOUT(panel->getPrinterStatus(), int(TevkPrintProcessWid::kStateFinished), 10000);
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));

    // Layer by layer up to the last one, with the job's figures beside them.
    QVERIFY(seen.size() >= 2);
    const QString total = QString::number(job.layerCount);
    QCOMPARE(seen.last().layer, total + "/" + total);
    int previous = 0;
    for (const Seen& s : seen) {
        QCOMPARE(s.state, int(TevkPrintProcessWid::kStatePrinting));
        QVERIFY2(s.layer.endsWith("/" + total), qPrintable(s.layer));
        const int layer = s.layer.section('/', 0, 0).toInt();
        QVERIFY2(layer >= previous && layer >= 1, qPrintable(s.layer));
        previous = layer;
        QCOMPARE(s.estimated, clockText(job.printTime));
        QVERIFY2(QRegularExpression(R"(^\d+\.\d\dmL$)").match(s.volume).hasMatch(), qPrintable(s.volume));
        QVERIFY2(s.volume != "0.00mL", qPrintable(s.volume));
        QCOMPARE(s.name, QFileInfo(job.fileName).completeBaseName());
    }
    // The finished print clears the task area.
    QCOMPARE(labelText(panel, "currentLayer_value"), QString());
    QCOMPARE(printer.engine.printsCancelled(), 0);

    // The record of the print, kept because the service did not answer.
    const QString taskId = printer.engine.taskId();
    QVERIFY(!taskId.isEmpty());
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "history-peer");
        db.setDatabaseName(TevkLogDB::defaultFilePath());
        QVERIFY(db.open());
        QVERIFY(QTest::qWaitFor(
            [&] {
                rows.clear();
                QSqlQuery q(db);
                q.exec("SELECT TASK_ID, TASK_NAME, SN, SLICE, REALSLICE, STATUS FROM PrintLogInfos");
                while (q.next())
                    rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                                .join('|');
                return !rows.isEmpty();
            },
            20000));
    }
    QSqlDatabase::removeDatabase("history-peer");
    const QString expected =
        QStringList{taskId, QFileInfo(job.fileName).completeBaseName(), kSerial, total, total, "1"}.join('|');
    QCOMPARE(rows, QStringList{expected});
}

// Two prints handed over a second apart, as two later starts hand them over, while the printer's
// panel is open and connected: choosing that printer again leaves its link as it is, and each job
// reaches the printer with its own model, resin and layer thickness.
void TestMainWindowPrint::printsHandedOverWithThePanelOpen()
{
    // The first job is printed, and seen printed, well within the second the next request waits
    // before it asks whether the printer is idle.
    Printer printer;
    QVERIFY(printer.start(1));
    QTemporaryDir dir;
    const QString tall = dir.filePath("tall.stl");
    const QString flat = dir.filePath("flat.stl");
    writeBoxStl(tall, QVector3D(10, 10, 3)); // 60 layers of 0.05 mm
    writeBoxStl(flat, QVector3D(8, 8, 2));   // 20 layers of 0.1 mm

    TevkMainWindow w;
    showWorkspace(w);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* panel = printer.connect(bar, 50);
    QVERIFY(panel);
    QCOMPARE(printer.server.openConnections(), 1);
    const int links = printer.server.connectionCount();

    PlateTesting::LaterBoxes boxes;
    boxes.on("before printing the new models", TevkMessageBox::No);
    TankContinue tank;
    QStringList taskIds;
    const auto started = [&] {
        const QString id = printer.engine.taskId();
        if (!id.isEmpty() && !taskIds.contains(id))
            taskIds << id;
        return taskIds.size();
    };
    w.handleFields({tall, kType, "kABS WHITE", "0.05"});
    QTest::qWait(1000); // the second start comes a second after the first
    w.handleFields({flat, kType, "kPMMA CLEAR", "0.1"});
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     started();
                     return printer.engine.printsFinished() == 2;
                 },
                 120000),
             qPrintable(boxes.shown.join('\n')));
    QCOMPARE(taskIds.size(), 2);
    QCOMPARE(tank.asked, 2);
    QCOMPARE(printer.server.connectionCount(), links);
    QCOMPARE(printer.server.openConnections(), 1);
    QVERIFY(panel->isVisible());
    QCOMPARE(boxes.shown, QStringList{"Warning|The project has been changed. Do you want to save changes before "
                                      "printing the new models? "});

    // What the print history recorded of each job, from the printer's reports and the slice.
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "handed-over-peer");
        db.setDatabaseName(TevkLogDB::defaultFilePath());
        QVERIFY(db.open());
        QVERIFY(QTest::qWaitFor(
            [&] {
                rows.clear();
                QSqlQuery q(db);
                q.prepare("SELECT TASK_NAME, RESIN_TYPE, SLICE FROM PrintLogInfos WHERE TASK_ID IN (?, ?) "
                          "ORDER BY rowid");
                q.addBindValue(taskIds.at(0));
                q.addBindValue(taskIds.at(1));
                q.exec();
                while (q.next())
                    rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join('|');
                return rows.size() == 2;
            },
            20000));
    }
    QSqlDatabase::removeDatabase("handed-over-peer");
    QCOMPARE(rows, QStringList({"tall|kABS WHITE|60", "flat|kPMMA CLEAR|20"}));
}

void TestMainWindowPrint::handedOverPrintLeavesTheBoxAsItWas_data()
{
    QTest::addColumn<bool>("userTicked");
    QTest::addColumn<QString>("end");
    for (const bool ticked : {false, true})
        for (const char* end : {"printed", "cancelled at the tank question", "stopped while slicing"})
            QTest::newRow(qPrintable(QStringLiteral("%1, box %2").arg(end, ticked ? "ticked" : "clear")))
                << ticked << QString(end);
}

// A handed-over print ticks "Print When Finished" for its own slice only: once it has printed,
// been cancelled at the tank question or been stopped while slicing, the box is as the user had
// it, and the user's next plain slice starts a print only if the user ticked it.
void TestMainWindowPrint::handedOverPrintLeavesTheBoxAsItWas()
{
    QFETCH(bool, userTicked);
    QFETCH(QString, end);
    Printer printer;
    QVERIFY(printer.start(1));
    QTemporaryDir dir;
    const QString model = dir.filePath("handed.stl");
    writeBoxStl(model, QVector3D(8, 8, 2));

    TevkMainWindow w;
    showWorkspace(w);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* panel = printer.connect(bar, 50);
    QVERIFY(panel);

    TevkLayout* page = w.displayWidget()->workspace();
    TevkSliceModelWidget* slicePanel = page->sliceModelWidget();
    auto* box = slicePanel->findChild<QCheckBox*>("printWhenFinished");
    QVERIFY(box);
    if (box->isChecked() != userTicked)
        box->click();
    BoxLog boxes;
    int asked = 0;
    bool cancelJob = end != "printed";
    TevkAlertClearDialog::setAnswerHook([&](TevkAlertClearDialog& dialog) {
        ++asked;
        QTest::mouseClick(dialog.findChild<QPushButton*>(cancelJob ? "m_pMessageboxBtnCancel" : "About_OK"),
                          Qt::LeftButton);
        return dialog.result();
    });
    QMetaObject::Connection hold, stop;
    QSemaphore keyPressed;
    if (end == "stopped while slicing") {
        // Ctrl+Q as the user presses it once the slice has been asked for, while the worker holds
        // on until the key is in: a small job would be sliced before the key arrives.
        hold = connect(slicePanel, &TevkSliceModelWidget::beforeSlicingModel, &w, [&] {
            QMetaObject::invokeMethod(
                page->sliceWorker(), [&] { keyPressed.acquire(); }, Qt::QueuedConnection);
        });
        stop = connect(slicePanel, &TevkSliceModelWidget::slicingModel, &w, [&] {
            QTest::keyClick(w.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
            keyPressed.release();
        });
    }
    QSignalSpy starts(page, &TevkLayout::startPrint);
    QSignalSpy sliced(slicePanel, &TevkSliceModelWidget::afterSlicingModel);

    w.handleFields({model, kType, "kABS WHITE", "0.05"});
    QVERIFY2(QTest::qWaitFor([&] { return sliced.count() == 1 && !page->isBusy(); }, 120000),
             qPrintable(boxes.shown().join('\n')));
    disconnect(hold);
    disconnect(stop);
    if (end == "printed") {
        QVERIFY(QTest::qWaitFor([&] { return printer.engine.printsFinished() == 1; }, 60000));
        QCOMPARE(asked, 1);
    } else {
        QCOMPARE(asked, end == "stopped while slicing" ? 0 : 1);
        QCOMPARE(printer.engine.state(), TevkPrinterSimulator::State::Idle);
    }
    QCOMPARE(starts.count(), end == "stopped while slicing" ? 0 : 1);
    QCOMPARE(box->isChecked(), userTicked);

    // The user's own slice: a print only when the user asked for one (cancelled at its question).
    // Without one, the job the handed-over print made is still the plate's: it is said to be
    // current and nothing is sliced again.
    cancelJob = true;
    starts.clear();
    slicePanel->findChild<QPushButton*>("sliceButton")->click();
    if (!userTicked && end != "stopped while slicing") {
        QTRY_VERIFY(page->progressBar()->getCaption().startsWith("The job is current"));
        QVERIFY(!page->isBusy());
        QCOMPARE(sliced.count(), 1);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return sliced.count() == 2 && !page->isBusy(); }, 120000));
    }
    QCOMPARE(starts.count(), userTicked ? 1 : 0);
    QCOMPARE(box->isChecked(), userTicked);
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
    TevkAlertClearDialog::setAnswerHook(nullptr);
}

// A handed-over print asks as a one-click print does: its model is placed and sliced first, and
// only then is the printer chosen and the tank question asked, over the job it is about.
void TestMainWindowPrint::handedOverPrintAsksAboutTheTankOnceTheJobExists()
{
    Printer printer;
    QVERIFY(printer.start(1));
    QTemporaryDir dir;
    const QString model = dir.filePath("ordered.stl");
    writeBoxStl(model, QVector3D(8, 8, 2));

    TevkMainWindow w;
    showWorkspace(w);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    TevkPrintProcessWid* panel = printer.connect(bar, 50);
    QVERIFY(panel);
    // The bar as the user left it: the printer listed, its panel closed.
    bar->printerButtons().value(kSerial)->click();
    QTRY_VERIFY(!panel->isVisible());

    TevkLayout* page = w.displayWidget()->workspace();
    TevkSliceModelWidget* slicePanel = page->sliceModelWidget();
    BoxLog boxes;
    QStringList order;
    connect(page, &TevkLayout::filesPlaced, &w, [&](int count) { order << QStringLiteral("placed %1").arg(count); });
    connect(slicePanel, &TevkSliceModelWidget::sliceFileNameChanged, &w, [&] { order << "sliced"; });
    connect(bar->printerButtons().value(kSerial), &QPushButton::clicked, &w, [&](bool on) {
        if (on)
            order << "printer opened";
    });
    TevkAlertClearDialog::setAnswerHook([&](TevkAlertClearDialog& dialog) {
        // What lies behind the question when it comes.
        order << QStringLiteral("tank: %1 on the plate, job %2, panel %3")
                     .arg(page->getModelInstanceManager()->getAllInstances().size())
                     .arg(slicePanel->lastResult().layerCount > 0 ? "made" : "missing")
                     .arg(panel->isVisible() ? "open" : "closed");
        QTest::mouseClick(dialog.findChild<QPushButton*>("About_OK"), Qt::LeftButton);
        return dialog.result();
    });
    const auto hookOff = qScopeGuard([] { TevkAlertClearDialog::setAnswerHook(nullptr); });
    QStringList answers;
    w.handOver({model, kType, "kABS WHITE", "0.05"},
               [&](bool taken, const QString& why) { answers << (taken ? QString("taken") : why); });
    QVERIFY2(QTest::qWaitFor([&] { return printer.engine.printsFinished() == 1; }, 120000),
             qPrintable(order.join('\n') + '\n' + boxes.shown().join('\n')));
    QCOMPARE(answers, QStringList{"taken"});
    QCOMPARE(order,
             QStringList({"placed 1", "sliced", "printer opened", "tank: 1 on the plate, job made, panel open"}));
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
}

// A print handed over while its printer is only on the network, not yet listed: it searches as
// the one-click print does, and prints there instead of asking for a cable.
void TestMainWindowPrint::handedOverPrintSearchesTheNetwork()
{
    Printer printer;
    QVERIFY(printer.start(1));
    QTemporaryDir dir;
    const QString model = dir.filePath("part.stl");
    writeBoxStl(model, QVector3D(8, 8, 2));

    TevkMainWindow w;
    showWorkspace(w);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    printer.aimAt(bar);
    QVERIFY(bar->printerPanels().isEmpty());
    // The print's search is one of the services a test keeps off unless it aims it at loopback.
    TevkMainWindow::setBackgroundServicesEnabled(true);
    const auto servicesOff = qScopeGuard([] { TevkMainWindow::setBackgroundServicesEnabled(false); });
    BoxLog boxes;
    TankContinue tank;
    QStringList answers;
    w.handOver({model, kType, "kABS WHITE", "0.05"},
               [&](bool taken, const QString& why) { answers << (taken ? QString("taken") : why); });
    QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 30000));
    QCOMPARE(answers, QStringList{"taken"});
    QVERIFY2(QTest::qWaitFor([&] { return printer.engine.printsFinished() == 1; }, 120000),
             qPrintable(boxes.shown().join('\n')));
    QVERIFY(!printer.responder.requests().isEmpty());
    QVERIFY(bar->getDevicePanel(kSerial));
    QCOMPARE(tank.asked, 1);
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
}

// No printer of the print's type over USB, and none answers the search: the word says that the
// network was searched too, to the later start and in the box.
void TestMainWindowPrint::handedOverPrintFindsNoPrinter()
{
    QTemporaryDir dir;
    const QString model = dir.filePath("part.stl");
    writeBoxStl(model, QVector3D(8, 8, 2));

    TevkMainWindow w;
    showWorkspace(w);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    // Aimed at a port on loopback where nothing answers.
    quint16 silent = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        silent = probe.localPort();
    }
    bar->printerFinder()->setLocalAddresses({QHostAddress::LocalHost});
    bar->printerFinder()->setBroadcastAddress(QHostAddress::LocalHost);
    bar->printerFinder()->setPorts(0, silent);
    QVERIFY(bar->printerPanels().isEmpty());
    TevkMainWindow::setBackgroundServicesEnabled(true);
    const auto servicesOff = qScopeGuard([] { TevkMainWindow::setBackgroundServicesEnabled(false); });
    BoxLog boxes;
    QStringList answers;
    w.handOver({model, kType, "kABS WHITE", "0.05"},
               [&](bool taken, const QString& why) { answers << (taken ? QString("taken") : why); });
    QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 30000));
    QCOMPARE(answers.size(), 1);
    QVERIFY2(answers.first().contains("on the network") && answers.first().contains(kType),
             qPrintable(answers.first()));
    QVERIFY2(boxes.shown().filter("on the network").size() == 1, qPrintable(boxes.shown().join('\n')));
    QVERIFY(w.displayWidget()->workspace()->getModelInstanceManager()->getAllInstances().isEmpty());
}

void TestMainWindowPrint::oneClickPrintSearchesTheNetwork()
{
    Printer printer;
    QVERIFY(printer.start(1000));
    QTemporaryDir dir;
    const QString model = dir.filePath("part.stl");
    writeBoxStl(model, QVector3D(8, 8, 2));

    TevkMainWindow w;
    showWorkspace(w);
    BoxLog boxes;
    TankContinue tank;
    openModel(w, model);
    TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
    printer.aimAt(bar);
    QVERIFY(bar->printerPanels().isEmpty());

    // Nobody pressed the bar's search: the one-click print asks for it before the long tasks.
    TevkLayout* page = w.displayWidget()->workspace();
    page->findChild<QPushButton*>("ToolOnePrint")->click();
    w.findChild<QPushButton*>("pushButton_OK")->click();
    QTRY_VERIFY(!printer.responder.requests().isEmpty());
    QTRY_VERIFY(bar->getDevicePanel(kSerial));

    // Arranged, supported and sliced, the job goes to the printer just found.
    QVERIFY2(QTest::qWaitFor([&] { return printer.engine.state() != TevkPrinterSimulator::State::Idle; }, 120000),
             qPrintable(boxes.shown().join('\n')));
    QCOMPARE(tank.asked, 1);
    QVERIFY(bar->getDevicePanel(kSerial)->isVisible());
    QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
}

TEVK_TEST_MAIN(TestMainWindowPrint)
#include "tst_gl_main_window_print.moc"
