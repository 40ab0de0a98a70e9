// The program's window as the start-up builds it, from a file handed over by a second start to
// closing with unsaved work: the prompt, Yes, the project on disk, the window gone.
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkTitleWidget.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

using namespace WorkspaceTesting;

class TestMainWindowFlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void uploadFollowsPrinterModel_data();
    void uploadFollowsPrinterModel();
    void openedFileSavedOnClose();
    void refusedPrintRequest_data();
    void refusedPrintRequest();
};

void TestMainWindowFlow::initTestCase()
{
    TevkMainWindow::setBackgroundServicesEnabled(false);
    TevkCloudAddress::setBase("http://127.0.0.1:9");
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
}

void TestMainWindowFlow::uploadFollowsPrinterModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("upload");
    QTest::newRow("TORVU PRO") << "TORVU PRO" << false;
    QTest::newRow("TORVU OL") << "TORVU OL" << true;
    QTest::newRow("TORVU 2") << "TORVU 2" << true;
    QTest::newRow("kDUNL 23") << "kDUNL 23" << false;
}

void TestMainWindowFlow::uploadFollowsPrinterModel()
{
    QFETCH(QString, model);
    QFETCH(bool, upload);
    TevkMainWindow w;
    tevkShowMainWindow(w);
    QComboBox* combo = w.titleWidget()->printerModelCombo();
    combo->setCurrentIndex(combo->findText(model));
    auto* button = w.displayWidget()->workspace()->findChild<QAbstractButton*>("ToolUpload");
    QVERIFY(button);
    QCOMPARE(button->isEnabled(), upload);
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), model);
}

void TestMainWindowFlow::openedFileSavedOnClose()
{
    QTemporaryDir dir;
    const QString model = dir.filePath("cube.stl");
    writeBoxStl(model, QVector3D(10, 10, 10));
    const QString project = dir.filePath("plate.tevk");

    TevkMainWindow w;
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setExecuteFlag(1);
    TevkLayout* page = w.displayWidget()->workspace();
    QVERIFY(page->isVisible());
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    QSignalSpy shown(&w, &TevkMainWindow::needToShow);

    // As a second start hands it over.
    w.handleMessage(model);
    QCOMPARE(shown.size(), 1);
    QVERIFY(placed.wait(20000));
    QCOMPARE(page->getModelInstanceManager()->getAllInstances().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(), 20000);
    QVERIFY(TevkSceneInfoManager::getInstance()->needSave());

    CROSS_OS_SetSaveFileDialogAnswer([project] { return project; });
    BoxLog boxes;
    boxes.answer(TevkMessageBox::Yes);
    w.close();
    QVERIFY(w.isVisible()); // until the project is on disk
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
    CROSS_OS_SetSaveFileDialogAnswer(nullptr);
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY(
        boxes.shown().first().contains("The project has been changed. Do you want to save changes before closing? "));
    QVERIFY(QFileInfo(project).size() > 0);
    QVERIFY(!TevkSceneInfoManager::getInstance()->needSave());
    QCOMPARE(QSettings().value("USERLAYOUT/MainWindow/width").toInt(), w.width());
}

// A print request whose resin is unknown is refused with a message. Only the request a process
// was started with ends it (after the close prompt); a running instance that got the request
// from a later start keeps the user's session, whatever became of the process's own request.
void TestMainWindowFlow::refusedPrintRequest_data()
{
    QTest::addColumn<int>("executeFlag"); // how this process was started
    QTest::addColumn<bool>("printedBefore");
    QTest::addColumn<bool>("handedOver"); // the refused request came from a later start
    QTest::addColumn<bool>("closes");
    QTest::newRow("started to print, four arguments") << 3 << false << false << true;
    QTest::newRow("started to print, five arguments") << 4 << false << false << true;
    QTest::newRow("started to print, a later request") << 3 << true << true << false;
    // The own request never reached the check (its files could not be read, say): the first
    // request that does is still not the process's.
    QTest::newRow("started to print, own request lost, a later request") << 3 << false << true << false;
    QTest::newRow("started without arguments") << 1 << false << false << false;
    QTest::newRow("started with a file") << 2 << false << false << false;
}

void TestMainWindowFlow::refusedPrintRequest()
{
    QFETCH(int, executeFlag);
    QFETCH(bool, printedBefore);
    QFETCH(bool, handedOver);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    const QString model = dir.filePath("cube.stl");
    writeBoxStl(model, QVector3D(10, 10, 10));

    TevkMainWindow w;
    tevkShowMainWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.setExecuteFlag(executeFlag);
    TevkLayout* page = w.displayWidget()->workspace();
    QSignalSpy named(page, &TevkLayout::sliceFileNameChanged);
    // The refusal is closed; a question (the changed plate before a print, the close prompt) is
    // answered No: print on, leave without saving.
    QStringList boxes;
    TevkMessageBox::setAnswerHook([&boxes](TevkMessageBox& box) {
        const auto* title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
        const auto* text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"));
        boxes << title->text() + "|" + text->text();
        return text->text().contains("Do you want to save") ? int(TevkMessageBox::No) : int(TevkMessageBox::Closed);
    });
    if (printedBefore) {
        TevkSliceConfigureModel* config = TevkSliceSettingManager::getInstance()->getSliceConfigModel();
        const auto resin = config->getResinNamePairList().first();
        const QString thickness = config->getResinSetting(resin.second).thicknessSetting.first().thickness;
        page->loadingFiles({model}, true, resin.first, thickness);
        QTRY_VERIFY_WITH_TIMEOUT(named.count() == 1 && !page->isBusy(), 60000);
        QVERIFY(w.isVisible());
    }
    boxes.clear();
    if (handedOver) {
        // As a later start hands it over: the printer it names is attached and idle.
        const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
        w.displayWidget()->deviceBar()->addDevice("SN1", type);
        w.handleFields({model, type, "No Such Resin", "0.05"});
    } else {
        page->loadingFiles({model}, true, "No Such Resin", "0.05");
    }
    const QString refusal = "Error|Unknown Resin Type: No Such Resin .";
    QTRY_VERIFY_WITH_TIMEOUT(boxes.contains(refusal), 20000);
    if (closes) {
        QTRY_VERIFY(!w.isVisible());
    } else {
        QTest::qWait(300);
        QVERIFY(w.isVisible());
        QCOMPARE(boxes.filter("Error|"), QStringList{refusal});
    }
    QCOMPARE(named.count(), printedBefore ? 1 : 0);
    TevkMessageBox::setAnswerHook(nullptr);
}

TEVK_TEST_MAIN(TestMainWindowFlow)
#include "tst_gl_main_window_flow.moc"
