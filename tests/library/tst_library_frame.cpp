// The library page's frame: the category tree, which table each category shows, the sign-in gate,
// the guard against leaving a running download, the pager and the sign-out.
#include "LibraryUI.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLibraryPage.h"
#include "TevkStoreImpl.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "helper_library.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A page that only counts what the frame hands it.
class CountingPage : public TevkLibraryPage
{
public:
    // Loads nothing; the list keeps the order of the calls and any repeats, which the tests
    // compare.
    void activate(int type) override { activated << type; }
    // Set by the test to pose as a page with a running download.
    bool isBusy() const override { return busy; }
    QList<int> activated;
    bool busy = false;
};

// Walks the tree depth first, a parent before its children, so the result shows the order of the
// entries but not their nesting.
QStringList treeTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

} // namespace

// Drives the frame through the tree's itemClicked signal and reads back its labels, buttons and
// tables. Where a test must know what the frame passes on, it puts a CountingPage in place of the
// real page with setPage. Requests go to a local HTTP service shared by the tests, so the user and
// the request log are reset between them.
class TestLibraryFrame : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;

    // Emits the signal directly, with no mouse event. A failing QVERIFY returns from this helper
    // alone, so the calling test still runs on after the failure is noted.
    static void click(LibraryUI& page, const char* text)
    {
        QTreeWidgetItem* item = page.treeItem(text);
        QVERIFY(item);
        emit page.tree()->itemClicked(item, 0);
    }

