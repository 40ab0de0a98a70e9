// Where the windows of the Library open when the main window is not maximised and stands in a
// corner of the screen or reaches past its bottom edge: the History's questions, the Slice Viewer
// of a job and the conversion settings of an SLC file, each over that window and whole on the
// screen. Needs a screen larger than the viewer (run under Xvfb, not offscreen).
#include "LibraryUI.h"
#include "StoreWindowHost.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLocalJobsPage.h"
#include "TevkMessageBox.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceView.h"
#include "TevkTestEnv.h"
#include "TevkTestPlacement.h"
#include "TevkUtils.h"
#include "convertButtonWidget.h"
#include "convertFileParamWidget.h"
#include "helper_library.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTableWidget>
#include <QTreeWidget>

using TevkTestPlacement::Catcher;

namespace {

// The application's main window as the Library's boxes find it.
class Host : public StoreWindowHost
{
public:
    explicit Host(QWidget* window) : m_window(window) { install(this); }
    ~Host() override { install(nullptr); }
    QSize mainWindowSize() const override { return m_window->size(); }
    QWidget* mainWindow() const override { return m_window; }
    void registerSizeDelegate(SizeDelegate*) override {}
    void unRegisterSizeDelegate(SizeDelegate*) override {}

private:
    QWidget* m_window;
};

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void overTheWindowWholeOnScreen_data();
    void overTheWindowWholeOnScreen();

private:
    TevkFakeHttpService m_service;
};

void TestWindowPlacement::initTestCase()
{
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    TevkUtils::setPrinterTypeName("TORVU PRO");
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PRO");
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    if (a.width() < 1100 || a.height() < 800)
        QSKIP("The screen is smaller than the Slice Viewer and its window: run under Xvfb");
}

void TestWindowPlacement::cleanup()
{
    TevkMessageBox::setAnswerHook(nullptr);
    const QString history = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    for (const QString& name : QDir(history).entryList(QDir::Files))
        QFile::remove(history + "/" + name);
}

void TestWindowPlacement::overTheWindowWholeOnScreen_data()
{
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QRect>("window");
    // Smaller than the viewer, so that the viewer centred over it reaches past the screen's edge
    // when the window stands by one.
    for (const TevkTestPlacement::Spot& spot : TevkTestPlacement::spots(QSize(980, 640)))
        for (const char* opened : {"delete question", "clear question", "Slice Viewer", "conversion settings"})
            QTest::newRow(qPrintable(QStringLiteral("%1, window %2").arg(opened, spot.name)))
                << QString(opened) << spot.window;
}

void TestWindowPlacement::overTheWindowWholeOnScreen()
{
    QFETCH(QString, opened);
    QFETCH(QRect, window);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(placeFile(QString(TEVK_FIXTURES_DIR) + "/jobs/series1.kstl",
                      CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR"), "part.kstl"));

    QWidget main;
    main.setGeometry(window);
    Host host(&main);
    auto* library = new LibraryUI(&main);
    library->setGeometry(0, 60, window.width(), window.height() - 60);
    auto* convert = new convertButtonWidget(&main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.frameGeometry(), window);
    emit library->tree()->itemClicked(library->treeItem(LibraryUI::kHistory), 0);
    QTRY_COMPARE(library->localTable()->rowCount() > 0 && library->localTable()->item(0, 1) != nullptr, true);
    library->localTable()->setCurrentCell(0, 1);

    QRect shown;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        shown = box.frameGeometry();
        return int(TevkMessageBox::Cancel);
    });
    Catcher catcher([&](QWidget* w) {
        return (opened == "Slice Viewer" && qobject_cast<TevkSliceView*>(w)) ||
               (opened == "conversion settings" && qobject_cast<convertFileParamWidget*>(w));
    });
    if (opened == "delete question")
        library->jobsPage()->onDeleteFile();
    else if (opened == "clear question")
        library->jobsPage()->onDeleteAllFile();
    else if (opened == "Slice Viewer")
        library->jobsPage()->onPreviewSlice();
    else
        convert->startConvertBtn_pushdown();
    if (opened.endsWith("question")) {
        QVERIFY2(shown.isValid(), "no question");
    } else {
        QTRY_VERIFY(catcher.caught());
        shown = catcher.frame();
    }
    const QString wrong = TevkTestPlacement::misplacement(shown, main.frameGeometry(), available);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // Nothing was deleted: every question was cancelled.
    QVERIFY(QFile::exists(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR") + "/part.kstl"));
}

TEVK_TEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
