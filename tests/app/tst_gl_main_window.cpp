// The main window as the start-up builds it: geometry kept between starts, the double click on
// the header, the edge resizing, the pages, the close prompt, the files and prints handed over by
// a second start, and the update offer.
#include "helper_mainwin.h"

#include "LibraryUI.h"
#include "StoreWidget.h"
#include "TevkCloudAddress.h"
#include "TevkDeviceInformationBar.h"
#include "TevkLayout.h"
#include "TevkLoginWin.h"
#include "TevkMainDisplayWidget.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkOverrideCursor.h"
#include "TevkPanelHost.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneInfoManager.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkTextButton.h"
#include "TevkTitleWidget.h"
#include "TevkWorldView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Builds the window most cases here use; the caller owns it. The minimum of 1200 x 830 lies below
// the sizes the cases set afterwards (1250 x 900, 1300 x 900), so those are taken as given, while
// edgeDragMovesSides() drags against it on purpose. A case about the window's own minimum must not
// use this function, since the values set here would take its place.
std::unique_ptr<RecordingMainWindow> makeWindow()
{
    auto window = std::make_unique<RecordingMainWindow>();
    window->setMinimumSize(1200, 830);
    return window;
}

// Removes the whole group, so the four MainWindow values below it go too. A window that reads its
// geometry afterwards finds nothing stored, as at a first start.
void clearGeometry()
{
    QSettings().remove("USERLAYOUT");
}

// Writes the same facetless text whatever the suffix, so the cases that use it turn on a file's
// name and presence, not on its content. The file is closed when f goes out of scope, before the
// caller gets the full path, and it lasts only as long as dir does.
QString touch(const QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write("solid x\nendsolid x\n");
    return f.fileName();
}

// Keeps the sizes in the order they were reported, so a case can check both how often the window
// reports and what. The window is given a plain pointer: unregister the recorder before it goes
// out of scope.
struct SizeRecorder : TevkMainWindow::MainWindowSizeChangeDelegate
{
    QList<QSize> sizes;
    void sizeChanged(QSize size) override { sizes << size; }
};

// Takes the position in screen coordinates and works out the local one at the moment of sending,
// so a drag stays right after an earlier step has moved or resized the window. button is the one
// that caused the event, NoButton for a move; buttons is what is held afterwards, so a release
// passes NoButton there. sendEvent() returns only after the widget has handled the event.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A plate with one model that was never saved.
struct ChangedPlate
{
    // Put in front of the process-wide scene manager from construction to destruction. Create it
    // after the window, as the cases do, so that it is what the scene manager holds when the
    // window asks about unsaved changes. The destructor's body runs before this member is
    // destroyed, so the scene manager lets go of the plate while it still exists.
    TevkModelInstanceManager manager;
    ChangedPlate()
    {
        TevkSceneInfoManager::getInstance()->setModelInstanceManager(&manager);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        manager.internalAddInstanceList({entry});
    }
    ~ChangedPlate() { TevkSceneInfoManager::getInstance()->setModelInstanceManager(nullptr); }
};

// A save requested of the scene manager that the test itself stands for: the workspace's own plate
// is empty and would report the save failed at once. Its ticket.
quint64 requestStartedSave()
{
    // Signals emitted while the blocker lives are dropped, not delivered later, so the workspace
    // never hears of this save. The ticket is computed before the blocker ends on return. The save
    // then stays pending until the case itself calls doSaveStuffFinished() or doSaveStuffFailed().
    const QSignalBlocker workspaceAway(TevkSceneInfoManager::getInstance());
    return TevkSceneInfoManager::getInstance()->doSaveStuff();
}

// The blank at the end belongs to the expected text. The cases look for it with contains(),
// because what BoxAnswers records has more in it than the message, such as the "Error|" seen in
// the print cases.
const QString kCloseQuestion = "The project has been changed. Do you want to save changes before closing? ";

} // namespace

// Qt Test runs the private slots in the order declared here, and runs a slot once per row of its
// _data partner. init() and cleanup() surround each such run, so rows do not see one another's
// stored geometry, box hook or cursor. The scene manager, the store user and the printer type are
// process-wide objects, which is why cases that change the first two put them back themselves.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartMaximised();
    void incompleteGeometryMaximised_data();
    void incompleteGeometryMaximised();
    void closingStoresGeometryForNextStart();
    void doubleClickOnHeader_data();
    void doubleClickOnHeader();
    void edgeRegions_data();
    void edgeRegions();
    void edgeDragMovesSides();
    void pages_data();
    void pages();
    void overrideCursorsDoNotPileUp();
    void panelsAnchoredTopRight();
    void signIn();
    void signInElsewhere();
    void minimumSizeKeepsTitleApart_data();
    void minimumSizeKeepsTitleApart();
    void workspaceLettersWithFocusInView_data();
    void workspaceLettersWithFocusInView();
    void newProjectQuestionOverTheWindow();

    void closePrompt_data();
    void closePrompt();
    void failedCloseSaveAsksAgain();
    void unstartedCloseSaveLeavesNoCloseBehind();

    void printRoad_data();
    void printRoad();
    void printMessageKeepsEarlierFields();
    void ownPrintRequestFailureCloses_data();
    void ownPrintRequestFailureCloses();
    void printAsksBeforeClearingChangedPlate_data();
    void printAsksBeforeClearingChangedPlate();
    void fileMessages_data();
    void fileMessages();

    void updateOffer_data();
    void updateOffer();
    void updateOfferDeclined();
    void updateOfferWithChangedProjectCanStay();

private:
    QTemporaryDir m_dir;
};

void TestMainWindow::initTestCase()
{
    // Has to come before the first window is built, as does the address below: both are static
    // settings, made once for the whole run.
    TevkMainWindow::setBackgroundServicesEnabled(false);
    // Nothing the window starts may leave the machine.
    TevkCloudAddress::setBase("http://127.0.0.1:9");
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
}

void TestMainWindow::init()
{
    // The store page reports the service's failures (here: nothing listens on port 9) in a box;
    // no case may wait on one. Cases that answer boxes themselves set their own hook.
    TevkMessageBox::setAnswerHook([](TevkMessageBox&) { return int(TevkMessageBox::Closed); });
    // Runs before each row, so a geometry stored by a window that closed in an earlier case cannot
    // decide how the next window opens.
    clearGeometry();
    // A print stores the printer type it was given under this key, as printRoad() checks. Without
    // this line the next case would start with the type of the last print.
    QSettings().setValue("Device/Model", "TORVU");
}

