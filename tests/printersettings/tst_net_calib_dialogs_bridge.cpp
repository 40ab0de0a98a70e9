// The print panel's maintenance buttons through the installed bridge: each dialog is run modally,
// centred over the workspace, for the panel's printer, and its commands reach the simulator.
#include "FactorySetting.h"
#include "TevkCalPoolDialog.h"
#include "TevkCalibrationDialogs.h"
#include "TevkLineEdit.h"
#include "TevkModalAnswerer.h"
#include "TevkPanelHost.h"
#include "TevkPrintProcessWid.h"
#include "TevkResetZAxizDlg.h"
#include "TevkResinLevelDialog.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "helper_calib_printer.h"
#include "tevkfineadjustzdialog.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {
// A visible 1000 x 800 workspace for the dialogs to centre on. It installs itself last in the
// constructor, when the page already has its geometry.
struct Host : TevkPanelHost
{
    QWidget page;
    Host()
    {
        page.setGeometry(100, 100, 1000, 800);
        page.show();
        install(this);
    }
    // Uninstalls before the page member is destroyed, so no dialog can ask for a page that is
    // going away.
    ~Host() override { install(nullptr); }
    QWidget* workspacePage() override { return &page; }
    bool workspaceVisible() override { return true; }
    void setProgressInfo(const QString&, int) override {}
};

// A finder that knows no printer, for the refusal and for the install test.
TevkPrintProcessWid* noPanel(const QString&)
{
    return nullptr;
}

// Compares in screen coordinates, as pos() of a top-level dialog is global. For a page at (100,
// 100) of 1000 x 800, a 400 x 200 dialog belongs at (400, 400).
bool centredOver(QWidget* dialog, QWidget* page)
{
    const QPoint origin = page->mapToGlobal(QPoint(0, 0));
    return dialog->pos() == QPoint(origin.x() + (page->width() - dialog->width()) / 2,
                                   origin.y() + (page->height() - dialog->height()) / 2);
}
} // namespace

// The tests keep their TevkCalibrationDialogs on the stack. Its destructor uninstalls it, so one
// test does not see the bridge of another.
class TestCalibBridge : public QObject
{
    Q_OBJECT
private slots:
    void fineAdjustFromPanelReportsStatistic();
    void fineAdjustWithoutPanelRunsNothing();
    void resinLevelFromPanel();
    void panelGoneEndsResinWizard();
    void resetZFromPanel();
    void factoryInspection();
    void installedWhileAlive();
};

void TestCalibBridge::fineAdjustFromPanelReportsStatistic()
{
    Host host;
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkCalibrationDialogs dialogs(nullptr);
    // The dialogs object was given no finder, so the rig's has to be in place before the button is
    // pressed.
    CalibPrinter::installFinder();
    QSignalSpy statistics(printer.panel(), &TevkPrintProcessWid::statisticReported);
    TevkModalAnswerer answerer;
    bool centred = false;
    // Set up before the button handler is called, because that handler does not return until the
    // modal dialog has closed.
    answerer.act([&](QWidget* modal) {
        auto* dialog = qobject_cast<tevkfineadjustzdialog*>(modal);
        if (!dialog)
            return;
        // Taken while the dialog is open and kept in a flag: a failing QVERIFY inside the lambda
        // would leave the lambda, not the test.
        centred = centredOver(dialog, &host.page);
        dialog->valueEdit()->setText("0.50");
        dialog->submitButton()->click();
    });
    printer.panel()->onFineadjustbtn_clicked();
    // Without this, a dialog that never opened would show up merely as flags still at false.
    QVERIFY(answerer.answered());
    QVERIFY(centred);
    QCOMPARE(statistics.size(), 1);
    QCOMPARE(statistics.first().first().toInt(), 5002);
    QVERIFY(printer.waitFrames(2));
    // 0.50 arrives as the little-endian bytes 80 0c 00 00, which is 0x0c80 or 3200. The whole list
    // is compared, so the order counts and a further frame fails.
    QCOMPARE(printer.settledFrames(), (QStringList{"13/14 01", "13/10 80 0c 00 00"}));
}

void TestCalibBridge::fineAdjustWithoutPanelRunsNothing()
{
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkCalibrationDialogs dialogs(&noPanel);
    CalibBoxes boxes;
    // The printer itself is ready, so the refusal can come only from the finder. The run returns 0
    // after one message box and sends nothing.
    QCOMPARE(dialogs.runFineAdjustZ(printer.panel(), printer.panel()->getDeviceSerialNumber()), 0);
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(printer.settledFrames(), QStringList{});
}

void TestCalibBridge::resinLevelFromPanel()
{
    Host host;
    CalibPrinter printer("SN-L", "TORVU 2 PRO");
    QVERIFY(printer.ready());
    TevkCalibrationDialogs dialogs(nullptr);
    TevkModalAnswerer answerer;
    bool sensorPage = false;
    bool centred = false;
    answerer.act([&](QWidget* modal) {
        auto* dialog = qobject_cast<TevkResinLevelDialog*>(modal);
        if (!dialog)
            return;
        // isHidden() tells whether the page itself was hidden, whether or not its parents are on
        // screen at that moment.
        sensorPage = !dialog->sensorPage()->isHidden();
        centred = centredOver(dialog, &host.page);
        dialog->readButton()->click();
        // Ends the modal run. The reading has to be requested before it, while the dialog is still
        // working.
        dialog->on_cancle_clicked();
    });
    printer.panel()->onResinlevelbtn_clicked();
    QVERIFY(answerer.answered());
    QVERIFY(sensorPage);
    QVERIFY(centred);
    QVERIFY(printer.waitFrames(1));
    QCOMPARE(printer.settledFrames(), QStringList{"15/3b 01"});
}

