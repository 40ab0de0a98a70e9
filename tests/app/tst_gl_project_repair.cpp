// A project whose model needs repair, opened over a plate through the program's own window: the
// project takes the plate's place only once its models are placed. Ctrl+Q during the repair gives
// the opening up and leaves the plate, its selection, its undo history, its name, its printer,
// its layer ranges and its unsaved mark as they were, and the status bar names the file that was
// not opened; so does a model file's. Closing the question about the repair (its title bar's
// button, Escape, Ctrl+Q) gives the opening up as well, and the status bar names the file too. A
// repair run to its end, or the repair declined with Ignore, puts the whole project in the plate's
// place.
#include "TevkCloudAddress.h"
#include "TevkColorSlider.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelRepair.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkTestEnv.h"
#include "TevkUndoStack.h"
#include "helper_plate.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace PlateTesting;
using namespace WorkspaceTesting;

namespace {

// The ranges of the layer bar, bottom to top, to a ten-thousandth of the height: a project keeps
// them as text.
using Ranges = QStringList;

Ranges rangesOf(TevkLayout* page)
{
    Ranges ranges;
    for (const SliceSegment& segment : page->colorSlider()->getSegmentList())
        ranges << QStringLiteral("%1-%2").arg(segment.downRatio, 0, 'f', 4).arg(segment.upRatio, 0, 'f', 4);
    return ranges;
}

// Answers the question about the repair as the user would with the title bar's button or a key,
// once it is open: true once done, false until then. A box that stays open is answered Repair after
// a while, so that a key the box ignores shows as a fault instead of a hang.
bool closeQuestion(const QString& how, QElapsedTimer& since)
{
    if (since.isValid())
        return since.elapsed() > 2000;
    auto* box = qobject_cast<TevkMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return false;
    since.start();
    QWidget* focus = box->focusWidget() ? box->focusWidget() : box;
    if (how == "close button")
        box->findChild<QPushButton*>(QStringLiteral("m_pMessageboxBtnClose"))->click();
    else if (how == "Escape")
        QTest::keyClick(focus, Qt::Key_Escape);
    else if (how == "Ctrl+Q")
        QTest::keyClick(focus, Qt::Key_Q, Qt::ControlModifier);
    return false;
}

} // namespace