void TestMainWindow::cleanup()
{
    // Runs also after a case that failed halfway. A hook may refer to local variables of its case,
    // as the one in newProjectQuestionOverTheWindow() does, and must not be called once that case
    // is over.
    TevkMessageBox::setAnswerHook(nullptr);
    // The override cursor belongs to the application, not to a window, so it would outlast the
    // window of the case that set it.
    TevkOverrideCursor::release();
}

// init() has emptied the stored geometry, so readMainWindowRegistry() finds none and the window
// must come up maximised. The second half checks the two global pointers, which have to be null
// again once the window is destroyed, or later callers would reach a dead window.
void TestMainWindow::firstStartMaximised()
{
    auto w = makeWindow();
    w->readMainWindowRegistry();
    w->show();
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    QCOMPARE(TevkMainWindow::instance(), w.get());
    // The window is the printer panels' host while it lives.
    QCOMPARE(TevkPanelHost::installed(), static_cast<TevkPanelHost*>(w.get()));
    w.reset();
    QCOMPARE(TevkMainWindow::instance(), nullptr);
    QCOMPARE(TevkPanelHost::installed(), nullptr);
}

void TestMainWindow::incompleteGeometryMaximised_data()
{
    QTest::addColumn<QString>("missing");
    for (const char* key : {"width", "height", "x", "y"})
        QTest::newRow(key) << QString(key);
}

// Stores three of the four values and leaves out the one the row names: for "x" that is width,
// height and y, each 1300. Three usable values must not be applied in part; the window falls back
// to maximised. The window sees the values without a sync() because QSettings objects for the same
// store share their data within a process.
void TestMainWindow::incompleteGeometryMaximised()
{
    QFETCH(QString, missing);
    QSettings settings;
    for (const char* key : {"width", "height", "x", "y"})
        if (missing != key)
            settings.setValue(QString("USERLAYOUT/MainWindow/") + key, 1300);
    auto w = makeWindow();
    w->readMainWindowRegistry();
    w->show();
    QVERIFY(w->windowState() & Qt::WindowMaximized);
}

void TestMainWindow::closingStoresGeometryForNextStart()
{
    {
        auto w = makeWindow();
        w->readMainWindowRegistry();
        w->show();
        // Leaves the maximised state the first start came up in; only then can the size set below
        // be the window's real one and be stored on closing.
        w->showNormal();
        w->setGeometry(40, 60, 1300, 900);
        QTRY_COMPARE(w->size(), QSize(1300, 900));
        // Given no answers, it only records. The plate is unchanged, so the close must go through
        // without a question.
        BoxAnswers none;
        QVERIFY(w->close());
        QVERIFY(none.seen.isEmpty());
        QSettings settings;
        settings.beginGroup("USERLAYOUT/MainWindow");
        QCOMPARE(settings.value("width").toInt(), w->width());
        QCOMPARE(settings.value("height").toInt(), w->height());
        // x() and y() are the position of the window's frame, unlike geometry(), which leaves the
        // frame out. The stored values follow the former.
        QCOMPARE(settings.value("x").toInt(), w->x());
        QCOMPARE(settings.value("y").toInt(), w->y());
    }
    // Built only after the block above has destroyed the first window: TevkMainWindow::instance()
    // has room for one, and the second window must get its geometry from the settings alone.
    auto next = makeWindow();
    next->readMainWindowRegistry();
    next->show();
    QVERIFY(!(next->windowState() & Qt::WindowMaximized));
    QCOMPARE(next->size(), QSize(1300, 900));
}

// The header is the top 50 rows, 0 to 49. The rows on both sides of that border are tested, so a
// shift by one row shows up.
void TestMainWindow::doubleClickOnHeader_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("toggles");
    QTest::newRow("top row") << 0 << true;
    QTest::newRow("last header row") << 49 << true;
    QTest::newRow("first page row") << 50 << false;
    QTest::newRow("lower") << 400 << false;
}

void TestMainWindow::doubleClickOnHeader()
{
    QFETCH(int, y);
    QFETCH(bool, toggles);
    auto w = makeWindow();
    w->show();
    w->showNormal();
    QVERIFY(!w->isMaximized());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(600, y), w->mapToGlobal(QPoint(600, y)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the window, so no child widget under the point can take it first. The same
    // event is sent again below and must bring the normal size back; its local position stays
    // (600, y), although the window is maximised by then.
    QApplication::sendEvent(w.get(), &dbl);
    QCOMPARE(w->isMaximized(), toggles);
    if (toggles) {
        QApplication::sendEvent(w.get(), &dbl);
        QVERIFY(!w->isMaximized());
    }
}

// The band along the sides is six pixels wide: offsets 0 to 5 from the left or top, and -1 to -6
// from the right or bottom. A point in two bands at once is a corner, which goes before the plain
// side. Edge 8 means no edge, with the arrow as its cursor. Opposite corners share a diagonal
// cursor: 4 and 6 one, 5 and 7 the other.
void TestMainWindow::edgeRegions_data()
{
    QTest::addColumn<QPoint>("point"); // from the client's top-left; negative counts from the right/bottom
    QTest::addColumn<int>("edge");
    QTest::addColumn<int>("cursor");
    QTest::newRow("top-left 3 in") << QPoint(3, 3) << 4 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-right corner") << QPoint(-1, -1) << 6 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom-left") << QPoint(0, -6) << 5 << int(Qt::SizeBDiagCursor);
    QTest::newRow("top-right") << QPoint(-6, 5) << 7 << int(Qt::SizeBDiagCursor);
    QTest::newRow("left band end") << QPoint(5, 300) << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("past left band") << QPoint(6, 300) << 8 << int(Qt::ArrowCursor);
    QTest::newRow("right") << QPoint(-3, 300) << 3 << int(Qt::SizeHorCursor);
    QTest::newRow("top") << QPoint(500, 0) << 0 << int(Qt::SizeVerCursor);
    QTest::newRow("bottom") << QPoint(500, -2) << 1 << int(Qt::SizeVerCursor);
    QTest::newRow("inside") << QPoint(500, 300) << 8 << int(Qt::ArrowCursor);
}

