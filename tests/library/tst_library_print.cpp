// Printing a local job from the library on the printer whose panel the printer bar shows: the
// checks of job, printer and type, the tank question and what the panel is handed.
#include "ButtonUI.h"
#include "LibraryUI.h"
#include "LocalItem.h"
#include "TevkAlertClearDialog.h"
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkFakeHttpService.h"
#include "TevkLocalJobsPage.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "helper_library.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

// Drives a print from the library's local list through real widgets and checks how far it gets.
// Both tests write one job file, set the folder setting and the printer type, build a LibraryUI
// and a TevkDeviceInformationBar in one window and click the print button of the job's row. The
// outcome is read from the recorded message boxes, and in printLocalJob also from the number of
// tank questions and the signals of two panels. Settings, printer type and answer hook are
// process-wide, so they are set before the click.
class TestLibraryPrint : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
    }
    // The hook set in printLocalJob refers to that function's local variables, so it has to go
    // before the next row runs, also after a row that failed early.
    void cleanup() { TevkAlertClearDialog::setAnswerHook(nullptr); }

    void printLocalJob_data()
    {
        QTest::addColumn<QString>("panelType");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<int>("tank"); // 1 "Continue", 2 "Cancel Job", 0 Escape, 4 the window closed
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("started");
        QTest::newRow("started") << "TORVU PRO" << true << 1 << "" << true;
        // Escape and closing the question cancel the job, as "Cancel Job" does.
        QTest::newRow("escape on the tank question") << "TORVU PRO" << true << 0 << "" << false;
        QTest::newRow("tank question closed") << "TORVU PRO" << true << 4 << "" << false;
        QTest::newRow("no printer shown") << "TORVU PRO" << false << 1 << "Please select a printer first." << false;
        QTest::newRow("other type") << "TORVU 2" << true << 1
                                    << "The selected printer is TORVU 2,but the selected type is TORVU PRO" << false;
        QTest::newRow("tank cancelled") << "TORVU PRO" << true << 2 << "" << false;
    }
    void printLocalJob()
    {
        QFETCH(QString, panelType);
        QFETCH(bool, panelShown);
        QFETCH(int, tank);
        QFETCH(QString, box);
        QFETCH(bool, started);
        QTemporaryDir dir;
        // The name has a dot inside, so the job name expected below, my.part, shows that just the
        // last suffix is cut off.
        QVERIFY(writeFile(dir.path(), "my.part.kstl", "job"));
        QSettings().setValue("DefaultFolders/localSlicesFolder", dir.path());
        TevkUtils::setPrinterTypeName("TORVU PRO");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PRO");
        int tankAsked = 0;
        // The real dialog answers: its own buttons, key and window close give the result.
        TevkAlertClearDialog::setAnswerHook([&](TevkAlertClearDialog& dialog) {
            ++tankAsked;
            if (tank == 0)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else if (tank == 4)
                dialog.close();
            else
                QTest::mouseClick(dialog.findChild<QPushButton*>(tank == 1 ? "About_OK" : "m_pMessageboxBtnCancel"),
                                  Qt::LeftButton);
            return dialog.result();
        });
        BoxRecorder boxes;

        QWidget window;
        auto* library = new LibraryUI(&window);
        auto* bar = new TevkDeviceInformationBar(&window);
        library->setPrinterBar(bar);
        // Right type and finished, but not shown: the decoy that must receive nothing, even in the
        // row where no panel is shown.
        TevkPrintProcessWid* hidden = bar->addDevice("SN1", "TORVU PRO");
        TevkPrintProcessWid* panel = bar->addDevice("SN2", panelType);
        window.show();
        if (panelShown)
            panel->show();
        hidden->hide();
        // Without this state a panel answers that the printer is busy, as busyPrinter shows, which
        // would mask the checks tested here.
        for (TevkPrintProcessWid* p : {hidden, panel})
            p->setPrinterStatus(TevkPrintProcessWid::kStateFinished);
        // The signal is overloaded, hence qOverload. Both spies have to exist before the click,
        // since a spy records just what is emitted after it is made.
        QSignalSpy sent(panel, qOverload<int, QString, QString>(&TevkPrintProcessWid::sendGeneralCommand));
        QSignalSpy sentHidden(hidden, qOverload<int, QString, QString>(&TevkPrintProcessWid::sendGeneralCommand));

        // Emitting the tree's signal stands for a click on the local entry. A folder of one file
        // is read without a worker, so the row can be checked at once.
        emit library->tree()->itemClicked(library->treeItem(LibraryUI::kLocal), 0);
        QCOMPARE(library->jobsPage()->localItems().size(), 1);
        LocalItem* row = library->jobsPage()->localItems().first();
        QVERIFY(row->pBtnPirnt());
        row->pBtnPirnt()->button()->click();

        QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        // An expected box means the print was refused before the tank question, so the count is 0.
        // With no box the question comes exactly once, also in the rows that then cancel.
        QCOMPARE(tankAsked, box.isEmpty() ? 1 : 0);
        QCOMPARE(sentHidden.count(), 0);
        QCOMPARE(sent.count(), started ? 1 : 0);
        if (started) {
            const QString path = QFileInfo(dir.path() + "/my.part.kstl").absoluteFilePath();
            QCOMPARE(panel->sliceFilePath(), path);
            // Argument 1 carries the absolute path, argument 2 the name without .kstl; the panel
            // keeps the same two values.
            QCOMPARE(sent.first().at(1).toString(), path);
            QCOMPARE(sent.first().at(2).toString(), QString("my.part"));
            QCOMPARE(panel->jobName(), QString("my.part"));
        }
    }

    // A busy printer answers with its own message; the library adds none.
    void busyPrinter()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.path(), "a.kstl", "job"));
        QSettings().setValue("DefaultFolders/localSlicesFolder", dir.path());
        TevkUtils::setPrinterTypeName("TORVU PRO");
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PRO");
        TevkAlertClearDialog::setAnswerHook([](TevkAlertClearDialog&) { return 1; });
        BoxRecorder boxes;
        QWidget window;
        auto* library = new LibraryUI(&window);
        auto* bar = new TevkDeviceInformationBar(&window);
        library->setPrinterBar(bar);
        // The state is left as addDevice sets it, unlike in printLocalJob, and such a panel counts
        // as busy.
        TevkPrintProcessWid* panel = bar->addDevice("SN1", "TORVU PRO");
        window.show();
        panel->show();
        emit library->tree()->itemClicked(library->treeItem(LibraryUI::kLocal), 0);
        library->jobsPage()->localItems().first()->pBtnPirnt()->button()->click();
        QCOMPARE(boxes.texts(), QStringList{"Printer is busy. Please select another printer or try again later."});
    }
};

TEVK_TEST_MAIN(TestLibraryPrint)
#include "tst_library_print.moc"
