/*
 * Drives a one-click print through the real window, from the ToolOnePrint button and the panel's
 * pushButton_OK to the signals that come out at the end. One test breaks the chain with Ctrl+Q
 * while the arranger reports progress and expects no later step to follow. The other lets the
 * chain run to startPrint, then reads back the support settings, the lift, the supports and the
 * slice result. Both hook lambdas to worker signals with direct connections, so that code runs on
 * the emitting thread while the test waits in its event loop.
 */
#include "TevkEventHub.h"
#include "TevkLayout.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceModelWidget.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"
#include "TevkWorkspaceWindow.h"
#include "helper_workspace.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QtTest>

using namespace WorkspaceTesting;

// One-click print chains the page's long tasks: arrange with reorientation, the fixed support
// settings, a 5 mm lift, supports, slice, print request 1. One window per process: the support
// parts keep their OpenGL buffers for the life of the process.
class TestWorkspaceOneClick : public QObject
{
    Q_OBJECT

private slots:
    // Ctrl+Q during the arrangement of a one-click print ends it there: no supports, no slice,
    // no print request, and the panel is ready for the next one. (First in this process: it
    // draws no supports, see above.)
    void cancelledAtArrangement()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
        QStringList files;
        // The widths run from 10 to 15 mm, so no two of the six boxes are the same.
        for (int i = 0; i < 6; ++i) {
            files << dir.filePath(QStringLiteral("part%1.stl").arg(i));
            writeBoxStl(files.last(), QVector3D(10 + i, 8, 5));
        }
        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        QVERIFY(w.open(files));
        // Atomic because the progress lambda sets it on the worker thread while the test polls it
        // from its own.
        std::atomic_bool pressed{false};
        // The cast is unchecked, so index 5 has to stay the arranger if the order of workers()
        // changes.
        auto* arranger = static_cast<TevkModelLayout*>(page->workers().at(5));
        // Being direct, the connection runs the lambda inside the progress report, which holds the
        // arrangement there. Queued, it would run on the page's thread, where the blocking call
        // below would deadlock.
        connect(
            arranger, &TevkModelLayout::emitRedirectedProgress, page,
            [&](int) {
                // exchange() returns the old value, so the first report goes on to press the key
                // and later ones return here.
                if (pressed.exchange(true))
                    return;
                // On the worker thread, during the arrangement: the person presses Ctrl+Q.
                QMetaObject::invokeMethod(
                    page,
                    [] {
                        // Runs on the page's thread while the worker is blocked, so the key is
                        // handled before the arrangement can go on.
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
                        TevkEventHub::getInstance()->dispatchKeyEvent(&press);
                    },
                    Qt::BlockingQueuedConnection);
            },
            Qt::DirectConnection);
        QSignalSpy print(page, &TevkLayout::startPrint);
        QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
        w.button("ToolOnePrint")->click();
        w.window()->findChild<QPushButton*>("pushButton_OK")->click();
        QVERIFY(QTest::qWaitFor([&] { return pressed.load(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return !page->isBusy() && !page->isOnePrintMode(); }, 60000));
        // Gives a step still queued time to show itself; without it the zero counts below could be
        // read too early.
        QTest::qWait(500);
        QCOMPARE(print.count(), 0);
        QCOMPARE(named.count(), 0);
        QVERIFY(page->getSupportManager()->getAllSupports().isEmpty());
        QVERIFY(w.window()->findChild<QPushButton*>("pushButton_OK")->isEnabled());
        QVERIFY(w.button("ToolOpen")->isEnabled());
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
    }

    void oneClickPrint()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU"));
        const QString a = dir.filePath("a.stl"), b = dir.filePath("b.stl");
        writeBoxStl(a, QVector3D(12, 8, 6));
        writeBoxStl(b, QVector3D(8, 8, 10));
        // Settings a person left elsewhere; the one-click print sets its own.
        TevkSupportParam* param = TevkSupportParam::Instance();
        // Each value differs from the one expected at the end, such as a spacing of 6.0 against
        // 4.8 or a foot height of 2.0 against 1.0, so a setting the run leaves alone fails its
        // check.
        param->setSupportPointSpace(6.0f, true);
        param->setSupportBodyRadius(0.6f, true);
        param->setCurrentTouchHeadRate(0.5f, true);
        param->setSupportTouchPointRadius(0.3f, true);
        param->setSupportHeadLength(2.0f, true);
        param->setBaseStyle(TevkSupportParam::Linear);
        param->setFootHeight(2.0f, true);

