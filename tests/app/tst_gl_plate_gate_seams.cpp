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
#include "TevkProgressBar.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkSliceModelWidget.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QDataStream>
#include <QDialog>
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

// Two closed 10 mm boxes of one mesh, one 2 mm over the other: a slice of it has no layer at
// the height between them.
void writeGappedStl(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(80, ' '));
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << quint32(24);
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                              {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}, {4, 5, 6}, {4, 6, 7}};
    for (const float z : {0.0f, 4.0f}) {
        const QVector3D p[8] = {{0, 0, z},     {10, 0, z},     {10, 10, z},     {0, 10, z},
                                {0, 0, z + 2}, {10, 0, z + 2}, {10, 10, z + 2}, {0, 10, z + 2}};
        for (const auto& f : faces) {
            const QVector3D n = QVector3D::normal(p[f[0]], p[f[1]], p[f[2]]);
            for (const QVector3D& v : {n, p[f[0]], p[f[1]], p[f[2]]})
                out << v.x() << v.y() << v.z();
            out << quint16(0);
        }
    }
}

// A modal dialog of the program's own (as a printer panel's settings or the Library open one)
// held open for forMs by its own loop: what opened and what reached the plate meanwhile.
struct DialogWatch
{
    QStringList boxes; // "title|text" of the boxes that opened inside it
    bool plateChanged = false;
    int loadsStarted = 0;
};

