// The window's close while a request has not run yet: a print handed over by a later start in
// its wait, waiting for an open dialog or for its own save, and an open or a print waiting at the
// plate's gate or coming during the close. The close names the prints and stops what waits only
// once the window really closes; its save runs ahead of every request, on the plate as the user
// left it, and nothing comes between the close and its save. A close given up (cancelled, or its
// Save dialog given up) leaves what waited to run as before. The close's save and a print's own
// save are never taken for each other. A print that a busy printer refuses is named, so that the
// user knows what to hand over again.
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkHandOverCheck.h"
#include "TevkInstanceMessage.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkSingleInstance.h"
#include "TevkTestEnv.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <thread>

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

// What a later start was answered: "taken", or "not taken: <why>"; empty while it waits.
struct Answers
{
    QStringList given;
    TevkMainWindow::Answer record()
    {
        return [this](bool taken, const QString& why) { given << (taken ? QString("taken") : "not taken: " + why); };
    }
};

const QString kPrintQuestion = QStringLiteral("before printing the new models");
const QString kStops = QStringLiteral("Closing stops what has not run yet: print a.stl.");
const QString kOpenProjectQuestion = QStringLiteral("Would you like to save current project?");

// Keeps the workspace's worker busy until free is set: what is queued behind it waits, however
// fast it would run.
void holdWorker(TevkLayout* p, const std::atomic_bool& free)
{
    QMetaObject::invokeMethod(
        p->workers().first(),
        [&free] {
            while (!free)
                QThread::msleep(2);
        },
        Qt::QueuedConnection);
}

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
    // What waits at the gate.
    static QString notice(TevkMainWindow& w)
    {
        const auto* label = page(w)->findChild<QLabel*>(QStringLiteral("plateGateNotice"));
        return label ? label->text() : QString();
    }
    // What became of a request: "Not done: ...".
    static QString said(TevkMainWindow& w) { return page(w)->plateGate()->said(); }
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
        writeManyCubesStl(path("long.stl"), 2500, 2500);
        writeProjectOf(path("b.stl"), path("b.tevk"));
        QFile blah(path("blah.stl"));
        QVERIFY(blah.open(QIODevice::WriteOnly));
        blah.write("solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 blah\nendloop\n"
                   "endfacet\nendsolid x\n");
        blah.close();
        QFile(path("broken.tevk")).open(QIODevice::WriteOnly);
    }

    void cleanup() { CROSS_OS_SetSaveFileDialogAnswer(nullptr); }

    // The close comes while the print waits its second before it runs, or, once that second is
    // over, while it waits for a modal dialog to be answered. The close asks, naming the print;
    // once the window closes the print is stopped (Yes saves the plate as it is, under the one
    // file the user chooses, and closes), a close given up (cancelled, or its Save dialog given
    // up) leaves it to run. The print's own question would ask to save the same plate: answered
    // Yes its save ended the close for it, answered No the plate was cleared and the close's save
    // asked for a new file.
    void closeWhileAPrintWaits_data()
    {
        QTest::addColumn<bool>("changed");    // the plate holds unsaved models
        QTest::addColumn<bool>("atDialog");   // closed from inside a dialog the print waits for
        QTest::addColumn<int>("askedForMs");  // how long the close question stays open
        QTest::addColumn<int>("closeAnswer"); // Yes is Close when there is nothing to save
        QTest::addColumn<bool>("giveUpSave"); // the close's Save dialog is given up
        QTest::addColumn<int>("printAnswer"); // to the print's own save question, if it comes
        QTest::addColumn<bool>("closes");

        const int yes = TevkMessageBox::Yes;
        const int no = TevkMessageBox::No;
        const int cancel = TevkMessageBox::Cancel;
        QTest::newRow("in its wait, Yes, the print would save") << true << false << 0 << yes << false << yes << true;
        QTest::newRow("in its wait, Yes, the print would not save") << true << false << 0 << yes << false << no << true;
        QTest::newRow("in its wait, Yes answered after it")
            << true << false << kPastTheWaitMs << yes << false << yes << true;
        QTest::newRow("in its wait, Yes, Save dialog given up") << true << false << 0 << yes << true << no << false;
        QTest::newRow("in its wait, No") << true << false << 0 << no << false << no << true;
        QTest::newRow("in its wait, Cancel") << true << false << 0 << cancel << false << no << false;
        QTest::newRow("in its wait, nothing to save, Close") << false << false << 0 << yes << false << no << true;
        QTest::newRow("in its wait, nothing to save, Cancel") << false << false << 0 << cancel << false << no << false;
        QTest::newRow("at a dialog, Yes") << true << true << 0 << yes << false << yes << true;
        QTest::newRow("at a dialog, Yes, Save dialog given up") << true << true << 0 << yes << true << no << false;
        QTest::newRow("at a dialog, nothing to save, Close") << false << true << 0 << yes << false << no << true;
        QTest::newRow("at a dialog, Cancel") << true << true << 0 << cancel << false << no << false;
    }

    void closeWhileAPrintWaits()
    {
        QFETCH(bool, changed);
        QFETCH(bool, atDialog);
        QFETCH(int, askedForMs);
        QFETCH(int, closeAnswer);
        QFETCH(bool, giveUpSave);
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
        QStringList dialogs;      // the file each save dialog was answered with; empty: given up
        QStringList saidAtDialog; // what had become of the print when it opened
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            saidAtDialog << said(w);
            dialogs << (giveUpSave ? QString() : newProject());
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

        Answers answers;
        w.handOver({path("a.stl"), m_type, "Resin", "0.05"}, answers.record());
        QVERIFY(p->isBusy()); // let through at once: held for its wait
        // A print is answered once it has reached the workspace or cannot: not in its wait.
        QCOMPARE(answers.given, QStringList());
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
        // The print is stopped only once the window closes: not while the close saves.
        for (const QString& text : saidAtDialog)
            QVERIFY2(!text.contains("Not done"), qPrintable(text));

        if (!closes) {
            // The print goes on once the close is given up, as after any other question.
            QVERIFY2(QTest::qWaitFor([&] { return modelFiles(models) == QStringList{"a.stl"} && !p->isBusy(); }, 30000),
                     qPrintable(boxes.shown.join('\n') + '\n' + said(w)));
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.shown.filter(kPrintQuestion).size(), changed ? 1 : 0);
            QCOMPARE(boxes.shown.filter("before closing").size() + boxes.shown.filter("anyway?").size(), 1);
            QCOMPARE(dialogs, giveUpSave ? QStringList{QString()} : QStringList());
            QCOMPARE(answers.given, QStringList{"taken"});
            return;
        }

        QVERIFY2(QTest::qWaitFor([&] { return !w.isVisible(); }, 20000), qPrintable(boxes.shown.join('\n')));
        // The later start learns that its print did not run, and why.
        QCOMPARE(answers.given, QStringList{"not taken: the window closed before it could print a.stl"});
        QTest::qWait(kWatchMs);
        // Nothing of the print followed: no question of its own, no clear, no load.
        QCOMPARE(boxes.shown, QStringList{question});
        QCOMPARE(modelFiles(models), before);
        QCOMPARE(loads.count(), 0);
        QVERIFY(!p->isBusy());
        QVERIFY2(said(w).startsWith("Not done: print a.stl"), qPrintable(said(w)));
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

    // The close comes while the save a print asked for is being written: the close names the
    // print, and its save's end, written or failed, is not taken for the close's. Once the window
    // closes the print is stopped: the close's own save follows the print's and closes the window
    // (a failed one had dropped the close, a written one had closed the window before the close's
    // save ran). A close given up (cancelled, or its Save dialog given up) leaves the print to go
    // on once its save is written.
    void closeWhileThePrintsSaveRuns_data()
    {
        QTest::addColumn<bool>("printSaveFails");
        QTest::addColumn<int>("closeAnswer");
        QTest::addColumn<bool>("giveUpSave"); // the close's Save dialog, once the print's file is gone
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("dialogs");
        const int yes = TevkMessageBox::Yes;
        QTest::newRow("the print's save written, Yes")
            << false << yes << false << true << QStringList{"write", "saved", "write", "saved", "closed"} << 1;
        QTest::newRow("the print's save failed, Yes")
            << true << yes << false << true << QStringList{"write", "failed", "write", "saved", "closed"} << 2;
        QTest::newRow("the print's save written, Yes, Save dialog given up")
            << false << yes << true << false << QStringList{"write", "saved", "failed"} << 2;
        QTest::newRow("the print's save written, Cancel")
            << false << int(TevkMessageBox::Cancel) << false << false << QStringList{"write", "saved"} << 1;
        QTest::newRow("the print's save written, No")
            << false << int(TevkMessageBox::No) << false << true << QStringList{"write", "closed", "saved"} << 1;
    }

    void closeWhileThePrintsSaveRuns()
    {
        QFETCH(bool, printSaveFails);
        QFETCH(int, closeAnswer);
        QFETCH(bool, giveUpSave);
        QFETCH(bool, closes);
        QFETCH(QStringList, expected);
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        // The print's file cannot be written where its folder is missing; the close's can.
        QStringList dialogs; // each save dialog's answer; empty: given up
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            if (dialogs.isEmpty())
                dialogs << (printSaveFails ? path("missing/print.tevk") : newProject());
            else
                dialogs << (giveUpSave ? QString() : newProject());
            return dialogs.last();
        });
        // The workspace's worker is kept busy from the print's Yes until the close has been asked:
        // the print's save waits behind it, however fast it would write or fail.
        std::atomic_bool workerFree{false};
        const auto freeWorker = qScopeGuard([&workerFree] { workerFree = true; });
        LaterBoxes boxes;
        boxes.on(kPrintQuestion, TevkMessageBox::Yes, [&] {
            holdWorker(p, workerFree);
            return true;
        });
        boxes.on("before closing", closeAnswer);
        QStringList events;
        TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
        connect(p, &TevkLayout::writeSceneFile, &w, [&] { events << "write"; });
        connect(scene, &TevkSceneInfoManager::saveSceneFinished, &w, [&] {
            events << "saved";
            // Without the print's file the close's save asks for one.
            if (giveUpSave && events.count("saved") == 1)
                QFile::remove(dialogs.first());
        });
        QString told; // what became of the print, as said when its save failed or the window closed
        connect(scene, &TevkSceneInfoManager::saveSceneFailed, &w, [&] {
            events << "failed";
            told = said(w);
        });
        HideWatch hidden(&w, events);

        w.handleFields({path("a.stl"), m_type, "Resin", "0.05"});
        QVERIFY(QTest::qWaitFor([&] { return events.contains("write"); }, 10000));
        w.close();
        const QStringList asked = boxes.shown.filter("before closing");
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(kStops), qPrintable(asked.first()));
        if (!closes)
            QVERIFY2(!said(w).contains("Not done"), qPrintable(said(w)));
        workerFree = true;

        const auto done = [&] {
            if (p->isBusy() || !boxes.open.isEmpty())
                return false;
            return closes ? events.contains("closed") && events.contains("saved")
                          : modelFiles(models) == QStringList{"a.stl"};
        };
        QVERIFY2(QTest::qWaitFor(done, 30000), qPrintable(events.join(' ') + '\n' + boxes.shown.join('\n')));
        QTest::qWait(kWatchMs); // a save left behind would run by now
        QCOMPARE(events, expected);
        QTEST(int(dialogs.size()), "dialogs");
        QCOMPARE(boxes.shown.filter(kPrintQuestion).size(), 1);
        if (!closes) {
            // The print went on once its save was written, and asked nothing more.
            QVERIFY(w.isVisible());
            QCOMPARE(modelFiles(models), QStringList{"a.stl"});
            return;
        }
        QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
        QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
        // A print whose save failed was said not done then; the close's save has come since.
        if (!printSaveFails)
            told = said(w);
        QVERIFY2(told.startsWith("Not done: print a.stl"), qPrintable(told));
    }

    // A request handed over by a later start that waits at the gate behind a task when the close
    // comes, or that comes while the close's Save dialog is open, waits for the close: the close's
    // save runs first, on the plate as the user left it, and the request asks nothing in the
    // middle of the close (a project's own save question, a print's). Once the window has closed
    // the request never runs (a print is said not done); once the close is given up (cancelled,
    // or its Save dialog given up) it runs as before.
    void closeWithARequestWaiting_data()
    {
        QTest::addColumn<QString>("request"); // print a.stl, open a.stl, open b.tevk (a project of b.stl)
        QTest::addColumn<bool>("duringSave"); // comes while the close's Save dialog is open
        QTest::addColumn<int>("closeAnswer");
        QTest::addColumn<bool>("giveUpSave"); // the close's Save dialog

        const int yes = TevkMessageBox::Yes;
        for (const char* request : {"print a.stl", "open a.stl", "open b.tevk"}) {
            const QByteArray at = QByteArray(request) + " at the gate, ";
            QTest::newRow((at + "Cancel").constData())
                << QString(request) << false << int(TevkMessageBox::Cancel) << false;
            QTest::newRow((at + "No").constData()) << QString(request) << false << int(TevkMessageBox::No) << false;
            QTest::newRow((at + "Yes, saved").constData()) << QString(request) << false << yes << false;
            QTest::newRow((at + "Yes, Save dialog given up").constData()) << QString(request) << false << yes << true;
        }
        for (const char* request : {"print a.stl", "open a.stl", "open b.tevk"}) {
            const QByteArray during = QByteArray(request) + " during the Save dialog, ";
            QTest::newRow((during + "saved").constData()) << QString(request) << true << yes << false;
            QTest::newRow((during + "given up").constData()) << QString(request) << true << yes << true;
        }
    }

    void closeWithARequestWaiting()
    {
        QFETCH(QString, request);
        QFETCH(bool, duringSave);
        QFETCH(int, closeAnswer);
        QFETCH(bool, giveUpSave);
        const bool closes = closeAnswer == TevkMessageBox::No || (closeAnswer == TevkMessageBox::Yes && !giveUpSave);
        const bool print = request.startsWith("print");
        const QString file = path(request.section(' ', 1));

        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        Answers answers;
        const auto handOver = [&] {
            if (print)
                w.handOver({file, m_type, "Resin", "0.05"}, answers.record());
            else
                w.handOver({file}, answers.record());
        };
        // An open taken before the close began was answered then; a print, and whatever came
        // during the close, learn what became of them.
        const bool answeredAtOnce = !print && !duringSave;
        QStringList dialogs;               // each save dialog's answer; empty: given up
        QList<QStringList> platesAtDialog; // the plate each one would have saved
        QStringList saidAtDialog;
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            platesAtDialog << modelFiles(models);
            saidAtDialog << said(w);
            if (duringSave && dialogs.isEmpty())
                handOver();
            dialogs << (giveUpSave ? QString() : newProject());
            return dialogs.last();
        });
        LaterBoxes boxes;
        boxes.on("before closing", closeAnswer);
        boxes.on("Stop opening them", TevkMessageBox::No); // open afterwards
        boxes.on(kPrintQuestion, TevkMessageBox::No);
        boxes.on("would you like to shrink it", TevkMessageBox::No);
        boxes.on(kOpenProjectQuestion, TevkMessageBox::Cancel); // its "No"

        // The plate the user leaves: with the long load's model once it has ended.
        QStringList left{"box.stl", "cube.stl"};
        TaskHold hold("Loading");
        if (duringSave) {
            hold.release();
        } else {
            // A long load holds the plate: the request waits at the gate.
            p->loadingFiles({path("long.stl")});
            QVERIFY(QTest::qWaitFor([&] { return hold.held(); }, 30000));
            handOver();
            QVERIFY2(notice(w).startsWith("Will " + request), qPrintable(notice(w)));
            left << "long.stl";
        }

        QCOMPARE(answers.given, answeredAtOnce ? QStringList{"taken"} : QStringList());
        w.close();
        const QStringList asked = boxes.shown.filter("before closing");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().contains(kStops), print && !duringSave);
        // It waits for the close's outcome: an open given up is taken as the close is given up, a
        // print once it has run.
        if (duringSave && (closes || print))
            QCOMPARE(answers.given, QStringList());
        // The close's save goes first; checked once the load has ended, as a test that stopped
        // here would leave it running.
        const QString waitingAtClose = notice(w);
        const bool saveFirst = closeAnswer == TevkMessageBox::Yes && !duringSave;
        hold.release();

        if (!closes) {
            // The request runs once the close is given up: a print clears the plate for its model,
            // a project takes the plate's place once its own question is answered.
            const QStringList after = print                       ? QStringList{"a.stl"}
                                      : request.endsWith(".tevk") ? QStringList{"b.stl"}
                                                                  : left + QStringList{"a.stl"};
            QVERIFY2(QTest::qWaitFor(
                         [&] { return modelFiles(models) == after && !p->isBusy() && boxes.open.isEmpty(); }, 60000),
                     qPrintable(modelFiles(models).join(' ') + '\n' + boxes.shown.join('\n')));
            if (saveFirst)
                QVERIFY2(waitingAtClose.startsWith("Will save the project"), qPrintable(waitingAtClose));
            QVERIFY(w.isVisible());
            QCOMPARE(boxes.shown.filter(kPrintQuestion).size(), print ? 1 : 0);
            QCOMPARE(boxes.shown.filter(kOpenProjectQuestion).size(), request.endsWith(".tevk") ? 1 : 0);
            // The close's Save dialog, given up, was asked of the plate the user left.
            QCOMPARE(platesAtDialog, giveUpSave ? QList<QStringList>{left} : QList<QStringList>());
            for (const QString& text : saidAtDialog)
                QVERIFY2(!text.contains("Not done"), qPrintable(text));
            QCOMPARE(answers.given, QStringList{"taken"});
            return;
        }

        QVERIFY2(QTest::qWaitFor([&] { return !w.isVisible() && !p->isBusy() && boxes.open.isEmpty(); }, 60000),
                 qPrintable(boxes.shown.join('\n')));
        if (saveFirst)
            QVERIFY2(waitingAtClose.startsWith("Will save the project"), qPrintable(waitingAtClose));
        QTest::qWait(kWatchMs);
        // Nothing of the request followed: no question of its own, the plate as the user left it.
        QCOMPARE(boxes.shown.filter(kPrintQuestion), QStringList());
        QCOMPARE(boxes.shown.filter(kOpenProjectQuestion), QStringList());
        QCOMPARE(modelFiles(models), left);
        if (closeAnswer == TevkMessageBox::Yes) {
            // One save, the close's, of that plate, under the file chosen for it.
            QCOMPARE(platesAtDialog, QList<QStringList>{left});
            QCOMPARE(dialogs.size(), 1);
            QVERIFY(QFileInfo(dialogs.first()).size() > 0);
            QCOMPARE(models->getSceneName(), dialogs.first());
            QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
        } else {
            QCOMPARE(dialogs, QStringList());
        }
        if (print)
            QVERIFY2(said(w).startsWith("Not done: print a.stl"), qPrintable(said(w)));
        const QString closedBefore =
            "not taken: the window closed before it could " + (print ? QString("print a.stl") : "open " + file);
        QCOMPARE(answers.given, answeredAtOnce ? QStringList{"taken"} : QStringList{closedBefore});
    }

    // A later start hands its request over while the close's Save dialog is open, through the
    // running copy's own socket and check: it waits for the close. Saved, the window closes and
    // the later start hears that the window closed first; given up, the request runs as if no
    // close had come, and the later start hears it was taken.
    void handOverDuringTheCloseSaveDialog_data()
    {
        QTest::addColumn<QString>("request"); // print a.stl, open a.stl, open b.tevk (a project of b.stl)
        QTest::addColumn<bool>("giveUpSave");
        for (const char* request : {"print a.stl", "open a.stl", "open b.tevk"}) {
            QTest::addRow("%s, saved", request) << QString(request) << false;
            QTest::addRow("%s, Save dialog given up", request) << QString(request) << true;
        }
    }

    void handOverDuringTheCloseSaveDialog()
    {
        QFETCH(QString, request);
        QFETCH(bool, giveUpSave);
        const bool print = request.startsWith("print");
        const QString file = path(request.section(' ', 1));
        const QStringList fields = print ? QStringList{file, m_type, "Resin", "0.05"} : QStringList{file};

        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        const QString id = QStringLiteral("close-save-%1").arg(QTest::currentDataTag());
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());

        std::atomic_int answer{-1};
        QString why;
        std::thread sender;
        const auto joinSender = qScopeGuard([&sender] {
            if (sender.joinable())
                sender.join();
        });
        QStringList dialogs;
        QString waitingAtDialog;
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            if (dialogs.isEmpty()) {
                sender = std::thread(
                    [&] { answer = int(starter.sendMessage(TevkInstanceMessage::encode(fields), 5000, 60000, &why)); });
                // The dialog's loop runs on until the window holds the request.
                if (QTest::qWaitFor([&] { return !notice(w).isEmpty(); }, 20000))
                    waitingAtDialog = notice(w);
            }
            dialogs << (giveUpSave ? QString() : newProject());
            return dialogs.last();
        });
        LaterBoxes boxes;
        boxes.on("before closing", TevkMessageBox::Yes);
        boxes.on(kPrintQuestion, TevkMessageBox::No);
        boxes.on(kOpenProjectQuestion, TevkMessageBox::Cancel); // its "No"
        boxes.on("would you like to shrink it", TevkMessageBox::No);

        w.close();
        QCOMPARE(waitingAtDialog, "Will " + request + " if the window stays open");
        QVERIFY2(QTest::qWaitFor([&] { return answer.load() != -1; }, 30000), qPrintable(boxes.shown.join('\n')));
        sender.join();
        if (!giveUpSave) {
            QCOMPARE(answer.load(), int(TevkSingleInstance::Answer::Refused));
            QCOMPARE(why, "the window closed before it could " + (print ? QString("print a.stl") : "open " + file));
            QVERIFY(!w.isVisible());
            QTest::qWait(kWatchMs);
            // Nothing of it ran: the plate the user left was saved, once.
            QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
            QCOMPARE(dialogs.size(), 1);
            QCOMPARE(models->getSceneName(), dialogs.first());
            QCOMPARE(boxes.shown.filter(kPrintQuestion), QStringList());
            QCOMPARE(boxes.shown.filter(kOpenProjectQuestion), QStringList());
            // What comes once the window has closed is refused as it comes, with the same word.
            QString late;
            QVERIFY(!w.takesFields({path("a.stl")}, &late));
            QCOMPARE(late, "the window closed before it could open " + path("a.stl"));
            return;
        }
        QCOMPARE(answer.load(), int(TevkSingleInstance::Answer::Taken));
        QCOMPARE(why, QString());
        const QStringList after = print                       ? QStringList{"a.stl"}
                                  : request.endsWith(".tevk") ? QStringList{"b.stl"}
                                                              : QStringList{"box.stl", "cube.stl", "a.stl"};
        QVERIFY2(
            QTest::qWaitFor([&] { return modelFiles(models) == after && !p->isBusy() && boxes.open.isEmpty(); }, 60000),
            qPrintable(modelFiles(models).join(' ') + '\n' + boxes.shown.join('\n')));
        QVERIFY(w.isVisible());
    }

    // A request handed over while the close's first question is open waits for the answer: No
    // closes the window and the later start hears so; Cancel lets it run and it is taken.
    void handOverDuringTheCloseQuestion_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("closeAnswer");
        for (const char* request : {"print a.stl", "open a.stl"}) {
            QTest::addRow("%s, No", request) << QString(request) << int(TevkMessageBox::No);
            QTest::addRow("%s, Cancel", request) << QString(request) << int(TevkMessageBox::Cancel);
        }
    }

    void handOverDuringTheCloseQuestion()
    {
        QFETCH(QString, request);
        QFETCH(int, closeAnswer);
        const bool print = request.startsWith("print");
        const QString file = path(request.section(' ', 1));
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        w.displayWidget()->deviceBar()->addDevice("SN1", m_type);
        Answers answers;
        QString waiting;
        LaterBoxes boxes;
        boxes.on("before closing", closeAnswer, [&] {
            if (waiting.isEmpty()) {
                w.handOver(print ? QStringList{file, m_type, "Resin", "0.05"} : QStringList{file}, answers.record());
                waiting = notice(w);
            }
            return true;
        });
        boxes.on(kPrintQuestion, TevkMessageBox::No);
        w.close();
        QCOMPARE(waiting, "Will " + request + " if the window stays open");
        if (closeAnswer == TevkMessageBox::No) {
            QVERIFY(!w.isVisible());
            QCOMPARE(answers.given, QStringList{"not taken: the window closed before it could " +
                                                (print ? QString("print a.stl") : "open " + file)});
            QTest::qWait(kWatchMs);
            QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
            return;
        }
        const QStringList after = print ? QStringList{"a.stl"} : QStringList{"box.stl", "cube.stl", "a.stl"};
        QVERIFY2(
            QTest::qWaitFor([&] { return modelFiles(models) == after && !p->isBusy() && boxes.open.isEmpty(); }, 30000),
            qPrintable(modelFiles(models).join(' ') + '\n' + boxes.shown.join('\n')));
        QCOMPARE(answers.given, QStringList{"taken"});
        QVERIFY(w.isVisible());
    }

    // A file handed over that its reader cannot read is refused before the later start is
    // answered: the later start and the status bar both get the reader's own reason, and the
    // plate stays as it was.
    void refusedHandOverSaysWhy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("said"); // what both are told begins so
        QTest::newRow("a word for a coordinate")
            << "blah.stl"
            << "Cannot open %1: line 6: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("a project of zero bytes") << "broken.tevk"
                                                 << "Cannot open %1: the file is empty.";
    }

    void refusedHandOverSaysWhy()
    {
        QFETCH(QString, file);
        QFETCH(QString, said);
        const QString told = said.arg(path(file));
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        const Plate before = Plate::of(p);
        const QString id = QStringLiteral("refused-%1").arg(QTest::currentDataTag());
        TevkSingleInstance running(id);
        QVERIFY(!running.isRunning());
        TevkHandOverCheck check;
        tevkTakeHandOvers(running, w, check);
        TevkSingleInstance starter(id);
        QVERIFY(starter.isRunning());
        LaterBoxes boxes;
        std::atomic_int answer{-1};
        QString why;
        std::thread sender(
            [&] { answer = int(starter.sendMessage(TevkInstanceMessage::encode({path(file)}), 5000, 60000, &why)); });
        const auto joinSender = qScopeGuard([&sender] { sender.join(); });
        QVERIFY(QTest::qWaitFor([&] { return answer.load() != -1; }, 30000));
        QCOMPARE(answer.load(), int(TevkSingleInstance::Answer::Refused));
        QVERIFY2(why.startsWith(told), qPrintable(why));
        QCOMPARE(p->progressBar()->message(), why);
        QCOMPARE(TestCloseWithPrint::said(w), why);
        QTest::qWait(500);
        QCOMPARE(Plate::of(p), before);
        QCOMPARE(boxes.shown, QStringList());
    }

    // The user opens a project over a changed plate and saves that plate first; the window's close
    // comes while that save is written. The project waits at the gate as every open does: the
    // close's save writes the plate the user answered it on, and the project's own file is never
    // written. Given up, the close lets the project open.
    void projectOpenedDuringItsOwnSave_data()
    {
        QTest::addColumn<int>("closeAnswer");
        QTest::newRow("close, Yes") << int(TevkMessageBox::Yes);
        QTest::newRow("close, Cancel") << int(TevkMessageBox::Cancel);
    }

    void projectOpenedDuringItsOwnSave()
    {
        QFETCH(int, closeAnswer);
        TevkMainWindow w;
        showWindow(w, true);
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        QFile project(path("b.tevk"));
        QVERIFY(project.open(QIODevice::ReadOnly));
        const QByteArray projectBytes = project.readAll();
        project.close();
        const QDateTime projectWritten = QFileInfo(project).lastModified();
        QStringList dialogs;
        CROSS_OS_SetSaveFileDialogAnswer([&] {
            dialogs << newProject();
            return dialogs.last();
        });
        // The worker is kept busy from the save question's Yes until the close has been asked:
        // the save waits behind it, however fast it would write.
        std::atomic_bool workerFree{false};
        const auto freeWorker = qScopeGuard([&workerFree] { workerFree = true; });
        LaterBoxes boxes;
        boxes.on(kOpenProjectQuestion, TevkMessageBox::Yes, [&] {
            holdWorker(p, workerFree);
            return true;
        });
        boxes.on("before closing", closeAnswer);
        QStringList events;
        connect(p, &TevkLayout::writeSceneFile, &w, [&](const TevkDB::TevkSceneWriteInfo& info) {
            QStringList names;
            for (const auto& model : info.models)
                names << QFileInfo(model.name).fileName();
            events << "write " + QFileInfo(info.path).fileName() + ": " + names.join(' ');
        });
        connect(p, &TevkLayout::readSceneFile, &w,
                [&](const QString& file) { events << "read " + QFileInfo(file).fileName(); });
        HideWatch hidden(&w, events);

        p->loadingFiles({path("b.tevk")});
        QVERIFY(QTest::qWaitFor([&] { return !events.isEmpty(); }, 10000));
        const QString saved = QFileInfo(dialogs.value(0)).fileName();
        w.close();
        QCOMPARE(boxes.shown.filter("before closing").size(), 1);
        workerFree = true;

        if (closeAnswer == TevkMessageBox::Yes) {
            QVERIFY2(QTest::qWaitFor([&] { return events.contains("closed") && !p->isBusy(); }, 30000),
                     qPrintable(events.join('\n')));
            QTest::qWait(kWatchMs);
            // The plate saved twice under the file chosen for it, the project never read.
            const QString write = "write " + saved + ": box.stl cube.stl";
            QCOMPARE(events, QStringList({write, write, "closed"}));
            QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return modelFiles(models) == QStringList{"b.stl"} && !p->isBusy(); }, 30000),
                     qPrintable(events.join('\n')));
            QCOMPARE(events, QStringList({"write " + saved + ": box.stl cube.stl", "read b.tevk"}));
            QVERIFY(w.isVisible());
        }
        QCOMPARE(dialogs.size(), 1);
        // The project's own file is as it was.
        QVERIFY(project.open(QIODevice::ReadOnly));
        QCOMPARE(project.readAll(), projectBytes);
        QCOMPARE(QFileInfo(project).lastModified(), projectWritten);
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
