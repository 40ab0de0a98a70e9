// The busy overlay: where it goes, how big it is, its text line, and that one hide or an Escape
// ends it for every wait.
#include "StoreWindowHost.h"
#include "TevkTestEnv.h"
#include "WaitWidget.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>

namespace {
// Gives the overlay a main window size the tests can change at will. It ignores size delegates, so
// nobody is told when the size changes.
class FixedHost : public StoreWindowHost
{
public:
    QSize size{1200, 830};
    QSize mainWindowSize() const override { return size; }
    QWidget* mainWindow() const override { return nullptr; }
    void registerSizeDelegate(SizeDelegate*) override {}
    void unRegisterSizeDelegate(SizeDelegate*) override {}
};
} // namespace

// All tests share the one WaitWidget of the process, so cleanup hides it and puts the host's size
// back for the next test.
class TestStoreOverlay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void coversTheMainWindowFromTheWidgetsOffset_data();
    void coversTheMainWindowFromTheWidgetsOffset();
    void laterResizeLeavesAShownOverlay();
    void textLine();
    void firstHideEndsEveryWait();
    void escapeClosesItAndShowingAgainKeepsThePlace();
    void animationRunsWhileHidden();

private:
    FixedHost m_host;
    QWidget m_window;
};

void TestStoreOverlay::initTestCase()
{
    // The host is installed by address before the overlay is first fetched, and cleanupTestCase
    // takes it out again while m_host still exists.
    StoreWindowHost::install(&m_host);
    m_window.setGeometry(100, 80, 1200, 830);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    QVERIFY(!WaitWidget::getInstance()->isVisible()); // hidden once made
}

void TestStoreOverlay::cleanupTestCase()
{
    StoreWindowHost::install(nullptr);
}

void TestStoreOverlay::cleanup()
{
    WaitWidget::getInstance()->hide();
    m_host.size = QSize(1200, 830);
}

void TestStoreOverlay::coversTheMainWindowFromTheWidgetsOffset_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::newRow("at the parent's origin") << QPoint(0, 0);
    QTest::newRow("moved inside its parent") << QPoint(30, 45);
}

// The window stands at (100, 80). A page at (30, 45) in it has its corner at (130, 125) on screen,
// and the overlay is expected at (160, 170), with the offset counted twice.
void TestStoreOverlay::coversTheMainWindowFromTheWidgetsOffset()
{
    QFETCH(QPoint, offset);
    QWidget page(&m_window);
    page.setGeometry(QRect(offset, QSize(400, 300)));
    page.show();
    WaitWidget* wait = WaitWidget::getInstance();
    wait->showbysize(&page, QString());
    QVERIFY(wait->isVisible());
    // The widget's own corner on screen, moved once more by its offset inside the parent.
    QCOMPARE(wait->geometry().topLeft(), page.mapToGlobal(QPoint(0, 0)) + offset);
    QCOMPARE(wait->size(), QSize(1200, 830)); // the main window's size, not the widget's
}

// The host's size is read when showbysize() is called and not followed afterwards. The overlay
// keeps 1200 x 830 after the change and takes 1600 x 1000 at the next call.
void TestStoreOverlay::laterResizeLeavesAShownOverlay()
{
    WaitWidget* wait = WaitWidget::getInstance();
    wait->showbysize(&m_window, QString());
    m_host.size = QSize(1600, 1000);
    QCOMPARE(wait->size(), QSize(1200, 830));
    wait->showbysize(&m_window, QString());
    QCOMPARE(wait->size(), QSize(1600, 1000));
}

void TestStoreOverlay::textLine()
{
    WaitWidget* wait = WaitWidget::getInstance();
    auto* tips = wait->findChild<QLabel*>("m_pLabelTips");
    QVERIFY(tips);
    wait->showbysize(&m_window, "Loading");
    QVERIFY(tips->isVisible());
    QCOMPARE(tips->text(), QString("Loading"));
    // An empty text must hide the line and also clear it, or "Loading" would remain in the label
    // from the call before.
    wait->showbysize(&m_window, QString());
    QVERIFY(!tips->isVisible());
    QVERIFY(tips->text().isEmpty());
}

void TestStoreOverlay::firstHideEndsEveryWait()
{
    WaitWidget* wait = WaitWidget::getInstance();
    wait->showbysize(&m_window, QString());
    wait->showbysize(&m_window, QString()); // a second wait shares the one overlay
    // Waits are not counted: two calls to show need only one to hide.
    wait->setVisible(false);
    QVERIFY(!wait->isVisible());
}

void TestStoreOverlay::escapeClosesItAndShowingAgainKeepsThePlace()
{
    WaitWidget* wait = WaitWidget::getInstance();
    QWidget page(&m_window);
    page.setGeometry(20, 10, 100, 100);
    page.show();
    wait->showbysize(&page, "Busy");
    const QRect placed = wait->geometry();
    QTest::keyClick(wait, Qt::Key_Escape);
    // Polls for a while, as the hiding need not be finished when the key event returns.
    QTRY_VERIFY(!wait->isVisible());
    // Plain setVisible() does not work out the place again, so position, size and text must be
    // those of the last showbysize().
    wait->setVisible(true);
    QCOMPARE(wait->geometry(), placed);
    QCOMPARE(wait->findChild<QLabel*>("m_pLabelTips")->text(), QString("Busy"));
}

void TestStoreOverlay::animationRunsWhileHidden()
{
    auto* label = WaitWidget::getInstance()->findChild<QLabel*>("label");
    QVERIFY(label && label->movie());
    // A movie is valid only if its picture could be found and read, so this also covers the
    // resource. The animation has to be running although the overlay is hidden.
    QVERIFY(label->movie()->isValid());
    QCOMPARE(label->movie()->state(), QMovie::Running);
    QVERIFY(!WaitWidget::getInstance()->isVisible());
}

TEVK_TEST_MAIN(TestStoreOverlay)
#include "tst_store_overlay.moc"