DialogWatch holdDialogOpen(TevkMainWindow& w, LaterBoxes& boxes, int forMs)
{
    TevkLayout* p = w.displayWidget()->workspace();
    QSignalSpy loads(p, &TevkLayout::readModelFiles);
    const Plate before = Plate::of(p);
    const int shownBefore = boxes.shown.size();
    QDialog dialog(&w);
    dialog.setModal(true);
    QElapsedTimer clock;
    clock.start();
    DialogWatch seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
        if (clock.elapsed() < forMs || !dialog.isVisible())
            return;
        // Taken while it is still open: once closed, what waited for it may go on.
        seen.boxes = boxes.shown.mid(shownBefore);
        seen.plateChanged = !(Plate::of(p) == before);
        seen.loadsStarted = loads.count();
        dialog.done(QDialog::Accepted);
    });
    look.start(5);
    dialog.exec();
    return seen;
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
    // The gate's word in the status bar: what waits (at its right end), else what became of the
    // last request (in its main place).
    static QString notice(TevkMainWindow& w)
    {
        const auto* label = page(w)->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        if (label && !label->text().isEmpty())
            return label->text();
        return page(w)->progressBar()->message();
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

    // Ctrl+Q during either wait of a print, the one before it runs or the one before its load,
    // ends that wait: the page is free at once and nothing of the print follows.
    void cancelEndsAPrintsWait_data()
    {
        QTest::addColumn<bool>("cleared"); // pressed once the print has cleared the plate
        QTest::addColumn<int>("watchMs");  // past the end of the wait
        QTest::newRow("before it runs") << false << 1500;
        QTest::newRow("before its load") << true << 3500;
    }

    void cancelEndsAPrintsWait()
    {
        QFETCH(bool, cleared);
        QFETCH(int, watchMs);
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
        const Plate before = Plate::of(p);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        // Cleared for the print, whose load now waits.
        if (cleared)
            QVERIFY(QTest::qWaitFor([&] { return !models->hasInstance(); }, 10000));
        QVERIFY(p->isBusy());
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!p->isBusy());
        QTest::qWait(watchMs);
        QCOMPARE(placed.count(), 0);
        if (cleared) {
            QVERIFY(!models->hasInstance());
        } else {
            QCOMPARE(boxes.shown, QStringList());
            QCOMPARE(Plate::of(p), before);
            QVERIFY2(notice(w).startsWith("Not done: print a.stl"), qPrintable(notice(w)));
        }
    }

    // A print let through on a free plate waits for a modal dialog opened meanwhile (the page's
    // lock leaves the printer panels, the Library and the settings reachable): neither its box,
    // nor its save question, clear or load runs inside that dialog's loop, and it goes on once
    // the dialog is closed.
    void printWaitsForAnOpenDialog_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QString>("after"); // the first box once the dialog is closed
        QTest::newRow("no printer") << false << "Error|Please connect your printer with a USB cable and try again.";
        QTest::newRow("a printer") << true
                                   << "Warning|The project has been changed. Do you want to save changes before "
                                      "printing the new models? ";
    }

    void printWaitsForAnOpenDialog()
    {
        QFETCH(bool, printer);
        QFETCH(QString, after);
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        if (printer)
            w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        LaterBoxes boxes;
        boxes.on("Do you want to save changes", TevkMessageBox::No);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY(p->isBusy());
        QTest::qWait(200);
        // Open past the print's wait before it runs.
        const DialogWatch first = holdDialogOpen(w, boxes, 1300);
        QVERIFY2(first.boxes.isEmpty(), qPrintable(first.boxes.join('\n')));
        QVERIFY(!first.plateChanged);
        QVERIFY(QTest::qWaitFor([&] { return !boxes.shown.isEmpty(); }, 5000));
        QCOMPARE(boxes.shown.first(), after);
        if (!printer) {
            QVERIFY(QTest::qWaitFor([&] { return !p->isBusy(); }, 5000));
            QCOMPARE(boxes.shown, QStringList{after});
            QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
            return;
        }
        // Cleared for the print, whose load now waits: a dialog open past that wait holds it.
        QVERIFY(QTest::qWaitFor([&] { return !models->hasInstance(); }, 5000));
        const DialogWatch second = holdDialogOpen(w, boxes, 3300);
        QCOMPARE(second.loadsStarted, 0);
        QCOMPARE(placed.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !p->isBusy(); }, 20000));
        QCOMPARE(modelFiles(models), QStringList{"a.stl"});
    }

    // A request that comes while a finished slice's end asks its question waits: it is not offered
    // to stop a slice whose work is done, and runs once the end is through. The job is the
    // plate's before the question is asked.
    void requestWaitsForTheSlicesEnd()
    {
        TevkMainWindow w;
        tevkShowMainWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setExecuteFlag(1);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_type);
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        const QString project = path("plate.tevk");
        writeGappedStl(path("gapped.stl"));
        if (QTest::currentTestFailed())
            return;
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        p->loadingFiles({path("gapped.stl")});
        QVERIFY(QTest::qWaitFor([&] { return placed.count() > 0 && !p->isBusy(); }, 30000));

        TevkSliceModelWidget* slice = p->sliceModelWidget();
        QVERIFY(slice->lastResult().fileName.isEmpty());
        bool placedFirst = false;
        bool handedOver = false;
        LaterBoxes boxes;
        boxes.on(". Stop ", TevkMessageBox::Yes);
        boxes.on("Would you like to save current project?", TevkMessageBox::Cancel);
        boxes.on("There is no slice at", TevkMessageBox::Closed, [&, watched = afterWatching()] {
            if (!handedOver) {
                handedOver = true;
                placedFirst = !slice->lastResult().fileName.isEmpty();
                w.handleFields({project});
            }
            return watched();
        });

        p->findChild<QPushButton*>("ToolSlice")->click();
        slice->findChild<QPushButton*>("sliceButton")->click();
        QVERIFY2(QTest::qWaitFor([&] { return models->getSceneName() == project && !p->isBusy(); }, 60000),
                 qPrintable(boxes.shown.join('\n')));
        QVERIFY(handedOver);
        QVERIFY(placedFirst);
        QCOMPARE(boxes.shown.filter(". Stop ").size(), 0);
        QCOMPARE(modelFiles(models), QStringList{"project_model.stl"});
    }

    // A print that waits for the save it asked for is not given up by a close asked for
    // meanwhile and then cancelled: once the save ends the print goes on.
    void cancelledCloseKeepsAPrintWaitingForItsSave()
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
        QVERIFY2(QTest::qWaitFor(
                     [&] { return modelFiles(models) == QStringList{"a.stl"} && !p->isBusy() && boxes.open.isEmpty(); },
                     30000),
                 qPrintable(boxes.shown.join('\n')));
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        QVERIFY(QFileInfo(path("before_print.tevk")).size() > 0);
        QVERIFY(w.isVisible());
        QCOMPARE(boxes.shown.filter("before closing").size(), 1);
    }

    // A close whose save has ended without a file (asked while a task ran, its file dialog given
    // up once the task had ended) is over: the window stays, a later save does not close it, and
    // a print that waits for its own save runs.
    void closeWhoseSaveWasGivenUpIsOver_data()
    {
        QTest::addColumn<QString>("later");
        QTest::newRow("save asked of the scene manager") << "scene manager";
        QTest::newRow("print saved first") << "print";
    }

    void closeWhoseSaveWasGivenUpIsOver()
    {
        QFETCH(QString, later);
        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        QString chosen; // the save dialog's answer: none gives it up
        int dialogs = 0;
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            ++dialogs;
            return chosen;
        });
        LaterBoxes boxes;
        boxes.on("before closing", TevkMessageBox::Yes);
        boxes.on("would you like to shrink it", TevkMessageBox::No);
        boxes.on("before printing the new models", TevkMessageBox::Yes);

        TaskHold hold("Loading");
        p->loadingFiles({path("long.stl")});
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
        w.close();
        QCOMPARE(boxes.shown.filter("before closing").size(), 1);
        QCOMPARE(dialogs, 0); // the save waits for the load
        hold.release();
        QVERIFY(QTest::qWaitFor([&] { return dialogs == 1 && !p->isBusy() && boxes.open.isEmpty(); }, 60000));
        QVERIFY(w.isVisible());

        chosen = path(later == "print" ? "print_saved.tevk" : "asked_save.tevk");
        if (later == "scene manager") {
            QSignalSpy finished(TevkSceneInfoManager::getInstance(), &TevkSceneInfoManager::saveSceneFinished);
            TevkSceneInfoManager::getInstance()->doSaveStuff();
            QVERIFY(QTest::qWaitFor([&] { return finished.count() == 1 && !p->isBusy(); }, 30000));
            QTest::qWait(200); // a close queued by the save's end would have come by now
        } else {
            w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
            QVERIFY(QTest::qWaitFor(
                [&] { return !boxes.shown.filter("Unknown Resin Type").isEmpty() || !w.isVisible(); }, 60000));
            QCOMPARE(modelFiles(models), QStringList{"a.stl"});
        }
        CROSS_OS_SetSaveFileDialogAnswer(nullptr);
        QVERIFY(QFileInfo(chosen).size() > 0);
        QVERIFY(w.isVisible());
        QCOMPARE(boxes.shown.filter("before closing").size(), 1);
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