        Window w;
        BoxLog boxes;
        TevkLayout* page = w.layout();
        // Every worker lives on the one worker thread, and its results are sent from there.
        for (QObject* worker : page->workers())
            QCOMPARE(worker->thread(), page->workerThread());
        // Filled on the emitting threads without a lock, and read only after the wait for the
        // whole run.
        QVector<QThread*> resultThreads;
        QObject* arranger = page->workers().at(5);
        // A direct connection makes currentThread() name the emitter; a queued one would report
        // the page's thread whatever the worker did.
        connect(
            static_cast<TevkModelLayout*>(arranger), &TevkModelLayout::emitStartLayoutInstances, page,
            [&] { resultThreads << QThread::currentThread(); }, Qt::DirectConnection);
        connect(
            page->sliceWorker(), &TevkSliceWoker::sliceWorkFinished, page,
            [&] { resultThreads << QThread::currentThread(); }, Qt::DirectConnection);

        QVERIFY(w.open({a, b}));
        TevkModelInstanceManager* models = page->getModelInstanceManager();
        // Starting with nothing selected, the later count of 2 proves that the run selects the
        // models itself.
        models->deselectAllInstances();
        QSignalSpy arrange(page, &TevkLayout::autoArrange);
        QSignalSpy print(page, &TevkLayout::startPrint);
        w.button("ToolOnePrint")->click();
        QCOMPARE(page->operationMode(), 1);
        w.window()->findChild<QPushButton*>("pushButton_OK")->click();
        // Checked with no wait in between, so the signal has to be emitted within the click
        // itself.
        QCOMPARE(arrange.count(), 1);
        QCOMPARE(arrange.first().at(0).toInt(), 1);
        QCOMPARE(models->getSelectedInstance().size(), 2); // all selected before arranging
        // Waits for both conditions, since the print request may be sent while the page still
        // counts as busy.
        QVERIFY(QTest::qWaitFor([&] { return print.count() > 0 && !page->isBusy(); }, 300000));
        QCOMPARE(print.count(), 1);
        QCOMPARE(print.first().at(0).toInt(), 1);
        QVERIFY(!page->isOnePrintMode());

        QCOMPARE(param->supportPointSpace(), 4.8f);
        QCOMPARE(param->supportBodyRadius(), 1.0f);
        QCOMPARE(param->currentTouchHeadRate(), 0.8f);
        QCOMPARE(param->supportTouchPointRadius(), 0.5f);
        QCOMPARE(param->supportHeadLength(), 3.0f);
        QCOMPARE(param->baseStyle(), TevkSupportParam::Full);
        QCOMPARE(param->footHeight(), 1.0f);
        for (TevkModelInstance* model : models->getAllInstances()) {
            // The underside may be off by less than 0.001 mm: 5.0004 passes, 5.002 does not.
            QVERIFY(qAbs(model->getBoundingBox().zMin - 5.0f) < 1e-3f);
            // value() gives a default-constructed entry for an unknown key, so a model without an
            // entry fails here too.
            QVERIFY(!page->getSupportManager()->getAllSupports().value(model).isNull());
        }
        QVERIFY(page->sliceModelWidget()->lastResult().layerCount > 0);
        // One entry is expected from the arranger's signal and one from the slicer's.
        QCOMPARE(resultThreads.size(), 2);
        for (QThread* t : resultThreads)
            QCOMPARE(t, page->workerThread());
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.shown().join('\n')));
        QVERIFY(w.window()->findChild<QPushButton*>("pushButton_OK")->isEnabled());
    }
};

TEVK_TEST_MAIN(TestWorkspaceOneClick)
#include "tst_gl_workspace_oneclick.moc"