// The printer's panel goes while the tank wizard runs inside the resin-level dialog: the run ends,
// wizard and all, instead of leaving the wizard open on a printer that is gone.
void TestCalibBridge::panelGoneEndsResinWizard()
{
    Host host;
    // On the heap, since the poll deletes it in the middle of the run; the QPointer then turns
    // null by itself.
    QPointer<TevkPrintProcessWid> panel = new TevkPrintProcessWid("SN-G", "TORVU", nullptr);
    TevkCalibrationDialogs dialogs(nullptr);
    QPointer<TevkCalPoolDialog> wizard;
    bool wizardOutlived = false;
    QObject guard; // stops the timers below when the test ends
    QTimer poll;
    poll.setInterval(10);
    // Works in two phases. Until the wizard is known it looks for the visible resin-level dialog
    // and starts the wizard from it; after that it waits for the wizard to appear and deletes the
    // panel under it.
    connect(&poll, &QTimer::timeout, &guard, [&] {
        if (wizard) {
            if (wizard->isVisible() && panel) {
                // Stopped before the delete, so no later tick runs while the nested loops are
                // unwinding.
                poll.stop();
                delete panel.data();
            }
            return;
        }
        // runResinLevel() blocks and hands out no pointer to its dialog, so it has to be found
        // among the top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* resin = qobject_cast<TevkResinLevelDialog*>(w);
            if (resin && resin->isVisible()) {
                // Setting this also switches the poll to its second phase, so the wizard is
                // started once.
                wizard = resin->tankWizard();
                // A run of its own, inside the dialog's, started after this slot so that the
                // poll goes on inside it.
                QTimer::singleShot(0, resin, &TevkResinLevelDialog::cal_pool);
                return;
            }
        }
    });
    poll.start();
    // Only reached when the wizard stayed open: closing it lets the runs return.
    QTimer::singleShot(15000, &guard, [&] {
        if (wizard && wizard->isVisible()) {
            wizardOutlived = true;
            wizard->close();
        }
    });
    QCOMPARE(dialogs.runResinLevel(panel, "SN-G", "TORVU"), int(QDialog::Rejected));
    // Shows that the run ended because the panel was deleted and not for some earlier reason.
    QVERIFY(!panel);
    QVERIFY(!wizardOutlived);
}

void TestCalibBridge::resetZFromPanel()
{
    Host host;
    CalibPrinter printer;
    QVERIFY(printer.ready());
    TevkCalibrationDialogs dialogs(nullptr);
    printer.panel()->onReceiveMessage(40, 5, 4); // firmware 5.4: the dialog, not the question
    TevkModalAnswerer answerer;
    answerer.act([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<TevkResetZAxizDlg*>(modal)) {
            // The buttons are found by object name, so renaming them in the dialog breaks this
            // test at run time. The two expected frames follow the order of the clicks.
            dialog->findChild<QPushButton*>("lock")->click();
            dialog->findChild<QPushButton*>("ok")->click();
        }
    });
    printer.panel()->releaseZ();
    QVERIFY(answerer.answered());
    QVERIFY(printer.waitFrames(2));
    QCOMPARE(printer.settledFrames(), (QStringList{"13/1f 01", "13/0d 03"}));
}

void TestCalibBridge::factoryInspection()
{
    Host host;
    CalibPrinter printer("SN-I");
    QVERIFY(printer.ready());
    TevkCalibrationDialogs dialogs(nullptr);
    // The rig's finder, as the application's would find the panel in its printer bar.
    CalibPrinter::installFinder();
    TevkModalAnswerer answerer;
    answerer.act([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<FactorySetting*>(modal)) {
            dialog->setZPositive();
            // Closes the inspection so that the blocking run can return its 0.
            dialog->cancle_clicked();
        }
    });
    QCOMPARE(dialogs.runFactoryInspection(printer.panel(), "SN-I"), 0);
    QVERIFY(answerer.answered());
    QVERIFY(printer.waitFrames(1));
    QCOMPARE(printer.settledFrames(), QStringList{"15/0f 01"});
}

void TestCalibBridge::installedWhileAlive()
{
    {
        TevkCalibrationDialogs dialogs(&noPanel);
        QCOMPARE(TevkPanelMaintenanceDialogs::installed(), &dialogs);
    }
    QCOMPARE(TevkPanelMaintenanceDialogs::installed(), nullptr);
    QCOMPARE(TevkCalibrationFrame::findPanel("SN"), nullptr);
}

TEVK_TEST_MAIN(TestCalibBridge)
#include "tst_net_calib_dialogs_bridge.moc"
