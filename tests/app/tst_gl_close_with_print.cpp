// The window's close while a print handed over by a later start has not run yet, in its wait or
// waiting for an open dialog: the close names the print and stops it only when the close goes
// ahead, and the close's save and a print's own save are never taken for each other. A print
// that a busy printer refuses is named, so that the user knows what to hand over again.
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkTestEnv.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>

using namespace PlateTesting;
using namespace WorkspaceTesting;

namespace {

// Past the print's 1000 ms wait, by a margin a loaded machine keeps.
constexpr int kPastTheWaitMs = 1300;
// What a print that was not stopped has done by then: cleared the plate, or asked its question.
constexpr int kWatchMs = 2000;

// Writes "closed" among the events when the window is hidden.
class HideWatch : public QObject
{
public:
    HideWatch(QWidget* window, QStringList& events) : m_events(events) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_events << QStringLiteral("closed");
        return false;
    }

private:
    QStringList& m_events;
};

const QString kPrintQuestion = QStringLiteral("before printing the new models");
const QString kStops = QStringLiteral("Closing stops what has not run yet: print a.stl.");

} // namespace

class TestCloseWithPrint : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    const QString m_type = QStringLiteral("TORVU");
    int m_projects = 0;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A new file for every save dialog: one that exists would be asked about replacing.
    QString newProject() { return path(QStringLiteral("project%1.tevk").arg(m_projects++)); }
    static TevkLayout* page(TevkMainWindow& w) { return w.displayWidget()->workspace(); }
    static QString notice(TevkMainWindow& w)
    {
        const auto* label = page(w)->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        return label ? label->text() : QString();
    }
    // The window on the workspace, with box and cube on the plate when changed (an empty plate
    // has nothing to save).
    void showWindow(TevkMainWindow& w, bool changed)
    {
        if (changed) {
            preparePlate(w, path("box.stl"), path("cube.stl"));
            return;
        }
        tevkShowMainWindow(w);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setExecuteFlag(1);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_type);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkMainWindow::setBackgroundServicesEnabled(false);
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        writeBoxStl(path("box.stl"), QVector3D(20, 20, 6));
        writeBoxStl(path("cube.stl"), QVector3D(8, 8, 8));
        writeBoxStl(path("a.stl"), QVector3D(10, 10, 10));
        writeBoxStl(path("b.stl"), QVector3D(12, 12, 12));
    }

    void cleanup() { CROSS_OS_SetSaveFileDialogAnswer(nullptr); }

    // The close comes while the print waits its second before it runs, or, once that second is
    // over, while it waits for a modal dialog to be answered. The close asks, naming the print;
    // going ahead stops it (Yes saves the plate as it is, under the one file the user chooses,
    // and closes), cancelling leaves it to run. The print's own question would ask to save the
    // same plate: answered Yes its save ended the close for it, answered No the plate was cleared
    // and the close's save asked for a new file.
    void closeWhileAPrintWaits_data()
    {
        QTest::addColumn<bool>("changed");    // the plate holds unsaved models
        QTest::addColumn<bool>("atDialog");   // closed from inside a dialog the print waits for
        QTest::addColumn<int>("askedForMs");  // how long the close question stays open
        QTest::addColumn<int>("closeAnswer"); // Yes is Close when there is nothing to save
        QTest::addColumn<int>("printAnswer"); // to the print's own save question, if it comes
        QTest::addColumn<bool>("closes");

        const int yes = TevkMessageBox::Yes;
        const int no = TevkMessageBox::No;
        const int cancel = TevkMessageBox::Cancel;
        QTest::newRow("in its wait, Yes, the print would save") << true << false << 0 << yes << yes << true;
        QTest::newRow("in its wait, Yes, the print would not save") << true << false << 0 << yes << no << true;
        QTest::newRow("in its wait, Yes answered after it") << true << false << kPastTheWaitMs << yes << yes << true;
        QTest::newRow("in its wait, No") << true << false << 0 << no << no << true;
        QTest::newRow("in its wait, Cancel") << true << false << 0 << cancel << no << false;
        QTest::newRow("in its wait, nothing to save, Close") << false << false << 0 << yes << no << true;
        QTest::newRow("in its wait, nothing to save, Cancel") << false << false << 0 << cancel << no << false;
        QTest::newRow("at a dialog, Yes") << true << true << 0 << yes << yes << true;
        QTest::newRow("at a dialog, nothing to save, Close") << false << true << 0 << yes << no << true;
        QTest::newRow("at a dialog, Cancel") << true << true << 0 << cancel << no << false;
    }

    void closeWhileAPrintWaits()
    {
        QFETCH(bool, changed);
        QFETCH(bool, atDialog);
        QFETCH(int, askedForMs);
        QFETCH(int, closeAnswer);
        QFETCH(int, printAnswer);
        QFETCH(bool, closes);

        TevkMainWindow w;
        showWindow(w, changed);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        const QStringList before = modelFiles(models);
        QStringList dialogs; // the file each save dialog was answered with
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            dialogs << newProject();
            return dialogs.last();
        });
        QElapsedTimer asked;
        LaterBoxes boxes;
        const auto answerAfter = [&asked, askedForMs] {
            if (!asked.isValid())
                asked.start();
            return asked.elapsed() >= askedForMs;
        };
        boxes.on("before closing", closeAnswer, answerAfter);
        boxes.on("Close the window anyway?", closeAnswer, answerAfter);
        boxes.on(kPrintQuestion, printAnswer);
        QSignalSpy loads(p, &TevkLayout::readModelFiles);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY(p->isBusy()); // let through at once: held for its wait
        if (atDialog) {
            QDialog dialog(&w);
            dialog.setModal(true);
            QTimer::singleShot(kPastTheWaitMs, &dialog, [&] {
                // The print's second is over and it waits for this dialog.
                QVERIFY(boxes.shown.isEmpty());
                QCOMPARE(modelFiles(models), before);
                w.close();
                dialog.done(QDialog::Accepted);
            });
            dialog.exec();
        } else {
            QTest::qWait(100);
            w.close();
        }

        // The close asked once, and named the print.
        QVERIFY(!boxes.shown.isEmpty());
        const QString question = boxes.shown.first();
        QVERIFY2(question.contains(changed ? "before closing" : "Close the window anyway?"), qPrintable(question));
        QVERIFY2(question.contains(kStops), qPrintable(question));

        if (!closes) {
            // The print goes on once the question is answered, as after any other.
            QVERIFY2(QTest::qWaitFor([&] { return modelFiles(models) == QStringList{"a.stl"} && !p->isBusy(); }, 30000),
                     qPrintable(boxes.shown.join('\n')));
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.shown.filter(kPrintQuestion).size(), changed ? 1 : 0);
            QCOMPARE(boxes.shown.filter("before closing").size() + boxes.shown.filter("anyway?").size(), 1);
            return;
        }

        QVERIFY2(QTest::qWaitFor([&] { return !w.isVisible(); }, 20000), qPrintable(boxes.shown.join('\n')));
        QTest::qWait(kWatchMs);
        // Nothing of the print followed: no question of its own, no clear, no load.
        QCOMPARE(boxes.shown, QStringList{question});
        QCOMPARE(modelFiles(models), before);
        QCOMPARE(loads.count(), 0);
        QVERIFY(!p->isBusy());
        QVERIFY2(notice(w).startsWith("Not done: print a.stl"), qPrintable(notice(w)));
        if (changed && closeAnswer == TevkMessageBox::Yes) {
            // One save, the close's, of the plate as it was, under the file chosen for it.
            QCOMPARE(dialogs.size(), 1);
            QVERIFY(QFileInfo(dialogs.first()).size() > 0);
            QCOMPARE(models->getSceneName(), dialogs.first());
            QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
        } else {
            QCOMPARE(dialogs, QStringList());
        }
    }

    // The close comes while the save a print asked for is being written: the print is given up,
    // and its save's end, written or failed, is not taken for the close's. The close's own save
    // follows it and closes the window; a failed one had dropped the close, a written one had
    // closed the window before the close's save ran.
    void closeWhileThePrintsSaveRuns_data()
    {
        QTest::addColumn<bool>("printSaveFails");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the print's save written") << false << QStringList{"write", "saved", "write", "saved", "closed"};
        QTest::newRow("the print's save failed") << true << QStringList{"write", "failed", "write", "saved", "closed"};
    }

    void closeWhileThePrintsSaveRuns()
    {
        QFETCH(bool, printSaveFails);
        QFETCH(QStringList, expected);
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        // The print's file cannot be written where its folder is missing; the close's can.
        int dialogs = 0;
        CROSS_OS_SetSaveFileDialogAnswer(
            [&] { return dialogs++ == 0 && printSaveFails ? path("missing/print.tevk") : newProject(); });
        // The workspace's worker is kept busy from the print's Yes until the close has been asked:
        // the print's save waits behind it, however fast it would write or fail.
        std::atomic_bool workerFree{false};
        const auto freeWorker = qScopeGuard([&workerFree] { workerFree = true; });
        LaterBoxes boxes;
        boxes.on(kPrintQuestion, TevkMessageBox::Yes, [&] {
            QMetaObject::invokeMethod(
                p->workers().first(),
                [&workerFree] {
                    while (!workerFree)
                        QThread::msleep(2);
                },
                Qt::QueuedConnection);
            return true;
        });
        boxes.on("before closing", TevkMessageBox::Yes);
        QStringList events;
        TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
        connect(p, &TevkLayout::writeSceneFile, &w, [&] { events << "write"; });
        connect(scene, &TevkSceneInfoManager::saveSceneFinished, &w, [&] { events << "saved"; });
        connect(scene, &TevkSceneInfoManager::saveSceneFailed, &w, [&] { events << "failed"; });
        HideWatch hidden(&w, events);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY(QTest::qWaitFor([&] { return events.contains("write"); }, 10000));
        w.close();
        QCOMPARE(boxes.shown.filter("before closing").size(), 1);
        workerFree = true;

        QVERIFY2(QTest::qWaitFor([&] { return events.contains("closed") && !p->isBusy(); }, 30000),
                 qPrintable(events.join(' ') + '\n' + boxes.shown.join('\n')));
        QTest::qWait(kWatchMs); // a save left behind would run by now
        QCOMPARE(events, expected);
        QCOMPARE(dialogs, printSaveFails ? 2 : 1);
        QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
        QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
        QVERIFY2(notice(w).startsWith("Not done: print a.stl"), qPrintable(notice(w)));
    }

    // A print waiting at the gate behind a task is stopped by a close that goes ahead as the held
    // one is: the close's save, asked after it, runs first once the task has ended, and the gate
    // no longer names the print.
    void closeStopsAPrintWaitingAtTheGate()
    {
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        QStringList dialogs;
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            dialogs << newProject();
            return dialogs.last();
        });
        LaterBoxes boxes;
        boxes.on("before closing", TevkMessageBox::Yes);
        boxes.on(kPrintQuestion, TevkMessageBox::Yes);
        boxes.on("would you like to shrink it", TevkMessageBox::No);
        boxes.on("Would you like to save current project?", TevkMessageBox::Cancel);

        // A long load holds the plate: the print waits at the gate.
        writeManyCubesStl(path("long.stl"), 2500, 2500);
        TaskHold hold("Loading");
        p->loadingFiles({path("long.stl")});
        QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY2(notice(w).startsWith("Will print a.stl"), qPrintable(notice(w)));

        w.close();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown.first().contains(kStops), qPrintable(boxes.shown.first()));
        QVERIFY2(notice(w).startsWith("Will save the project"), qPrintable(notice(w)));
        hold.release();

        QVERIFY2(QTest::qWaitFor([&] { return !w.isVisible() && !p->isBusy(); }, 60000),
                 qPrintable(boxes.shown.join('\n')));
        QTest::qWait(kWatchMs);
        QCOMPARE(boxes.shown.filter(kPrintQuestion), QStringList());
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(QFileInfo(dialogs.first()).size() > 0);
        QVERIFY(!modelFiles(models).contains("a.stl"));
        QVERIFY2(notice(w).startsWith("Not done: print a.stl"), qPrintable(notice(w)));
    }

    // A printer that is busy when the print looks for it, or once the user has answered the
    // print's save question, refuses the print: the box names the files that were not sent, and
    // the plate stays as it was.
    void busyPrinterNamesThePrint_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("busyAtFirst"); // else: it starts printing while the question is open
        QTest::addColumn<QString>("said");
        const QString busy = "Warning|Printer is busy. Please try again later.\n";
        QTest::newRow("busy at the first look") << QStringList{"a.stl"} << true << busy + "Not sent: a.stl";
        QTest::newRow("two files") << QStringList{"a.stl", "b.stl"} << true << busy + "Not sent: a.stl, b.stl";
        QTest::newRow("busy once the question is answered")
            << QStringList{"b.stl"} << false << busy + "Not sent: b.stl";
    }

    void busyPrinterNamesThePrint()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, busyAtFirst);
        QFETCH(QString, said);
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkPrintProcessWid* printer = w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        if (busyAtFirst)
            printer->setPrinterStatus(TevkPrintProcessWid::kStatePrinting);
        const Plate before = Plate::of(p);
        LaterBoxes boxes;
        boxes.on(kPrintQuestion, TevkMessageBox::No, [printer] {
            printer->setPrinterStatus(TevkPrintProcessWid::kStatePrinting);
            return true;
        });

        QStringList paths;
        for (const QString& file : files)
            paths << path(file);
        w.handleFields({paths.join(';'), m_type, "Resin", "0.05"});
        QVERIFY2(QTest::qWaitFor([&] { return boxes.shown.contains(said) && !p->isBusy(); }, 20000),
                 qPrintable(boxes.shown.join('\n')));
        QCOMPARE(boxes.shown.filter("Printer is busy"), QStringList{said});
        QCOMPARE(boxes.shown.filter(kPrintQuestion).size(), busyAtFirst ? 0 : 1);
        QCOMPARE(Plate::of(p), before);
        QVERIFY(w.isVisible());
    }
};

TEVK_TEST_MAIN(TestCloseWithPrint)
#include "tst_gl_close_with_print.moc"
