// The workspace's slice hand-over with its window going away or the slice cancelled at the
// moments the GUI thread still owes the slice something: the request that leaves on a later turn
// (after the job preview is rendered) and the report pictures after the slice.
#include "TevkLayout.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"
#include "TevkWorkspaceWindow.h"
#include "TevkWorldView.h"
#include "helper_workspace.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <quazip.h>

#include <memory>

using namespace WorkspaceTesting;

namespace {
QStringList zipEntries(const QString& path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    return zip.getFileNameList();
}
} // namespace

class TestGlSliceHandover : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(QStringLiteral("TORVU C"));
        QVERIFY(m_dir.isValid());
        writeBoxStl(m_dir.filePath("box.stl"), QVector3D(10, 10, 4));
    }

    void endedAtOnce_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("how");
        QTest::newRow("closed before the request leaves") << "clicked"
                                                          << "closed";
        QTest::newRow("cancelled before the request leaves") << "clicked"
                                                             << "cancelled";
        QTest::newRow("closed right after the slice") << "finished"
                                                      << "closed";
    }

    // Nothing is rendered into a view that is gone, and no slice outlives its window half-done.
    void endedAtOnce()
    {
        QFETCH(QString, when);
        QFETCH(QString, how);
        auto w = std::make_unique<Window>();
        BoxLog boxes;
        QVERIFY(w->open({m_dir.filePath("box.stl")}));
        TevkLayout* page = w->layout();
        QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
        w->button("ToolSlice")->click();
        page->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
        QVERIFY(page->isBusy());
        if (when == "finished") {
            // Closed on the first turn after the slice's hand-over, before the first report
            // picture's turn (a timer, which the loop takes after posted calls).
            bool pendingAtClose = false;
            QObject guard;
            QObject::connect(page, &TevkLayout::sliceFileNameChanged, &guard, [&] {
                QMetaObject::invokeMethod(
                    &guard,
                    [&] {
                        pendingAtClose = w->layout()->worldView()->reportPicturesPending();
                        w.reset();
                    },
                    Qt::QueuedConnection);
            });
            QVERIFY(QTest::qWaitFor([&] { return !w; }, 120000));
            QVERIFY(pendingAtClose);
        }
        if (how == "closed") {
            w.reset(); // already gone in the "finished" row
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(5);
            }
        } else {
            page->cancelAllStuff();
            QVERIFY(QTest::qWaitFor([&] { return !page->isBusy(); }, 60000));
            QCOMPARE(named.count(), 0);
            // The page takes the next slice as usual, preview and all.
            page->findChild<QPushButton*>(QStringLiteral("sliceButton"))->click();
            QVERIFY(QTest::qWaitFor([&] { return named.count() > 0 && !page->isBusy(); }, 120000));
        }
        if (named.count() > 0) {
            const QString job = named.last().at(0).toString();
            QVERIFY2(zipEntries(job).contains("preview.png"), qPrintable(zipEntries(job).join(',')));
        }
    }

private:
    QTemporaryDir m_dir;
};

TEVK_TEST_MAIN(TestGlSliceHandover)
#include "tst_gl_slice_handover.moc"