class TestProjectRepair : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The plate's printer, and another one the project was made for.
    const QString m_plateType = TevkPrinterType::TORVU;
    const QString m_projectType = TevkPrinterType::TORVU_2;
    Ranges m_projectRanges;

    static TevkLayout* page(TevkMainWindow& w) { return w.displayWidget()->workspace(); }
    static QPushButton* button(TevkMainWindow& w, const char* name)
    {
        return page(w)->findChild<QPushButton*>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TevkMainWindow::setBackgroundServicesEnabled(false);
        TevkCloudAddress::setBase("http://127.0.0.1:9");
        writeBoxStl(path("box.stl"), QVector3D(20, 20, 6));
        writeBoxStl(path("cube.stl"), QVector3D(8, 8, 8));
        writeBoxStl(path("open_box.stl"), QVector3D(12, 12, 12), true);

        // The project: the open box as it was loaded (the repair declined), a layer range added, made
        // for another printer than the plate's.
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_projectType);
        {
            Window w;
            BoxLog boxes;
            boxes.answer(TevkMessageBox::Cancel); // "Ignore" the repair
            QVERIFY(w.open({path("open_box.stl")}));
            QVERIFY2(boxes.shown().join('\n').contains("is defective"), qPrintable(boxes.shown().join('\n')));
            const int ranges = rangesOf(w.layout()).size();
            w.layout()->colorSlider()->addSegment(0.5);
            m_projectRanges = rangesOf(w.layout());
            QCOMPARE(m_projectRanges.size(), ranges + 1);
            CROSS_OS_SetSaveFileDialogAnswer([this] { return path("open.tevk"); });
            w.layout()->sceneSave();
            QVERIFY(w.waitIdle());
            CROSS_OS_SetSaveFileDialogAnswer(nullptr);
            QVERIFY(QFileInfo(path("open.tevk")).size() > 0);
        }
        TevkPrinterTypeMgr::getInstance()->updatePrinterType(m_plateType);
    }

    void projectWithARepair_data()
    {
        QTest::addColumn<QString>("file");   // opened over the plate
        QTest::addColumn<QString>("answer"); // to "repair with built-in auto-repair?"
        QTest::addColumn<bool>("ctrlQ");     // pressed while the repair runs
        QTest::addColumn<bool>("replaced");  // the project took the plate's place
        QTest::newRow("repair given up with Ctrl+Q") << "open.tevk"
                                                     << "Repair" << true << false;
        QTest::newRow("repaired to the end") << "open.tevk"
                                             << "Repair" << false << true;
        QTest::newRow("repair declined") << "open.tevk"
                                         << "Ignore" << false << true;
        QTest::newRow("question closed with its close button") << "open.tevk"
                                                               << "close button" << false << false;
        QTest::newRow("question closed with Escape") << "open.tevk"
                                                     << "Escape" << false << false;
        QTest::newRow("question closed with Ctrl+Q") << "open.tevk"
                                                     << "Ctrl+Q" << false << false;
        QTest::newRow("model file, repair given up with Ctrl+Q") << "open_box.stl"
                                                                 << "Repair" << true << false;
        QTest::newRow("model file, question closed with its close button") << "open_box.stl"
                                                                           << "close button" << false << false;
        QTest::newRow("model file, question closed with Escape") << "open_box.stl"
                                                                 << "Escape" << false << false;
        QTest::newRow("model file, question closed with Ctrl+Q") << "open_box.stl"
                                                                 << "Ctrl+Q" << false << false;
    }

    void projectWithARepair()
    {
        QFETCH(QString, file);
        QFETCH(QString, answer);
        QFETCH(bool, ctrlQ);
        QFETCH(bool, replaced);
        const QString opened = path(file);
        const bool isProject = file.endsWith(".tevk");

        TevkMainWindow w;
        preparePlate(w, path("box.stl"), path("cube.stl"));
        if (QTest::currentTestFailed())
            return;
        TevkLayout* p = page(w);
        TevkModelInstanceManager* models = p->getModelInstanceManager();
        // The plate's printer chosen in the title bar, as the user chooses it.
        auto* printers = w.findChild<QComboBox*>(QStringLiteral("printerModel"));
        QVERIFY(printers);
        printers->setCurrentIndex(printers->findText(m_plateType));
        QCOMPARE(printers->currentText(), m_plateType);
        QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), m_plateType);
        const Plate before = Plate::of(p);
        const Ranges rangesBefore = rangesOf(p);
        QVERIFY(rangesBefore != m_projectRanges);
        QVERIFY(TevkSceneInfoManager::getInstance()->isDirty());
        QVERIFY(before.stepIndex > 0);

        auto* repair = worker<TevkModelRepair>(p);
        QVERIFY(repair);
        QSignalSpy placed(p, &TevkLayout::filesPlaced);
        QSignalSpy gaveUp(repair, &TevkModelRepair::cancelRepairTask);
        // Holds the repair at its first report until the user has pressed Ctrl+Q.
        TaskHold hold(ctrlQ ? QStringLiteral("Repairing") : QStringLiteral("<none>"));
        LaterBoxes boxes;
        boxes.on("save current project?", TevkMessageBox::Cancel); // No: the plate is not saved
        QElapsedTimer closedAt;
        if (answer == "Repair" || answer == "Ignore")
            boxes.on("is defective", answer == "Repair" ? TevkMessageBox::Yes : TevkMessageBox::Cancel);
        else
            boxes.on("is defective", TevkMessageBox::Yes, [&] { return closeQuestion(answer, closedAt); });
        TevkLayout::setOpenFileDialogAnswer([&] { return QStringList{opened}; });
        button(w, "ToolOpen")->click();
        TevkLayout::setOpenFileDialogAnswer(nullptr);
        Plate whileRepairing = before;
        if (ctrlQ) {
            QVERIFY2(QTest::qWaitFor([&] { return hold.held(); }, 30000), qPrintable(boxes.shown.join('\n')));
            whileRepairing = Plate::of(p);
            QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
            hold.release();
        }
        // A question closed ends the opening without a signal of its own.
        const bool closing = answer != "Repair" && answer != "Ignore";
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return (closing ? boxes.shown.filter("is defective").size() == 1
                                         : placed.count() + gaveUp.count() > 0) &&
                                !p->isBusy() && boxes.open.isEmpty();
                     },
                     60000),
                 qPrintable(boxes.shown.join('\n')));
        // The questions and nothing else (a model file asks no question about the plate): a
        // repair run to its end closed the box.
        QCOMPARE(boxes.shown.size(), isProject ? 2 : 1);
        QCOMPARE(boxes.shown.filter("is defective").size(), 1);
        QCOMPARE(gaveUp.count(), ctrlQ ? 1 : 0);
        QCOMPARE(placed.count(), replaced ? 1 : 0);
        // What was given up is named: a repair that was stopped, a question the user closed.
        const QString said = p->progressBar()->message();
        if (ctrlQ)
            QCOMPARE(said, QString("Not opened %1: its repair was stopped.").arg(opened));
        else if (closing)
            QCOMPARE(said, QString("Not opened %1.").arg(opened));
        else
            QVERIFY2(!said.contains("Not opened"), qPrintable(said));

        if (!replaced) {
            // Untouched while the repair ran, and after it was given up.
            QCOMPARE(whileRepairing, before);
            QCOMPARE(Plate::of(p), before);
            QCOMPARE(modelFiles(models), QStringList({"box.stl", "cube.stl"}));
            QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), m_plateType);
            QCOMPARE(rangesOf(p), rangesBefore);
            // Still unsaved: closing the window would still offer to save it.
            QVERIFY(TevkSceneInfoManager::getInstance()->needSave());
            // The undo history goes on where it was, both ways.
            QVERIFY(button(w, "MenuUndo")->isEnabled());
            QVERIFY(button(w, "MenuRedo")->isEnabled());
            button(w, "MenuUndo")->click();
            QCOMPARE(p->undoStack()->index(), before.stepIndex - 1);
            button(w, "MenuRedo")->click();
            QCOMPARE(p->undoStack()->index(), before.stepIndex);
            QCOMPARE(models->getAllInstances().size(), 2);
            return;
        }
        QCOMPARE(models->getAllInstances().size(), 1);
        QCOMPARE(modelFiles(models), QStringList({"open_box.stl"}));
        QCOMPARE(models->getSceneName(), opened);
        // The old plate's history went with it: the project's arrival is the only step.
        QCOMPARE(p->undoStack()->count(), 1);
        QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), m_projectType);
        QCOMPARE(rangesOf(p), m_projectRanges);
        QVERIFY(!TevkSceneInfoManager::getInstance()->isDirty());
    }
};

TEVK_TEST_MAIN(TestProjectRepair)
#include "tst_gl_project_repair.moc"