private slots:
    void initTestCase()
    {
        // On failure this returns at once, so the address is taken from a service that has
        // started.
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
        TevkStore::Impl::setGuardScaleForTests(0.05);
    }
    // A request of one test must not arrive in the next.
    void cleanup() { QTRY_COMPARE(TevkStore::HttpOper::getInstance()->impl()->pendingCount(), 0); }
    // Qt Test runs this before every data row too, not just once per function. The user is a
    // process-wide singleton, so a customer signed in by one row would otherwise still be there in
    // the next.
    void init()
    {
        TevkStore::User::getInstance().clear();
        m_service.clearRequests();
    }

    void treeHoldsTheCategoriesInOrder()
    {
        LibraryUI page;
        QCOMPARE(treeTexts(page.tree()),
                 QStringList({"Example Projects", "Natural Peel Mode", "JVX Mode", "Uploaded Prints", "Passed",
                              "Rejected", "Waiting For Review", "Under Review", "Revision Needed", "Purchased Prints",
                              "History Prints", "Local Prints", "Convert SLC to Slice"}));
        // No entry is preselected, yet the examples table is already the one in view.
        QVERIFY(!page.tree()->currentItem());
        // The page was never shown, so isVisible() would be false here; isVisibleTo tells whether
        // the table would appear along with the page.
        QVERIFY(page.exampleTable()->isVisibleTo(&page));
        // Checked first because a shorter header would give a null item for index 6 below.
        QCOMPARE(page.purchasedTable()->columnCount(), 7);
        QCOMPARE(page.purchasedTable()->horizontalHeaderItem(6)->text(), QString("Operate"));
        QCOMPARE(page.currentPageLabel()->text(), QString("0"));
    }

    // Several categories can share a table, and a type as well: the JVX row expects the same type
    // and table as Example Projects, while Uploaded and Revision Needed share a table but differ
    // in type.
    void categoryShowsItsTable_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("table");
        QTest::newRow("purchased") << "Purchased Prints" << int(LibraryUI::TreePurchased) << "m_pPurchasedTableWidget";
        QTest::newRow("history") << "History Prints" << int(LibraryUI::TreeHistory) << "m_pTableWidget";
        QTest::newRow("local") << "Local Prints" << int(LibraryUI::TreeLocal) << "m_pTableWidget";
        QTest::newRow("examples") << "Example Projects" << int(LibraryUI::TreeExample) << "m_exampleTableWidget";
        QTest::newRow("jvx") << "JVX Mode" << int(LibraryUI::TreeExample) << "m_exampleTableWidget";
        QTest::newRow("uploaded") << "Uploaded Prints" << int(LibraryUI::TreeUploaded) << "m_pTableWidgetUploadModel";
        QTest::newRow("revision") << "Revision Needed" << int(LibraryUI::TreeRevisionNeeded)
                                  << "m_pTableWidgetUploadModel";
        QTest::newRow("slc") << "Convert SLC to Slice" << int(LibraryUI::TreeConvertSLC) << "m_pSLCFileConvertWidget";
    }
    void categoryShowsItsTable()
    {
        QFETCH(QString, category);
        QFETCH(int, type);
        QFETCH(QString, table);
        FakeSignIn signIn;
        // Purchased and uploaded prints ask for a sign-in; without acceptance their rows would
        // stop at the gate.
        signIn.accept = true;
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        emit page.tree()->itemClicked(page.treeItem(category.toLatin1().constData()), 0);
        QCOMPARE(int(page.currentType()), type);
        QCOMPARE(page.lastClickedText(), category);
        // Collects the visible tables of the whole page rather than testing the expected one
        // alone, so a table left open beside it is caught by the size check. That check also
        // guards first() against an empty list.
        const QList<QTableWidget*> shown = [&] {
            QList<QTableWidget*> list;
            for (QTableWidget* t : page.findChildren<QTableWidget*>())
                if (t->isVisible())
                    list << t;
            return list;
        }();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->objectName(), table);
    }

    // A declined sign-in asks nothing of the service and keeps the last handled category.
    void declinedSignInSendsNothing_data()
    {
        QTest::addColumn<QString>("category");
        QTest::newRow("purchased") << "Purchased Prints";
        QTest::newRow("uploaded") << "Uploaded Prints";
        QTest::newRow("passed") << "Passed";
    }
    // accept keeps its default of false, so the sign-in is refused. The three gated categories get
    // the counting page, which would show an activation that slipped past the refusal.
    void declinedSignInSendsNothing()
    {
        QFETCH(QString, category);
        FakeSignIn signIn;
        BoxRecorder boxes;
        LibraryUI page;
        CountingPage counting;
        page.setPage(LibraryUI::TreePurchased, &counting);
        page.setPage(LibraryUI::TreeUploaded, &counting);
        page.setPage(LibraryUI::TreePassed, &counting);
        page.show();
        // Needs no sign-in, as the single ask counted below shows, and gives lastClickedText a
        // known value that the refused click must leave alone.
        click(page, LibraryUI::kHistory);
        emit page.tree()->itemClicked(page.treeItem(category.toLatin1().constData()), 0);
        QCOMPARE(signIn.asked, 1);
        QVERIFY(counting.activated.isEmpty());
        QCOMPARE(page.lastClickedText(), QString("History Prints"));
        QCOMPARE(page.currentPageLabel()->text(), QString("0"));
        QCOMPARE(page.totalPageLabel()->text(), QString("0"));
        QVERIFY(!page.nextButton()->isEnabled());
        QVERIFY(!page.previousButton()->isEnabled());
        // Lets the event loop run so that a request sent by mistake could arrive; counted at once,
        // it would be missed.
        QTest::qWait(50);
        QCOMPARE(m_service.requests().size(), 0);
    }

    // The shown category chosen again while a download runs would drop the download.
    void downloadGuard()
    {
        BoxRecorder boxes;
        LibraryUI page;
        CountingPage busy;
        // One page serves both categories, so its list gives a single sequence of activations
        // across them.
        page.setPage(LibraryUI::TreeHistory, &busy);
        page.setPage(LibraryUI::TreeLocal, &busy);
        page.show();
        click(page, LibraryUI::kLocal);
        // Set after the first click, so that click activates Local normally and the next one
        // repeats the shown category during a download.
        busy.busy = true;
        click(page, LibraryUI::kLocal);
        QCOMPARE(boxes.texts(), QStringList{"Slice file is downloading. Please try again later."});
        QCOMPARE(boxes.titles(), QStringList{"Warning"});
        // Still the one activation from the first click: the warned click never reached the page.
        QCOMPARE(busy.activated, QList<int>{LibraryUI::TreeLocal});
        // Another category, and then this one again, is let through.
        click(page, LibraryUI::kHistory);
        // busy is still true, but History is the shown category by now, so choosing Local is a
        // change and passes without a warning.
        click(page, LibraryUI::kLocal);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(busy.activated, QList<int>({LibraryUI::TreeLocal, LibraryUI::TreeHistory, LibraryUI::TreeLocal}));
        // A printer-type change chooses the shown category again: the same warning, nothing rebuilt.
        page.updateType("TORVU PRO");
        QCOMPARE(boxes.boxes().size(), 2);
        // The type change added a second box but no activation.
        QCOMPARE(busy.activated.size(), 3);
        busy.busy = false;
        // With the download over, the same kind of call goes through and becomes the fourth
        // activation.
        page.updateType("TORVU 2");
        QCOMPARE(busy.activated.size(), 4);
    }

    // The rows fix ten entries to a page with the total rounded up: 10 entries give 1 page, 11
    // give 2 and 25 give 3. Page 0 is displayed as 1 when there are entries, and as 0 when there
    // are none.
    void pager_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("empty") << 0 << 0 << "0"
                               << "0" << false << false;
        QTest::newRow("one entry") << 0 << 1 << "1"
                                   << "1" << false << false;
        QTest::newRow("exactly ten") << 0 << 10 << "1"
                                     << "1" << false << false;
        QTest::newRow("eleven") << 0 << 11 << "1"
                                << "2" << false << true;
        QTest::newRow("first of 25") << 0 << 25 << "1"
                                     << "3" << false << true;
        QTest::newRow("middle of 25") << 2 << 25 << "2"
                                      << "3" << true << true;
        QTest::newRow("last of 25") << 3 << 25 << "3"
                                    << "3" << true << false;
        // A page beyond the total is not clamped: 4 of 3 stays on the label, with the way back
        // enabled and the way forward not.
        QTest::newRow("past the end") << 4 << 25 << "4"
                                      << "3" << true << false;
    }
    void pager()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(QString, current);
        QFETCH(QString, total);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        LibraryUI library;
        library.paging(page, count);
        QCOMPARE(library.currentPageLabel()->text(), current);
        QCOMPARE(library.totalPageLabel()->text(), total);
        QCOMPARE(library.previousButton()->isEnabled(), previous);
        QCOMPARE(library.nextButton()->isEnabled(), next);
    }

    void signOutResetsOnlySignedInCategories_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("reset");
        QTest::newRow("local") << "Local Prints" << false;
        QTest::newRow("rejected") << "Rejected" << true;
    }
    void signOutResetsOnlySignedInCategories()
    {
        QFETCH(QString, category);
        QFETCH(bool, reset);
        FakeSignIn signIn;
        // Rejected lies behind the sign-in, so its row has to be let in before the sign-out can
        // reset it.
        signIn.accept = true;
        BoxRecorder boxes;
        LibraryUI page;
        CountingPage counting;
        page.setPage(LibraryUI::TreeLocal, &counting);
        page.setPage(LibraryUI::TreeRejected, &counting);
        page.show();
        emit page.tree()->itemClicked(page.treeItem(category.toLatin1().constData()), 0);
        // Page 2 of 3 has a label other than 0 and an enabled next button, so a reset shows in
        // both. The counting page leaves the pager alone.
        page.paging(2, 25);
        // The frame has to react to the user object itself; nothing is clicked after this.
        TevkStore::User::getInstance().Logout();
        QCOMPARE(page.currentPageLabel()->text(), QString(reset ? "0" : "2"));
        QCOMPARE(page.nextButton()->isEnabled(), !reset);
    }

    // The tree's menus: one action on the categories that have one, none elsewhere.
    void treeMenus_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("local") << "Local Prints" << QStringList{"Select Folder"};
        QTest::newRow("purchased") << "Purchased Prints" << QStringList{"Reload"};
        QTest::newRow("history") << "History Prints" << QStringList();
        QTest::newRow("examples") << "Example Projects" << QStringList();
        QTest::newRow("review state") << "Rejected" << QStringList();
    }
    void treeMenus()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, actions);
        LibraryUI page;
        // The tree needs a real layout, because visualItemRect gives an empty rectangle for an
        // item that is not in view.
        page.resize(800, 600);
        page.show();
        QTreeWidgetItem* item = page.treeItem(category.toLatin1().constData());
        // In viewport coordinates, which is why the event below is sent to the viewport and not to
        // the tree.
        const QPoint at = page.tree()->visualItemRect(item).center();
        QStringList seen;
        bool menuShown = false;
        // Declared after the variables its lambda captures by reference, so it is destroyed before
        // them.
        QTimer closer;
        // A menu run with exec() would hold up sendEvent until it closes. The timer keeps firing
        // in the menu's own event loop, where it notes the actions and closes the menu.
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuShown = true;
                for (QAction* action : popup->actions())
                    seen << action->text();
                // Closing in the same tick keeps the next tick from adding the texts a second
                // time.
                popup->close();
            }
        });
        // Has to run before the event is sent, since nothing after sendEvent executes while a menu
        // blocks.
        closer.start(10);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, page.tree()->viewport()->mapToGlobal(at));
        const bool handled = QApplication::sendEvent(page.tree()->viewport(), &event) && event.isAccepted();
        Q_UNUSED(handled)
        QCOMPARE(menuShown, !actions.isEmpty());
        QCOMPARE(seen, actions);
    }

    // The conversion entry refuses children and reports false. Local starts without any, so the
    // added one is child 0.
    void addTreeItem()
    {
        LibraryUI page;
        QVERIFY(!page.addTreeItem(LibraryUI::TreeConvertSLC, "x"));
        QVERIFY(page.addTreeItem(LibraryUI::TreeLocal, "child"));
        QCOMPARE(page.treeItem(LibraryUI::kLocal)->childCount(), 1);
        QCOMPARE(page.treeItem(LibraryUI::kLocal)->child(0)->text(0), QString("child"));
    }

    // Names in one family match even when they differ, as TORVU 2 BETA and TORVU 2 OL do. A name
    // outside the families matches itself, but an empty name does not match even another empty
    // one.
    void sameSeries_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("plus on pro jvx") << "TORVU PLUS"
                                         << "TORVU PRO JVX" << true;
        QTest::newRow("torvu 2 family") << "TORVU 2 BETA"
                                        << "TORVU 2 OL" << true;
        QTest::newRow("across families") << "TORVU 2"
                                         << "TORVU PRO" << false;
        QTest::newRow("equal names outside the groups") << "TORVU 2 PRO"
                                                        << "TORVU 2 PRO" << true;
        QTest::newRow("image series never on vector") << "TORVU C"
                                                      << "TORVU PRO" << false;
        QTest::newRow("qx 8") << "QX 8"
                              << "QX 8" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
    }
    void sameSeries()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        // Compared both ways round, since the answer must not depend on which name comes first.
        QCOMPARE(LibraryUI::isSameSeries(a, b), same);
        QCOMPARE(LibraryUI::isSameSeries(b, a), same);
    }

    // A purchased job's name ends before the last underscore, so a_b_52.kstl gives a_b. A local
    // job loses just its final extension: my.part.kstl gives my.part, and Bracket_52.kstl keeps
    // its _52.
    void jobName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("purchased");
        QTest::addColumn<QString>("name");
        QTest::newRow("purchased") << "/p/Bracket_52.kstl" << true << "Bracket";
        QTest::newRow("purchased, two marks") << "/p/a_b_52.kstl" << true << "a_b";
        // Without an underscore a purchased file yields an empty name, not its base name.
        QTest::newRow("purchased without mark") << "/p/Bracket.kstl" << true << "";
        QTest::newRow("local with dots") << "/l/my.part.kstl" << false << "my.part";
        QTest::newRow("local with mark") << "/l/Bracket_52.kstl" << false << "Bracket_52";
    }
    void jobName()
    {
        QFETCH(QString, path);
        QFETCH(bool, purchased);
        QFETCH(QString, name);
        QCOMPARE(LibraryUI::jobNameOf(path, purchased), name);
    }

    // The rows with JVX or OL at the end expect true; the J in TORVU J alone is not enough.
    void fastMode_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("fast");
        QTest::newRow("j") << "TORVU J" << false;
        QTest::newRow("j jvx") << "TORVU J JVX" << true;
        QTest::newRow("pro ol") << "TORVU PRO OL" << true;
        QTest::newRow("pro") << "TORVU PRO" << false;
    }
    void fastMode()
    {
        QFETCH(QString, type);
        QFETCH(bool, fast);
        // printerSupportJVX takes no argument, so the type is handed over through this shared
        // setting. It is not restored afterwards, so a test that depends on a type has to set its
        // own.
        TevkUtils::setPrinterTypeName(type);
        QCOMPARE(LibraryUI::printerSupportJVX(), fast);
    }
};

TEVK_TEST_MAIN(TestLibraryFrame)
#include "tst_library_frame.moc"
