// Where the windows of the printer panel open when the main window is not maximised and stands in
// a corner of the screen or reaches past its bottom edge: each over that window and whole on the
// screen. Needs a screen larger than the Print Log (run under Xvfb, not offscreen).
#include "TevkAdvanceSettingModel.h"
#include "TevkAlertClearDialog.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogManager.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkTestPlacement.h"
#include "helper_panel.h"
#include "tevkInputTime.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using TevkTestPlacement::Catcher;

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void overTheWindowWholeOnScreen_data();
    void overTheWindowWholeOnScreen();

private:
    TevkFakeHttpService m_fake;
};

void TestWindowPlacement::initTestCase()
{
    // The Print Log asks the cloud for its first page as it opens.
    QVERIFY(m_fake.start());
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.setAnswer("POST", "/log/list",
                     {200, R"({"code":1,"data":{"total":0,"list":[]}})", "application/json", false});
    TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel()->setPrintLogOn(true);
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    if (a.width() < 1100 || a.height() < 700)
        QSKIP("The screen is smaller than the Print Log and its window: run under Xvfb");
}

void TestWindowPlacement::cleanup()
{
    TevkMessageBox::setAnswerHook(nullptr);
}

void TestWindowPlacement::overTheWindowWholeOnScreen_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QRect>("window");
    // Smaller than the Print Log, so that the log centred over it reaches past the screen's edge
    // when the window stands by one.
    for (const TevkTestPlacement::Spot& spot : TevkTestPlacement::spots(QSize(900, 560)))
        for (const char* opened : {"Print Log", "tank question", "duration", "panel's box"})
            QTest::newRow(qPrintable(QStringLiteral("%1, window %2").arg(opened, spot.name)))
                << QString(opened) << spot.window;
}

void TestWindowPlacement::overTheWindowWholeOnScreen()
{
    QFETCH(QString, opened);
    QFETCH(QRect, window);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    // The main window, its workspace page below the tool bar and the panel at the page's right.
    QWidget main;
    main.setGeometry(window);
    auto* page = new QWidget(&main);
    page->setGeometry(0, 60, window.width(), window.height() - 60);
    RecordingHost host;
    host.page = page;
    host.visible = true;
    auto* panel = new TevkPrintProcessWid("SN1", "TORVU", page);
    panel->move(page->width() - 10 - panel->width(), 20);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.frameGeometry(), window);

    QRect shown;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        if (opened == "panel's box")
            shown = box.frameGeometry();
        return int(TevkMessageBox::Yes);
    });
    Catcher catcher([&](QWidget* w) {
        return (opened == "Print Log" && qobject_cast<TevkLogManager*>(w)) ||
               (opened == "tank question" && qobject_cast<TevkAlertClearDialog*>(w)) ||
               (opened == "duration" && qobject_cast<tevkInputTime*>(w));
    });
    if (opened == "Print Log") {
        panel->onPrintLog_clicked();
    } else if (opened == "tank question") {
        QTemporaryDir dir;
        panel->setSliceFilePath(dir.filePath("job.kstl"));
        panel->onStartBtnClicked();
    } else if (opened == "duration") {
        panel->onReceiveMessage(40, 4, 3); // a firmware that asks for a duration
        auto* clean = panel->findChild<QPushButton*>("cleanbtn");
        clean->setEnabled(true);
        clean->click();
    } else {
        panel->setFineTuneZRLT(1);
    }
    if (opened != "panel's box") {
        QTRY_VERIFY(catcher.caught());
        shown = catcher.frame();
    }
    QVERIFY(shown.isValid());
    const QString wrong = TevkTestPlacement::misplacement(shown, main.frameGeometry(), available);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

TEVK_TEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
