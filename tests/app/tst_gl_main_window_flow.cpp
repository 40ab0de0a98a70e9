// The program's window as the start-up builds it, from a file handed over by a second start to
// closing with unsaved work: the prompt, Yes, the project on disk, the window gone.
#include "TevkCloudAddress.h"
#include "TevkLayout.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMainImpl.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneInfoManager.h"
#include "TevkTestEnv.h"
#include "TevkTitleWidget.h"
#include "helper_workspace.h"

#include <QApplication>
#include <QComboBox>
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

TEVK_TEST_MAIN(TestMainWindowFlow)
#include "tst_gl_main_window_flow.moc"