void TestMainWindow::edgeRegions()
{
    QFETCH(QPoint, point);
    QFETCH(int, edge);
    QFETCH(int, cursor);
    auto w = makeWindow();
    w->show();
    w->showNormal();
    w->setGeometry(100, 100, 1250, 900);
    // Turns the negative offsets into client coordinates. In a window of 1250 x 900, (-6, 5)
    // becomes (1244, 5), still within the right band, and (-1, -1) becomes (1249, 899), the last
    // pixel. The size is read from the window, so the points stay at the edges whatever size it
    // got.
    const QPoint local(point.x() < 0 ? w->width() + point.x() : point.x(),
                       point.y() < 0 ? w->height() + point.y() : point.y());
    // One call to region() has three results, checked in turn: the edge it returns, the edge it
    // keeps for a press that follows, and the cursor it sets. It takes a position on the screen,
    // hence the mapping.
    QCOMPARE(w->region(w->mapToGlobal(local)), edge);
    QCOMPARE(w->resizeEdge(), edge);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(int(QGuiApplication::overrideCursor()->shape()), cursor);
}

void TestMainWindow::edgeDragMovesSides()
{
    auto w = makeWindow();
    w->show();
    w->showNormal();
    w->setGeometry(100, 100, 1300, 900);
    QTRY_COMPARE(w->size(), QSize(1300, 900));
    SizeRecorder sizes;
    w->registerMainWindowSizeChangeDelegate(&sizes);

    // Right side: the new right edge lies one pixel left of the pointer.
    const QPoint right = w->mapToGlobal(QPoint(w->width() - 2, 400));
    // The press lies two pixels from the right end, at column 1298 of 1300, and so within the
    // right band. It settles which edge the drag moves until the release.
    sendMouse(w.get(), QEvent::MouseButtonPress, right, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(w->resizeEdge(), int(TevkMainWindow::EdgeRight));
    const QPoint pointer = right + QPoint(40, 0);
    sendMouse(w.get(), QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
    // With the client's left edge at screen column L, the press was at L + 1298 and the pointer is
    // now at L + 1338. The last column must become L + 1337, which makes the window 1338 wide.
    QTRY_COMPARE(w->mapToGlobal(QPoint(w->width() - 1, 0)).x(), pointer.x() - 1);
    // The delegate hears nothing while the button is held. It gets one call at the release, with
    // the final size, however many moves came before.
    QVERIFY(sizes.sizes.isEmpty());
    sendMouse(w.get(), QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(sizes.sizes, QList<QSize>{w->size()});

    // Top-left: the top follows only while the height stays above the minimum.
    sizes.sizes.clear();
    const int bottom = w->mapToGlobal(QPoint(0, w->height() - 1)).y();
    const int topBefore = w->mapToGlobal(QPoint(0, 0)).y();
    const QPoint corner = w->mapToGlobal(QPoint(3, 3));
    sendMouse(w.get(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(w->resizeEdge(), int(TevkMainWindow::EdgeTopLeft));
    // With the top at row T, a height of 900 and a minimum of 830, the bottom row is T + 899 and
    // this pointer is at T + 69. Exactly 830 rows would remain, which is not above the minimum, so
    // the top must not move. The column is 10 to the left of the press and has no such limit: the
    // left edge goes from L to L - 7.
    const QPoint tooLow(corner.x() - 10, bottom - w->minimumHeight()); // BR.y - P.y == minimum: stays
    sendMouse(w.get(), QEvent::MouseMove, tooLow, Qt::NoButton, Qt::LeftButton);
    // The left edge lands on the pointer itself, while the right edge lies one pixel short of it.
    // Once x has arrived the move has been carried out, so the top can be compared without
    // waiting.
    QTRY_COMPARE(w->mapToGlobal(QPoint(0, 0)).x(), tooLow.x());
    QCOMPARE(w->mapToGlobal(QPoint(0, 0)).y(), topBefore);
    sendMouse(w.get(), QEvent::MouseButtonRelease, tooLow, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(sizes.sizes.size(), 1);
    // sizes is declared after the window and therefore destroyed before it. Without this call the
    // window would keep a pointer to a dead object.
    w->unRegisterMainWindowSizeChangeDelegate(&sizes);
}

// The button's number is its place in the title's list: 0 store, 1 library, 2 workspace. The
// printer bar goes with the library and the workspace but not with the store.
void TestMainWindow::pages_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QList<bool>>("visible"); // store, library, workspace, printer bar
    QTest::newRow("store") << 0 << QList<bool>{true, false, false, false};
    QTest::newRow("library") << 1 << QList<bool>{false, true, false, true};
    QTest::newRow("control") << 2 << QList<bool>{false, false, true, true};
}

void TestMainWindow::pages()
{
    QFETCH(int, button);
    QFETCH(QList<bool>, visible);
    auto w = makeWindow();
    w->show();
    TevkMainDisplayWidget* d = w->displayWidget();
    // The workspace is the page at start.
    QVERIFY(d->workspace()->isVisible());
    QVERIFY(w->titleWidget()->pageButtons().at(2)->isChecked());
    w->titleWidget()->pageButtons().at(button)->click();
    const QList<bool> shown{d->storeWidget()->isVisible(), d->libraryUI()->isVisible(), d->workspace()->isVisible(),
                            d->deviceBar()->isVisible()};
    QCOMPARE(shown, visible);
    // Checks the other two buttons as well as the clicked one, so a button that stays checked
    // beside the new one is found. For "control" the click falls on the button that is checked
    // already, and it has to stay so.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w->titleWidget()->pageButtons().at(i)->isChecked(), i == button);
    // A printer panel's boxes open over the workspace page; its report takes the plate's
    // pictures only while that page is shown.
    TevkPanelHost* host = TevkPanelHost::installed();
    QVERIFY(host);
    QCOMPARE(host->workspacePage(), static_cast<QWidget*>(d->workspace()));
    QCOMPARE(host->workspaceVisible(), visible.at(2));
}

void TestMainWindow::overrideCursorsDoNotPileUp()
{
    auto w = makeWindow();
    w->show();
    w->showNormal();
    // Qt keeps override cursors on a stack, where a push without a pop would stay. Twenty rounds
    // go from the corner's cursor to the arrow and on to the page's enter event. If any of these
    // stacked a cursor, the single release() below would uncover another one instead of leaving
    // none.
    for (int i = 0; i < 20; ++i) {
        w->region(w->mapToGlobal(QPoint(2, 2)));
        w->region(w->mapToGlobal(QPoint(400, 400)));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(w->displayWidget(), &enter);
    }
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    TevkOverrideCursor::release();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestMainWindow::panelsAnchoredTopRight()
{
    auto w = makeWindow();
    w->show();
    TevkMainDisplayWidget* d = w->displayWidget();
    TevkPrintProcessWid* panel = d->deviceBar()->addDevice("SN1", "TORVU PRO");
    panel->setFixedSize(300, 160);
    d->resize(1200, 700);
    QTRY_COMPARE(d->width(), 1200);
    // The panel keeps 50 pixels from the right and 40 from the top: 1200 - 50 - 300 = 850.
    QCOMPARE(panel->geometry(), QRect(850, 40, 300, 160));
    // Wider than the container allows: no clamping.
    panel->setFixedSize(1180, 160);
    // One pixel more than before, because setting an unchanged size would bring no resize and the
    // panel would not be placed anew. The expected x is 1201 - 50 - 1180 = -29, so the panel
    // reaches out to the left and keeps its distance on the right.
    d->resize(1201, 700);
    QTRY_COMPARE(panel->x(), 1201 - 50 - 1180);
}

void TestMainWindow::signIn()
{
    auto w = makeWindow();
    w->show();
    w->showNormal();
    w->setGeometry(100, 80, 1300, 900);
    QTRY_COMPARE(w->size(), QSize(1300, 900));
    // The user object is shared by the whole process. It is emptied here so that the case starts
    // signed out, and again at the end so that the next one does.
    TevkStore::User::getInstance().clear();
    // Centred over the window, and shown while nobody is signed in.
    w->onLoginBtnClicked();
    TevkLoginWin* login = w->loginWindow();
    QVERIFY(login->isVisible());
    QCOMPARE(login->pos(),
             QPoint(w->geometry().x() + (1300 - login->width()) / 2, w->geometry().y() + (900 - login->height()) / 2));
    login->hide();
    // A sign-in that succeeded: the account button takes the sign-in button's place.
    TevkStore::User::getInstance().setCustomer_id(7);
    // Stands for the dialog ending with QDialog::Accepted, which is 1. The customer id is set
    // beforehand, so the user already counts as signed in when the window hears of it.
    emit login->finished(1);
    QVERIFY(w->titleWidget()->accountButton()->isVisible());
    QVERIFY(!w->titleWidget()->loginButton()->isVisible());
    // Signed in, the button only moves the dialog.
    w->onLoginBtnClicked();
    QVERIFY(!login->isVisible());
    TevkStore::User::getInstance().clear();
}

void TestMainWindow::signInElsewhere()
{
    // A sign-in that did not go through this window's dialog (the store's own, say) turns the
    // title to the account button as well; a refused one leaves "Log In".
    auto w = makeWindow();
    w->show();
    TevkStore::User::getInstance().clear();
    QString message;
    // The outcome lies in the reply's "code": 0 is refused and 1 accepted, with the customer taken
    // from "data". The refused reply comes first, while the title still shows "Log In", so a title
    // that changed on any reply would be caught.
    QVERIFY(!TevkStore::User::getInstance().isLogSuccessful(R"({"code":0,"msg":"no"})", message));
    QVERIFY(w->titleWidget()->loginButton()->isVisible());
    QVERIFY(!w->titleWidget()->accountButton()->isVisible());
    QVERIFY(TevkStore::User::getInstance().isLogSuccessful(
        R"({"code":1,"msg":"ok","data":{"customer_id":9,"email":"a@b.c","firstname":"A","lastname":"B"}})", message));
    QVERIFY(w->titleWidget()->accountButton()->isVisible());
    QVERIFY(!w->titleWidget()->loginButton()->isVisible());
    TevkStore::User::getInstance().clear();
}

void TestMainWindow::closePrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveStarts");
    QTest::addColumn<bool>("closed");
    QTest::newRow("Yes saves, then closes") << int(TevkMessageBox::Yes) << true << true;
    QTest::newRow("Cancel stays") << int(TevkMessageBox::Cancel) << false << false;
    QTest::newRow("box closed stays") << int(TevkMessageBox::Closed) << false << false;
    QTest::newRow("No closes") << int(TevkMessageBox::No) << false << true;
}

// Closes a window whose plate has unsaved changes and follows the answer to its end. With Yes the
// first close() only starts a save and the window stays up; the finished save then closes it. With
// No it closes without saving, and the other two answers leave it open.
void TestMainWindow::closePrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, saveStarts);
    QFETCH(bool, closed);
    auto w = makeWindow();
    w->show();
    ChangedPlate plate;
    w->onSave = [] { return requestStartedSave(); };
    BoxAnswers answers({answer});
    w->close();
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY(answers.seen.first().contains(kCloseQuestion));
    QCOMPARE(w->saveStarts, saveStarts ? 1 : 0);
    if (saveStarts) {
        QVERIFY(w->isVisible()); // until the project is on disk
        TevkSceneInfoManager::getInstance()->doSaveStuffFinished();
    }
    QTRY_COMPARE(!w->isVisible(), closed);
    // For the rows that stay open the wait above is met at once. This pause lets a close that was
    // merely put off arrive, and the next comparison would then find it.
    QTest::qWait(20);
    QCOMPARE(!w->isVisible(), closed);
    QCOMPARE(answers.seen.size(), 1); // the close after the save asks nothing
    // The geometry is written only by a close that goes through; init() removed it before the row.
    // A refused close must leave nothing stored.
    QCOMPARE(QSettings().contains("USERLAYOUT/MainWindow/width"), closed);
}

// A failed save must end the wait for it and keep the window, with its changes, open. The second
// close then asks again and gets Cancel. Were the waiting state still set, that close would pass
// without a question, and the count of two boxes would not be reached.
void TestMainWindow::failedCloseSaveAsksAgain()
{
    auto w = makeWindow();
    w->show();
    ChangedPlate plate;
    w->onSave = [] { return requestStartedSave(); };
    BoxAnswers answers({TevkMessageBox::Yes, TevkMessageBox::Cancel});
    w->close();
    QVERIFY(w->isClosingAfterSave());
    TevkSceneInfoManager::getInstance()->doSaveStuffFailed();
    QVERIFY(w->isVisible());
    // The next close does not slip through on the failed save's flag.
    w->close();
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY(w->isVisible());
}

void TestMainWindow::unstartedCloseSaveLeavesNoCloseBehind()
{
    auto w = makeWindow();
    w->show();
    ChangedPlate plate;
    // The save is asked for but the user gives up the file dialog: nothing starts.
    w->onSave = [] {
        TevkSceneInfoManager::getInstance()->doSaveStuff();
        // A ticket of 0 tells the window that no save is under way, so it must not wait for one.
        // The request is nevertheless made of the scene manager first, which shows that the window
        // goes by the ticket it gets back and not by the request.
        return quint64(0);
    };
    BoxAnswers answers({TevkMessageBox::Yes});
    w->close();
    QVERIFY(w->isVisible());
    QVERIFY(!w->isClosingAfterSave());
    // A later save from the menu finishes: the window stays.
    TevkSceneInfoManager::getInstance()->doSaveStuffFinished();
    QTest::qWait(50);
    QVERIFY(w->isVisible());
}

void TestMainWindow::printRoad_data()
{
    QTest::addColumn<QStringList>("files"); // names in the temporary folder; "-" prefix: not created
    QTest::addColumn<QString>("printerType");
    QTest::addColumn<QStringList>("printers"); // "serial:type:state"
    QTest::addColumn<QString>("fifth");        // null: four fields
    QTest::addColumn<QString>("message");      // empty: printed
    QTest::addColumn<bool>("flag");

    // One printer of the wanted type in state 5, in which a print is accepted. State 6 is refused
    // as busy. State 32 is refused beside a 6 when four fields are given, and accepted alone when
    // the fifth field is "0".
    const QStringList idle{"SN2:TORVU PRO:5"};
    QTest::newRow("missing file") << QStringList{"a.stl", "-gone.stl"} << "TORVU PRO" << idle << QString()
                                  << "Error|The file: %1/gone.stl is not exit" << false;
    // The empty name makes the joined text end in a semicolon. The part after it must be reported
    // as a file that is not there, not skipped, which is why the message has two blanks in a row.
    QTest::newRow("empty part") << QStringList{"a.stl", ""} << "TORVU PRO" << idle << QString()
                                << "Error|The file:  is not exit" << false;
    QTest::newRow("text file") << QStringList{"x.txt"} << "TORVU PRO" << idle << QString()
                               << "Error|Attempted to open an invalid file type: txt ." << false;
    // The printer type is compared with its letter case, unlike the file suffix, where "A.STL" is
    // accepted in a row below.
    QTest::newRow("letter case of type") << QStringList{"a.stl"} << "torvu pro" << idle << QString()
                                         << "Error|Unknown Printer Type: torvu pro ." << false;
    QTest::newRow("no printer") << QStringList{"a.stl"} << "TORVU PRO" << QStringList{} << QString()
                                << "Error|Please connect your printer with a USB cable and try again." << false;
    QTest::newRow("none of the type") << QStringList{"a.stl"} << "TORVU PRO" << QStringList{"SN1:TORVU:5"} << QString()
                                      << "Error|Please connect your printer with a USB cable and try again." << false;
    QTest::newRow("busy") << QStringList{"a.stl"} << "TORVU PRO" << QStringList{"SN2:TORVU PRO:6", "SN3:TORVU PRO:32"}
                          << QString() << "Warning|Printer is busy. Please try again later.\nNot sent: a.stl" << false;
    // The printer of the other type is busy, which must not matter: only printers of the wanted
    // type count.
    QTest::newRow("idle, capital suffix")
        << QStringList{"A.STL", "b.obj"} << "TORVU PRO" << QStringList{"SN1:TORVU:6", "SN2:TORVU PRO:5"} << QString()
        << QString() << false;
    QTest::newRow("finished printer, fifth 0")
        << QStringList{"a.3mf"} << "TORVU PRO" << QStringList{"SN2:TORVU PRO:32"} << "0" << QString() << false;
    // An empty fifth field is not the same as none. "" gives a QString that is empty but not null,
    // so the field is sent and the flag becomes true; QString() is null, so four fields are sent
    // and it stays false. Of the values sent here, only "0" keeps the flag false.
    QTest::newRow("fifth empty") << QStringList{"a.amf"} << "TORVU PRO" << idle << "" << QString() << true;
    QTest::newRow("fifth other") << QStringList{"a.stl"} << "TORVU PRO" << idle << "yes" << QString() << true;
}

// Hands a print over as the fields of a later start and checks one of two ends: a single box with
// the exact text and nothing loaded, or no box and one load that carries the fields on. The row's
// short forms are turned into real files and printers first.
void TestMainWindow::printRoad()
{
    QFETCH(QStringList, files);
    QFETCH(QString, printerType);
    QFETCH(QStringList, printers);
    QFETCH(QString, fifth);
    QFETCH(QString, message);
    QFETCH(bool, flag);

    QTemporaryDir dir;
    QStringList paths;
    for (const QString& name : files) {
        if (name.isEmpty())
            paths << QString();
        else if (name.startsWith('-'))
            paths << dir.filePath(name.mid(1));
        else
            paths << touch(dir, name);
    }
    auto w = makeWindow();
    w->setExecuteFlag(3);
    w->show();
    TevkDeviceInformationBar* bar = w->displayWidget()->deviceBar();
    for (const QString& printer : printers) {
        const QStringList p = printer.split(':');
        bar->addDevice(p.at(0), p.at(1))->setPrinterStatus(p.at(2).toInt());
    }
    QStringList fields{paths.join(';'), printerType, "Standard Grey", "0.05"};
    if (!fifth.isNull())
        fields << fifth;

    BoxAnswers answers;
    QElapsedTimer clock;
    // Started before the fields are handed over, so the time measured is never shorter than the
    // print's own wait, and the check for at least 1000 ms cannot fail by a late start of the
    // clock.
    clock.start();
    w->handleFields(fields);
    QTest::qWait(900);
    QVERIFY(answers.seen.isEmpty() && w->loads.isEmpty()); // the print waits 1000 ms
    QTRY_VERIFY(!answers.seen.isEmpty() || !w->loads.isEmpty());
    QVERIFY(clock.elapsed() >= 1000);

    if (!message.isEmpty()) {
        // Only the row with a place marker gets the folder filled in, since arg() on a text
        // without one only prints a warning. The whole list is compared, so a second box would
        // fail the row too.
        QCOMPARE(answers.seen, QStringList{message.contains("%1") ? message.arg(dir.path()) : message});
        QVERIFY(w->loads.isEmpty());
        // Handed over by a later start: the user's session stays open.
        QTest::qWait(200);
        QVERIFY(w->isVisible());
        return;
    }
    QVERIFY(answers.seen.isEmpty());
    QCOMPARE(w->loads.size(), 1);
    const RecordingMainWindow::Load& load = w->loads.first();
    // The joined field must come apart into the same paths in the same order. In the row with
    // "A.STL" and "b.obj" both have to arrive in one load, not in two.
    QCOMPARE(load.files, paths);
    QVERIFY(load.printRequest);
    QCOMPARE(load.resinType, QString("Standard Grey"));
    QCOMPARE(load.thickness, QString("0.05"));
    QCOMPARE(load.flag, flag);
    QVERIFY(load.delayed);
    QCOMPARE(w->clears, 1);
    QVERIFY(w->isVisible());
    // The chosen printer type has to agree in three places: the title's list, the stored setting
    // and the type manager. If one lagged behind, the window would show another printer than the
    // one the job is made for.
    QCOMPARE(w->titleWidget()->printerModelCombo()->currentText(), printerType);
    QCOMPARE(QSettings().value("Device/Model").toString(), printerType);
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), printerType);
    // As in a one-click print, the printer is chosen and its panel opened once the job exists (the
    // bar's start after the slice), not over a plate still being loaded.
    const QString chosen = bar->getCurrentTypePrinter(printerType).firstKey();
    QVERIFY(!bar->printerButtons().value(chosen)->isChecked());
    QVERIFY(!bar->getDevicePanel(chosen) || !bar->getDevicePanel(chosen)->isVisible());
}

void TestMainWindow::ownPrintRequestFailureCloses_data()
{
    QTest::addColumn<int>("executeFlag");
    QTest::addColumn<bool>("handedOverBefore");
    QTest::addColumn<bool>("closes");
    // Flags 3 and 4 are a process started only to print, which closes when its own request fails.
    // One started without arguments is the user's session and stays, and so does a printing one
    // that has taken a later start's request since.
    QTest::newRow("started to print, four arguments") << 3 << false << true;
    QTest::newRow("started to print, five arguments") << 4 << false << true;
    QTest::newRow("started to print, a request handed over since") << 3 << true << false;
    QTest::newRow("started without arguments") << 1 << false << false;
}

void TestMainWindow::ownPrintRequestFailureCloses()
{
    QFETCH(int, executeFlag);
    QFETCH(bool, handedOverBefore);
    QFETCH(bool, closes);
    QTemporaryDir dir;
    auto w = makeWindow();
    w->setExecuteFlag(executeFlag);
    w->show();
    BoxAnswers answers;
    if (handedOverBefore) {
        w->handleFields({touch(dir, "a.stl"), "TORVU PRO", "Standard Grey", "0.05"});
        // No printer was added, so the handed-over print ends in a box, though only after its 1000
        // ms wait. The box is then forgotten, so that the comparison below sees the message of the
        // process's own request alone.
        QTRY_VERIFY(!answers.seen.isEmpty()); // no printer: refused, the window stays
        QVERIFY(w->isVisible());
        answers.seen.clear();
    }
    // The process's own command line: a file that is not there.
    w->setPrintParameters(dir.filePath("gone.stl"), "TORVU PRO", "Standard Grey", "0.05", false);
    // Called directly, this has no wait before it: the message is there when it returns. The close
    // comes later, which is why it is waited for below.
    w->startPrint();
    QCOMPARE(answers.seen, QStringList{QString("Error|The file: %1/gone.stl is not exit").arg(dir.path())});
    if (closes) {
        QTRY_VERIFY(!w->isVisible());
    } else {
        QTest::qWait(200);
        QVERIFY(w->isVisible());
    }
}

void TestMainWindow::printMessageKeepsEarlierFields()
{
    QTemporaryDir dir;
    const QString model = touch(dir, "a.stl");
    auto w = makeWindow();
    w->show();
    w->displayWidget()->deviceBar()->addDevice("SN9", "TORVU 2");
    // These values stand for an earlier request. An empty field handed over later keeps the value
    // given here, while the flag is taken anew from the number of fields: four of them turn this
    // true into false.
    w->setPrintParameters(model, "TORVU PRO", "Resin A", "0.1", true);
    BoxAnswers answers;
    // Only the printer type is given: the rest stays; four fields clear the flag.
    w->handleFields({"", "TORVU 2", "", ""});
    QTRY_COMPARE(w->loads.size(), 1);
    QCOMPARE(w->loads.first().files, QStringList{model});
    QCOMPARE(w->loads.first().resinType, QString("Resin A"));
    QCOMPARE(w->loads.first().thickness, QString("0.1"));
    QCOMPARE(w->loads.first().flag, false);
    QCOMPARE(w->printerType(), QString("TORVU 2"));
}

void TestMainWindow::printAsksBeforeClearingChangedPlate_data()
{
    // loadsAtOnce serves for the clears as well, because the plate is emptied only when the print
    // really goes ahead. Until a save has finished both stay at 0, so the changes are still on the
    // plate while they are being written.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveStarts");
    QTest::addColumn<int>("loadsAtOnce");
    QTest::newRow("No: printed, plate cleared") << int(TevkMessageBox::No) << false << 1;
    QTest::newRow("Cancel: plate kept, no print") << int(TevkMessageBox::Cancel) << false << 0;
    QTest::newRow("Yes: printed once saved") << int(TevkMessageBox::Yes) << true << 0;
}

void TestMainWindow::printAsksBeforeClearingChangedPlate()
{
    QFETCH(int, answer);
    QFETCH(bool, saveStarts);
    QFETCH(int, loadsAtOnce);
    QTemporaryDir dir;
    const QString model = touch(dir, "a.stl");
    auto w = makeWindow();
    w->show();
    w->displayWidget()->deviceBar()->addDevice("SN1", "TORVU");
    ChangedPlate plate;
    w->onSave = [] { return requestStartedSave(); };
    BoxAnswers answers({answer});
    w->setPrintParameters(model, "TORVU", "r", "0.05", false);
    w->startPrint();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(w->saveStarts, saveStarts ? 1 : 0);
    QCOMPARE(w->loads.size(), loadsAtOnce);
    QCOMPARE(w->clears, loadsAtOnce);
    if (saveStarts) {
        // The finished save sets the held-back print going within this call, so the load can be
        // compared at once. No second question may follow.
        TevkSceneInfoManager::getInstance()->doSaveStuffFinished();
        QCOMPARE(w->loads.size(), 1);
        QCOMPARE(w->clears, 1);
        QCOMPARE(answers.seen.size(), 1);
    }
    QVERIFY(w->isVisible());
}

void TestMainWindow::fileMessages_data()
{
    QTest::addColumn<int>("executeFlag");
    QTest::addColumn<QString>("name"); // in the temporary folder; "" a relative name
    QTest::addColumn<bool>("opened");
    QTest::newRow("model") << 1 << "part.stl" << true;
    QTest::newRow("project") << 2 << "plate.tevk" << true;
    QTest::newRow("path with question mark") << 1 << "why?.obj" << true;
    QTest::newRow("start mode not set") << -1 << "part.stl" << false;
    QTest::newRow("missing") << 1 << "-gone.stl" << false;
    QTest::newRow("other suffix") << 1 << "notes.txt" << false;
    QTest::newRow("folder named like a model") << 1 << "/dir.stl" << false;
    QTest::newRow("relative") << 1 << "" << false;
}

// The first character of the row's name says what to prepare: "-" a path with nothing there, "/" a
// folder by that name, and anything else a real file. An empty name stands for a relative path.
void TestMainWindow::fileMessages()
{
    QFETCH(int, executeFlag);
    QFETCH(QString, name);
    QFETCH(bool, opened);
    QTemporaryDir dir;
    QString path;
    if (name.isEmpty())
        path = "part.stl";
    else if (name.startsWith('-'))
        path = dir.filePath(name.mid(1));
    else if (name.startsWith('/')) {
        QVERIFY(QDir(dir.path()).mkdir(name.mid(1)));
        path = dir.filePath(name.mid(1));
    } else
        path = touch(dir, name);
    auto w = makeWindow();
    w->setExecuteFlag(executeFlag);
    w->show();
    QSignalSpy shown(w.get(), &TevkMainWindow::needToShow);
    w->handleFields({path});
    // Compared without waiting: an opened file is passed on within handleFields(), unlike a print,
    // which waits 1000 ms. The window asks to be shown only when it does open something.
    QCOMPARE(w->loads.size(), opened ? 1 : 0);
    QCOMPARE(shown.size(), opened ? 1 : 0);
    QCOMPARE(w->clears, 0); // the open plate stays
    if (opened) {
        QCOMPARE(w->loads.first().files, QStringList{path});
        QVERIFY(!w->loads.first().printRequest);
        QVERIFY(!w->loads.first().delayed);
    }
}

// Only https addresses are opened. Beyond that the last part of the path counts: in "x_2.7.dmg"
// the underscore (at 1) stands before the first point (at 3), and the address is opened; in
// "a.b_c" it stands at 3, after the point at 1, and nothing is. Names with neither are opened, and
// so is an empty one.
void TestMainWindow::updateOffer_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("underscore before point") << "https://dl.example/files/x_2.7.dmg" << true;
    QTest::newRow("neither") << "https://dl.example/files/ab" << true;
    QTest::newRow("ends with slash") << "https://dl.example/files/" << true;
    QTest::newRow("underscore after point") << "https://dl.example/files/a.b_c" << false;
    QTest::newRow("plain http") << "http://dl.example/x.dmg" << false;
    QTest::newRow("file scheme") << "file:///tmp/x.dmg" << false;
}

