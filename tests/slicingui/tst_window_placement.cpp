// Where the windows of the slicing pages open when the main window is not maximised and stands in
// a corner of the screen or reaches past its bottom edge: the Slice Viewer, the resin editor, the
// JVX help and the slice preferences, each over that window and whole on the screen. Needs a
// screen larger than the viewer (run under Xvfb, not offscreen).
#include "JvxDialog.h"
#include "TevkProgressBar.h"
#include "TevkSelfDefineResin.h"
#include "TevkSliceModelHost.h"
#include "TevkSliceModelWidget.h"
#include "TevkSlicePreferenceDialog.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceView.h"
#include "TevkTestEnv.h"
#include "TevkTestPlacement.h"
#include "TevkThicknessConfigWidget.h"
#include "helper_slice_jobs.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

using TevkTestPlacement::Catcher;

namespace {

class Host : public TevkSliceModelHost
{
public:
    explicit Host(QWidget* page) : m_page(page) {}
    bool isOnePrintMode() const override { return false; }
    TevkProgressBar* progressBar() const override { return const_cast<TevkProgressBar*>(&m_bar); }
    QWidget* sliceMessageParent() override { return m_page; }
    TevkSupportManager* sliceSupportManager() const override { return nullptr; }

private:
    QWidget* m_page;
    TevkProgressBar m_bar;
};

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void overTheWindowWholeOnScreen_data();
    void overTheWindowWholeOnScreen();

private:
    QTemporaryDir m_dir;
    QString m_job;
};

void TestWindowPlacement::initTestCase()
{
    using namespace SliceJobs;
    m_job = m_dir.path() + QStringLiteral("/part.kcode");
    QVERIFY(writePackage(m_job, {{QStringLiteral("1.png"), png(greyPicture(16, 10, 10))},
                                 {QStringLiteral("2.png"), png(greyPicture(16, 10, 20))}}));
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    if (a.width() < 1100 || a.height() < 800)
        QSKIP("The screen is smaller than the Slice Viewer and its window: run under Xvfb");
}

void TestWindowPlacement::overTheWindowWholeOnScreen_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QRect>("window");
    // Smaller than the viewer, so that the viewer centred over it reaches past the screen's edge
    // when the window stands by one.
    for (const TevkTestPlacement::Spot& spot : TevkTestPlacement::spots(QSize(980, 640)))
        for (const char* opened : {"Slice Viewer", "resin editor", "JVX help", "slice preferences"})
            QTest::newRow(qPrintable(QStringLiteral("%1, window %2").arg(opened, spot.name)))
                << QString(opened) << spot.window;
}

void TestWindowPlacement::overTheWindowWholeOnScreen()
{
    QFETCH(QString, opened);
    QFETCH(QRect, window);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();

    // The main window with the slicing pages on its workspace page.
    QWidget main;
    main.setGeometry(window);
    auto* page = new QWidget(&main);
    page->setGeometry(0, 60, window.width(), window.height() - 60);
    Host host(page);
    auto* slicePanel = new TevkSliceModelWidget(page, &host);
    slicePanel->updateType(QStringLiteral("TORVU C"));
    auto* settings =
        new TevkThicknessConfigWidget(page, TevkSliceSettingManager::getInstance()->getSliceConfigModel(), true);
    settings->move(300, 0);
    auto* preferences = new TevkSlicePreferenceDialog(page);
    preferences->setCustomPreferenceModel(TevkSliceSettingManager::getInstance()->getSlicePreferenceModel());
    preferences->setDefaultPreferenceModel(TevkSliceSettingManager::getInstance()->getSliceConfigModel());
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.frameGeometry(), window);

    Catcher catcher([&](QWidget* w) {
        return (opened == "Slice Viewer" && qobject_cast<TevkSliceView*>(w)) ||
               (opened == "resin editor" && qobject_cast<TevkSelfDefineResin*>(w)) ||
               (opened == "JVX help" && qobject_cast<JvxDialog*>(w)) ||
               (opened == "slice preferences" && w == preferences);
    });
    if (opened == "Slice Viewer") {
        TevkSliceWoker::SliceTaskInfo info;
        info.fileName = m_job;
        info.printTime = 60;
        info.volume = 1.0f;
        info.layerCount = 2;
        info.layers = SliceJobs::pictureLayers(2);
        slicePanel->onSliceWorkFinished(info);
        slicePanel->onshowSliceBtnClicked();
    } else if (opened == "resin editor") {
        settings->onTypeBtnClicked();
    } else if (opened == "JVX help") {
        settings->onJvxInfoBtnClicked();
    } else {
        preferences->exec();
    }
    QVERIFY(catcher.caught());
    const QString wrong = TevkTestPlacement::misplacement(catcher.frame(), main.frameGeometry(), available);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

TEVK_TEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
