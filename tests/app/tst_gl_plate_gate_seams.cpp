// The plate's gate at the moments around a task, in the program's own window, with the boxes
// answered later from inside their own modal loops as a person answers them: two print requests
// close together, a request that waits while a task's end asks its question, a "Stop" question
// that outlives its task, and a print that cannot run.
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLoader.h"
#include "TevkPlateGate.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSaveFileDialog.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QtTest>

using namespace PlateTesting;
using namespace WorkspaceTesting;

namespace {

// How long a box stays open while the test watches that nothing reaches the plate through it:
// the gate looks every 50 ms, so a request let through a box's loop would run many times over.
constexpr int kWatchMs = 400;

// A condition that turns true kWatchMs after it is first asked and then stays true.
std::function<bool()> afterWatching()
{
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock] {
        if (!clock->isValid())
            clock->start();
        return clock->elapsed() >= kWatchMs;
    };
}

} // namespace

class TestPlateGateSeams : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    const QString m_type = QStringLiteral("TORVU");

    static TevkLayout* page(TevkMainWindow& w) { return w.displayWidget()->workspace(); }
    static QString notice(TevkMainWindow& w)
    {
        const auto* label = page(w)->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        return label ? label->text() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkMainWindow::setBackgroundServicesEnabled(false);
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_type);
        writeBoxStl(path("box.stl"), QVector3D(20, 20, 6));
        writeBoxStl(path("cube.stl"), QVector3D(8, 8, 8));
        writeBoxStl(path("a.stl"), QVector3D(10, 10, 10));
        writeBoxStl(path("b.stl"), QVector3D(12, 12, 12));
        // Too long for the plate: its load ends with the question whether to shrink it. Enough
        // vertices for the loader to report its progress, where the hold catches it.
        writeManyCubesStl(path("long.stl"), 2500, 2500);
        writeBoxStl(path("project_model.stl"), QVector3D(12, 12, 12));
        writeProjectOf(path("project_model.stl"), path("plate.tevk"));
    }

    // Two requests handed over half a second apart: each runs once, in the order they came, with
    // the fields it came with, and the second waits until the first has ended.
    void twoPrintRequestsCloseTogether()
    {
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        LaterBoxes boxes;
        boxes.on("Do you want to save changes", TevkMessageBox::No);
        boxes.on("Unknown Resin Type", TevkMessageBox::Yes);

        w.handleFields({path("a.stl"), m_type, "Resin One", "0.05"});
        QTest::qWait(500); // the second start comes half a second after the first
        w.handleFields({path("b.stl"), m_type, "Resin Two", "0.05"});
        QVERIFY2(notice(w).startsWith("Will print b.stl"), qPrintable(notice(w)));

        QVERIFY(QTest::qWaitFor(
            [&] { return boxes.shown.filter("Unknown Resin Type").size() >= 2 && !p->isBusy() && !boxes.open.size(); },
            60000));
        QTest::qWait(300); // nothing else follows
        QCOMPARE(boxes.shown.filter("Unknown Resin Type"),
                 QStringList({"Error|Unknown Resin Type: Resin One .", "Error|Unknown Resin Type: Resin Two ."}));
        QCOMPARE(modelFiles(p->getModelInstanceManager()), QStringList{"b.stl"});
        QVERIFY2(!notice(w).startsWith("Will "), qPrintable(notice(w)));
    }

    // A project handed over during a load, to be opened afterwards, waits while the load's end asks
    // its question, and opens only once the loaded model is placed: it is not opened under the box,
    // and the loaded model does not land in it.
    void requestWaitsThroughTheEndQuestion()
    {
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        const QString project = path("plate.tevk");
        QStringList ran;
        connect(p->plateGate(), &TevkPlateGate::requestRan, this, [&](const QString& what) { ran << what; });
        bool ranUnderTheQuestion = false;
        LaterBoxes boxes;
        boxes.on(". Stop ", TevkMessageBox::No); // Open Afterwards
        boxes.on("would you like to shrink it", TevkMessageBox::No, [&, watched = afterWatching()] {
            ranUnderTheQuestion = ranUnderTheQuestion || !ran.isEmpty();
            return watched();
        });
        boxes.on("Would you like to save current project?", TevkMessageBox::Cancel); // not saved

        TaskHold hold("Loading");
        p->loadingFiles({path("long.stl")});
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
        w.handleFields({project});
        QCOMPARE(boxes.shown.filter(". Stop ").size(), 1);
        QVERIFY2(notice(w).startsWith("Will open plate.tevk"), qPrintable(notice(w)));
        hold.release();

        QVERIFY(QTest::qWaitFor([&] { return models->getSceneName() == project && !p->isBusy(); }, 60000));
        QVERIFY(!ranUnderTheQuestion);
        const int asked = boxes.shown.indexOf(QRegularExpression(".*would you like to shrink it.*"));
        const int saveAsked = boxes.shown.indexOf(QRegularExpression(".*save current project.*"));
        QVERIFY2(asked >= 0 && saveAsked > asked, qPrintable(boxes.shown.join('\n')));
        QCOMPARE(modelFiles(models), QStringList{"project_model.stl"});
    }

    // "Stop and open" answered after the task it named has ended: no other task is stopped. The
    // open that waited before the question runs whole, and the one asked about runs after it.
    void stopStopsOnlyTheNamedTask()
    {
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        const QString project = path("plate.tevk");
        auto* loader = worker<TevkModelLoader>(p);
        QSignalSpy cancelled(loader, &TevkModelLoader::taskCanceled);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        TaskHold hold("Loading");

        LaterBoxes boxes;
        boxes.on("would you like to shrink it", TevkMessageBox::No);
        boxes.on("Would you like to save current project?", TevkMessageBox::Cancel);
        // The project waits for the running load.
        boxes.on("and open plate.tevk?", TevkMessageBox::No);
        // The drop's question stays open while the load it names ends, and is answered with Stop
        // a while after.
        QElapsedTimer sinceEnd;
        boxes.on("and open cube.stl?", TevkMessageBox::Yes, [&] {
            hold.release();
            if (!placed.isEmpty() && !sinceEnd.isValid())
                sinceEnd.start();
            return sinceEnd.isValid() && sinceEnd.elapsed() >= kWatchMs;
        });

        p->loadingFiles({path("long.stl")});
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
        w.handleFields({project});
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path("cube.stl"))});
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(p)->event(&drop); // as the drag manager delivers it

        QVERIFY(QTest::qWaitFor(
            [&] { return models->getSceneName() == project && modelFiles(models).size() == 2 && !p->isBusy(); },
            60000));
        QCOMPARE(cancelled.count(), 0);
        QCOMPARE(modelFiles(models), QStringList({"project_model.stl", "cube.stl"}));
    }

    // Ctrl+Q during a print's wait before its load ends the wait: the page is free at once and
    // nothing is loaded afterwards.
    void cancelEndsAPrintsWait()
    {
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        LaterBoxes boxes;
        boxes.on("Do you want to save changes", TevkMessageBox::No);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        // Cleared for the print, whose load now waits.
        QVERIFY(QTest::qWaitFor([&] { return !models->hasInstance(); }, 10000));
        QVERIFY(p->isBusy());
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!p->isBusy());
        QTest::qWait(3500); // past the end of the wait
        QCOMPARE(placed.count(), 0);
        QVERIFY(!models->hasInstance());
    }

    // A print that waits for the save it asked for is given up when the window's close is asked
    // for meanwhile, even if the close is then cancelled: once the save ends the page is free and
    // nothing is printed.
    void closeGivesUpAPrintWaitingForItsSave()
    {
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        CROSS_OS_SetSaveFileDialogAnswer([this] { return path("before_print.tevk"); });
        LaterBoxes boxes;
        boxes.on("before printing the new models", TevkMessageBox::Yes);
        boxes.on("before closing", TevkMessageBox::Cancel);
        // The close is asked for as soon as the print's save has been sent to the worker: its
        // end comes after it.
        QSignalSpy saving(p, &TevkLayout::writeSceneFile);
        connect(
            p, &TevkLayout::writeSceneFile, &w, [&w] { w.close(); }, Qt::QueuedConnection);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY(QTest::qWaitFor([&] { return !boxes.shown.filter("before closing").isEmpty(); }, 10000));
        QCOMPARE(saving.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 10000));
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        QVERIFY(QFileInfo(path("before_print.tevk")).size() > 0);
        QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
        QVERIFY2(notice(w).startsWith("Not done: print a.stl"), qPrintable(notice(w)));
    }

    // A print that cannot run says why and leaves the plate, its undo history and its controls as
    // they were; the question whether to save comes only for a print that can run.
    void printThatCannotRunKeepsThePlate_data()
    {
        QTest::addColumn<QString>("printers"); // "serial:type:state", ";" between them
        QTest::addColumn<QString>("printerType");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("said");
        const QString noPrinter = "Error|Please connect your printer with a USB cable and try again.";
        QTest::newRow("no printer") << ""
                                    << "TORVU"
                                    << "a.stl" << noPrinter;
        QTest::newRow("none of the type") << "SN1:TORVU 2:5"
                                          << "TORVU"
                                          << "a.stl" << noPrinter;
        QTest::newRow("unknown type") << "SN1:TORVU:5"
                                      << "TORVU 9"
                                      << "a.stl"
                                      << "Error|Unknown Printer Type: TORVU 9 .";
        QTest::newRow("missing file") << "SN1:TORVU:5"
                                      << "TORVU"
                                      << "gone.stl"
                                      << "Error|The file: %1 is not exit";
    }

    void printThatCannotRunKeepsThePlate()
    {
        QFETCH(QString, printers);
        QFETCH(QString, printerType);
        QFETCH(QString, file);
        QFETCH(QString, said);
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkDeviceInformationBar* bar = w.displayWidget()->deviceBar();
        for (const QString& printer : printers.split(';', Qt::SkipEmptyParts)) {
            const QStringList fields = printer.split(':');
            bar->addDevice(fields.at(0), fields.at(1))->setPrinterStatus(fields.at(2).toInt());
        }
        const Plate before = Plate::of(p);
        LaterBoxes boxes;
        boxes.on("Do you want to save changes", TevkMessageBox::No);

        w.handleFields({path(file), printerType, "Resin", "0.05"});
        const QString expected = said.contains("%1") ? said.arg(path(file)) : said;
        QVERIFY2(QTest::qWaitFor([&] { return boxes.shown.contains(expected) && !p->isBusy(); }, 30000),
                 qPrintable(boxes.shown.join('\n')));
        QCOMPARE(boxes.shown, QStringList{expected});
        QCOMPARE(Plate::of(p), before);
        QVERIFY(page(w)->findChild<QPushButton*>(QStringLiteral("MenuRedo"))->isEnabled());
        QVERIFY(page(w)->findChild<QPushButton*>(QStringLiteral("MenuUndo"))->isEnabled());
        QVERIFY(w.isVisible());
    }
};

TEVK_TEST_MAIN(TestPlateGateSeams)
#include "tst_gl_plate_gate_seams.moc"