void TestMainWindow::updateOffer()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    UrlRecorder https("https");
    // The schemes that must be refused are recorded as well, so a wrongly opened address adds to
    // the sum below instead of going unnoticed.
    UrlRecorder http("http");
    UrlRecorder file("file");
    auto w = makeWindow();
    w->show();
    BoxAnswers answers({TevkMessageBox::Yes});
    w->updateApp(url);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY(answers.seen.first().contains("A new version is available. Would you like to update now?"));
    QCOMPARE(https.opened.size() + http.opened.size() + file.opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(https.opened.first(), QUrl(url));
    // The window closes only when the address was opened. For a refused address the user has
    // answered Yes, yet the window must stay.
    QTRY_COMPARE(w->isVisible(), !opened);
}

void TestMainWindow::updateOfferDeclined()
{
    UrlRecorder https("https");
    auto w = makeWindow();
    w->show();
    for (int answer : {int(TevkMessageBox::Cancel), int(TevkMessageBox::Closed)}) {
        // A new object in each round gives each offer exactly one answer. The window is the same
        // in both, so the first refusal must also not keep the second offer from being made.
        BoxAnswers answers({answer});
        w->updateApp("https://dl.example/x.dmg");
        QVERIFY(https.opened.isEmpty());
        QVERIFY(w->isVisible());
    }
}

void TestMainWindow::updateOfferWithChangedProjectCanStay()
{
    UrlRecorder https("https");
    auto w = makeWindow();
    w->show();
    ChangedPlate plate;
    BoxAnswers answers({TevkMessageBox::Yes, TevkMessageBox::Cancel});
    w->updateApp("https://dl.example/x.dmg");
    // The address is opened before the window tries to close, so it counts even though the user
    // then chooses to stay. The second box is the ordinary close question, and its Cancel keeps
    // the window and the changed plate.
    QCOMPARE(https.opened.size(), 1);
    QCOMPARE(answers.seen.size(), 2);
    QVERIFY(answers.seen.at(1).contains(kCloseQuestion));
    QVERIFY(w->isVisible());
}

TEVK_TEST_MAIN(TestMainWindow)
// Below its minimum the title bar's widgets would run into each other; the window refuses such a
// size even when shown without the start-up's own minimum.
void TestMainWindow::minimumSizeKeepsTitleApart_data()
{
    QTest::addColumn<bool>("themed");
    QTest::newRow("plain") << false;
    QTest::newRow("the program's theme") << true;
}

void TestMainWindow::minimumSizeKeepsTitleApart()
{
    QFETCH(bool, themed);
    QFile theme(":/theme.qss");
    QVERIFY(theme.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(themed ? QString::fromUtf8(theme.readAll()) : QString());
    struct Unthemed
    {
        // A failed check returns from the function at once, and the style sheet belongs to the
        // whole application, so it is reset in a destructor. The object is declared before the
        // window and thus resets the style only after the window is gone.
        ~Unthemed() { qApp->setStyleSheet(QString()); }
    } unthemed;
    // Built directly and not with makeWindow(), whose 1200 x 830 would hide the minimum the window
    // sets for itself.
    RecordingMainWindow w;
    w.show();
    w.showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(500, 400);
    const QSize minimum = w.minimumSize();
    // expandedTo() takes the larger value for width and height separately, so the window must have
    // stopped at its own minimum in whichever direction 500 x 400 falls short of it.
    QTRY_COMPARE(w.size(), QSize(500, 400).expandedTo(minimum));
    // Room for the workspace's tool column, and a window a 1366 x 768 screen can show whole.
    QVERIFY2(minimum.height() >= 600 && minimum.width() > 500,
             qPrintable(QString("%1 x %2").arg(minimum.width()).arg(minimum.height())));
    QVERIFY(minimum.width() <= 1366 && minimum.height() <= 728);
    w.resize(minimum);
    QTRY_COMPARE(w.size(), minimum);
    TevkTitleWidget* title = w.titleWidget();
    QTRY_COMPARE(title->width(), w.centralWidget()->width() - 2);
    QList<QWidget*> shown;
    // Only the title's direct children are compared. Widgets further down lie inside their parents
    // and would count as overlapping, and their geometry is relative to another widget.
    for (QWidget* child : title->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            shown << child;
    // Keeps the loops below from passing merely because hardly anything was visible to compare.
    QVERIFY(shown.size() >= 6);
    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(title->rect().contains(shown[i]->geometry()), qPrintable(shown[i]->objectName()));
        // Starting after i compares each pair once and no widget with itself.
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + " / " + shown[j]->objectName()));
    }
}

// The workspace's one-letter shortcuts (the shortcuts dialog lists them) with focus in the 3D
// view, as a person clicks the plate and types: each press turns its tool on, the next one off.
void TestMainWindow::workspaceLettersWithFocusInView_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("throughWindow");
    const struct
    {
        const char* name;
        int key;
        int mode;
    } letters[] = {{"M Position", Qt::Key_M, 2},
                   {"R Rotation", Qt::Key_R, 3},
                   {"S Size", Qt::Key_S, 4},
                   {"G Supports", Qt::Key_G, 5},
                   {"L Slice", Qt::Key_L, 7}};
    // Two rows for each letter: one sends the key to the view itself, the other to the native
    // window, from where it has to find its way through the shortcuts and the focus as a real key
    // press does.
    for (const auto& l : letters) {
        QTest::newRow(l.name) << l.key << l.mode << false;
        QTest::newRow(QByteArray(l.name) + ", from the window system") << l.key << l.mode << true;
    }
}

void TestMainWindow::workspaceLettersWithFocusInView()
{
    QFETCH(int, key);
    QFETCH(int, mode);
    QFETCH(bool, throughWindow);
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    TevkLayout* page = w->displayWidget()->workspace();
    QVERIFY(page->isVisible());
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    TevkLayout::setOpenFileDialogAnswer([] { return QStringList{TEVK_FIXTURES_DIR "/mesh/cube_binary.stl"}; });
    page->findChild<QPushButton*>("ToolOpen")->click();
    // The answer is a static setting and would serve later dialogs too. It can go right away,
    // because the click has run its handler by the time it returns; only the loading continues,
    // and the next line waits for that.
    TevkLayout::setOpenFileDialogAnswer(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(placed.count() > 0 && !page->isBusy(), 20000);
    QCOMPARE(page->operationMode(), 0);

    QWidget* view = page->worldView();
    // A widget gets the keyboard focus only in the active window, so the window is made active
    // before the view is given the focus.
    QApplication::setActiveWindow(w.get());
    view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(view->hasFocus());
    const auto press = [&] {
        if (throughWindow)
            QTest::keyClick(w->windowHandle(), Qt::Key(key));
        else
            QTest::keyClick(view, Qt::Key(key));
    };
    press();
    QTRY_COMPARE(page->operationMode(), mode);
    // The same key again must lead back to mode 0, not leave the tool on. This also shows that the
    // opened tool has not kept the letter from reaching the shortcut.
    press();
    QTRY_COMPARE(page->operationMode(), 0);
}

void TestMainWindow::newProjectQuestionOverTheWindow()
{
    auto w = makeWindow();
    w->show();
    w->showNormal();
    w->setGeometry(100, 80, 1300, 900);
    QTRY_COMPARE(w->size(), QSize(1300, 900));
    TevkLayout* page = w->displayWidget()->workspace();
    QSignalSpy placed(page, &TevkLayout::filesPlaced);
    TevkLayout::setOpenFileDialogAnswer([] { return QStringList{TEVK_FIXTURES_DIR "/mesh/cube_binary.stl"}; });
    page->findChild<QPushButton*>("ToolOpen")->click();
    TevkLayout::setOpenFileDialogAnswer(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(placed.count() > 0 && !page->isBusy(), 20000);

    // Each box shown as its modal run would show it: where it opens is the window system's to say.
    QMap<QString, QRect> shownAt;
    TevkMessageBox::setAnswerHook([&](TevkMessageBox& box) {
        const QString title = box.findChild<QLabel*>("m_pMessageboxLabelTitle")->text();
        if (title != "New Project" && title != "Warning")
            return int(TevkMessageBox::Closed); // the store page's complaint about the service
        box.show();
        // The position is read only once the box is on the screen; before that the frame may not
        // yet be where the window system puts it. A box that never appears leaves no entry, and
        // the check on shownAt then names the trouble.
        if (QTest::qWaitForWindowExposed(&box))
            shownAt[title] = box.frameGeometry();
        box.hide();
        return int(TevkMessageBox::Closed); // nothing changes
    });
    page->findChild<QPushButton*>("MenuNew")->click();
    QVERIFY(shownAt.contains("New Project"));
    // The question was closed without an answer, so the one model opened above must still be on
    // the plate.
    QCOMPARE(page->getModelInstanceManager()->getAllInstances().size(), 1);
    // Where the workspace's other boxes open: centred by the dialog over the window.
    TevkMessageBox::warning(page, QPoint(), "Warning", "Careful.", "OK");
    QVERIFY(shownAt.contains("Warning"));

    // Centres are compared, not corners: two boxes of different size centred on the same point
    // have different corners, but their centres agree.
    const QPoint offset = shownAt["New Project"].center() - shownAt["Warning"].center();
    // Near each other: the boxes differ in size with their texts, and the window may still settle.
    QVERIFY2(qAbs(offset.x()) <= 50 && qAbs(offset.y()) <= 50,
             qPrintable(QString("%1, %2").arg(offset.x()).arg(offset.y())));
    // Over the window's middle; the dialog allows for a window frame that Xvfb does not draw.
    const QPoint fromWindow = shownAt["New Project"].center() - w->frameGeometry().center();
    QVERIFY2(qAbs(fromWindow.x()) <= 50 && qAbs(fromWindow.y()) <= 50,
             qPrintable(QString("%1, %2").arg(fromWindow.x()).arg(fromWindow.y())));
}

#include "tst_gl_main_window.moc"
