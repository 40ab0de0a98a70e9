// The local and history job lists against real folders: the job format of the printer type, the
// names and sizes shown, paging, renaming, deleting after a question, the folder chooser and the
// history folder that follows the printer type.
#include "LabelUI.h"
#include "LibraryUI.h"
#include "LocalItem.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkFolderLister.h"
#include "TevkLocalJobsPage.h"
#include "TevkModalAnswerer.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceView.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"
#include "helper_library.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The history folder behind TEMP_DIR depends on the type set here, so a test must call this before
// it asks for that folder. A library page already showing the history follows within the call.
void setType(const QString& type)
{
    TevkUtils::setPrinterTypeName(type);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

void setLocalFolder(const QString& folder)
{
    QSettings settings;
    settings.setValue("DefaultFolders/localSlicesFolder", folder);
}

// Reads column 1, where the job names are. A row without an item there is skipped, so a page that
// is not full gives fewer names than the table has rows.
QStringList shownNames(QTableWidget* table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem* item = table->item(row, 1))
            names << item->text();
    return names;
}

// For jobs written without distinct ages: their place in the newest-first list is not settled, so
// such tests compare sets.
QSet<QString> asSet(const QStringList& list)
{
    return QSet<QString>(list.begin(), list.end());
}

// Sorted by name, so that expected lists can be written in a fixed order. Hidden files are left
// out, and a folder that does not exist gives an empty list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// count jobs named prefix0000.kstl, ... : enough of them and the folder is read on a worker.
bool writeJobs(const QString& folder, const QString& prefix, int count)
{
    // The number is padded to four digits: prefix old and i = 7 give old0007.kstl. The first file
    // that cannot be opened or written ends the loop, and the earlier ones stay.
    for (int i = 0; i < count; ++i) {
        QFile file(QString("%1/%2%3.kstl").arg(folder, prefix).arg(i, 4, 10, QChar('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write("j") != 1)
            return false;
    }
    return true;
}

// True for an empty list too, so callers check the number of names first.
bool allStartWith(const QStringList& names, const QString& prefix)
{
    return std::all_of(names.begin(), names.end(), [&](const QString& name) { return name.startsWith(prefix); });
}

// Every listing on the pool has ended and whatever it queued for the GUI thread has been handled.
void drainListings()
{
    // The wait comes first: a reading still running could otherwise queue its result after the
    // events were handled, and a late row would escape the checks that follow.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Except for recentJobsList, the tests write job files to a temporary folder or to the history
// folder of the printer type, open a LibraryUI, choose a list through click and compare the page
// with what is on disk. The page is made inside the test because folder, type and chooser are
// process-wide state that init sets first. Small folders can be checked right after the click;
// where the folder watcher or a worker takes part, the test waits with QTRY_COMPARE or
// drainListings.
class TestLocalJobs : public QObject
{
    Q_OBJECT
private:
    TevkFakeHttpService m_service;
    // Made anew by init before each test row; resetting it deletes the previous folder with its
    // files.
    QScopedPointer<QTemporaryDir> m_dir;

    QString folder() const { return m_dir->path(); }
    // Emits the signal of a real click on the tree entry. The list is filled when the call
    // returns, unless the folder is large enough for a worker.
    static void click(LibraryUI& page, const char* text) { emit page.tree()->itemClicked(page.treeItem(text), 0); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        TevkCloudAddress::setBase(m_service.baseAddress());
    }
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        setLocalFolder(folder());
        setType("TORVU PRO");
        TevkLocalJobsPage::setFolderChooser(nullptr);
    }
    // The chooser is replaced because one set by a test may refer to that test's local variables.
    // The history folders lie side by side, named after the type; a test that uses a further type
    // has to add it to the list here, or its files stay for later tests.
    void cleanup()
    {
        TevkLocalJobsPage::setFolderChooser([](const QString&, const QString&) { return QString(); });
        // The history folder of every type is shared by the whole run.
        for (const char* type : {"TORVU PRO", "TORVU C", "TORVU B", "TORVU 2"}) {
            const QString history =
                QFileInfo(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR")).dir().filePath(QString::fromLatin1(type));
            for (const QString& name : filesIn(history))
                QFile::remove(history + "/" + name);
        }
    }

    void listsOnlyTheFormatOfTheType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QStringList>("names");
        // The suffix decides: TORVU C and TORVU B list .kcode files, TORVU PRO and TORVU 2 list
        // .kstl files. Names are shown without the suffix.
        QTest::newRow("image series, local") << "TORVU C" << false << QStringList{"b"};
        QTest::newRow("image series B, local") << "TORVU B" << false << QStringList{"b"};
        QTest::newRow("vector series, local") << "TORVU PRO" << false << QStringList{"a"};
        QTest::newRow("image series, history") << "TORVU C" << true << QStringList{"b"};
        QTest::newRow("vector series, history") << "TORVU 2" << true << QStringList{"a"};
    }
    void listsOnlyTheFormatOfTheType()
    {
        QFETCH(QString, type);
        QFETCH(bool, history);
        QFETCH(QStringList, names);
        setType(type);
        const QString where = history ? CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR") : folder();
        for (const char* name : {"a.kstl", "b.kcode", "c.txt"})
            QVERIFY(writeFile(where, name, "job"));
        LibraryUI page;
        page.show();
        click(page, history ? LibraryUI::kHistory : LibraryUI::kLocal);
        QCOMPARE(shownNames(page.localTable()), names);
        QCOMPARE(page.currentPageLabel()->text(), QString("1"));
    }

    void namesAndSizes()
    {
        // 1536000 / 1024 = 1500, shown as 1500KB. The -10 makes the file older than big.kstl, so
        // it comes second.
        QVERIFY(writeFile(folder(), "model.final.kstl", QByteArray(1536000, 'j'), -10));
        QFile big(folder() + "/big.kstl");
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(1500000000)); // sparse: nothing is written
        big.close();
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        QTableWidget* table = page.localTable();
        QCOMPARE(shownNames(table), QStringList({"big", "model.final"}));
        // 1500000000 / 1024 = 1464843.75, rounded to six significant digits in exponent form. The
        // 3000000000 bytes below exceed a signed 32-bit integer and give 2929687.5, shown as
        // 2.92969e+06.
        QCOMPARE(table->item(0, 4)->text(), QString("1.46484e+06KB"));
        QCOMPARE(table->item(1, 4)->text(), QString("1500KB"));
        QCOMPARE(TabelItem::sizeText(3000000000.0 / 1024), QString("2.92969e+06KB"));
        QVERIFY(table->cellWidget(0, 0));
        QVERIFY(table->cellWidget(0, 2));
        QCOMPARE(page.jobsPage()->localItems().first()->Name(), QFileInfo(big).absoluteFilePath());
    }

    // 25 jobs make pages of 10, 10 and 5. The ages run from 0 for job00 to -240 for job24, so
    // newest first is also the order of the numbers.
    void pagesOfTen()
    {
        // Newest first: job00 is the newest.
        for (int i = 0; i < 25; ++i)
            QVERIFY(writeFile(folder(), QString("job%1.kstl").arg(i, 2, 10, QChar('0')), "j", -i * 10));
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        QCOMPARE(page.totalPageLabel()->text(), QString("3"));
        QCOMPARE(shownNames(page.localTable()).first(), QString("job00"));
        QVERIFY(page.nextButton()->isEnabled());
        QVERIFY(!page.previousButton()->isEnabled());
        page.nextButton()->click();
        page.nextButton()->click();
        QCOMPARE(page.currentPageLabel()->text(), QString("3"));
        QCOMPARE(shownNames(page.localTable()), QStringList({"job20", "job21", "job22", "job23", "job24"}));
        for (int row = 5; row < 10; ++row)
            QVERIFY(!page.localTable()->item(row, 1) && !page.localTable()->cellWidget(row, 0));
        QVERIFY(!page.nextButton()->isEnabled());
        // Called directly, because a disabled button ignores click(); the last page is the limit.
        page.jobsPage()->nextPage(LibraryUI::TreeLocal, 3);
        QCOMPARE(page.currentPageLabel()->text(), QString("3"));
        // A new file relists the folder and keeps the page shown.
        QVERIFY(writeFile(folder(), "job25.kstl", "j", -300));
        // The age -300 is beyond job24's -240, so the new job goes to the end and page 3 grows
        // from 5 rows to 6. The folder watcher starts the relisting, hence the wait.
        QTRY_COMPARE(page.jobsPage()->localItems().size(), 26);
        QCOMPARE(page.currentPageLabel()->text(), QString("3"));
        QCOMPARE(shownNames(page.localTable()).size(), 6);
        page.previousButton()->click();
        QCOMPARE(shownNames(page.localTable()).first(), QString("job10"));
        // A page shown again has its picture and print cells again, and they are its own.
        page.previousButton()->click();
        // Runs the event loop, so that cell widgets whose deletion was deferred when the page was
        // left are gone before it is filled again.
        QTest::qWait(10);
        page.nextButton()->click();
        QTest::qWait(10);
        page.previousButton()->click();
        QTest::qWait(10);
        QCOMPARE(shownNames(page.localTable()).first(), QString("job00"));
        for (int row = 0; row < 10; ++row) {
            LocalItem* item = page.jobsPage()->localItems().at(row);
            QVERIFY(item->pImgLabel() && item->pBtnPirnt());
            QCOMPARE(page.localTable()->cellWidget(row, 0), item->pImgLabel());
            QCOMPARE(page.localTable()->cellWidget(row, 2), item->pBtnPirnt());
        }
    }

    // A second click on the same header section turns the order round; another section starts anew.
    void headerOrder()
    {
        // Age, name and size each give a different order: newest first a, c, b; by name a, b, c;
        // largest first c, b, a.
        QVERIFY(writeFile(folder(), "b.kstl", "bb", -30));
        QVERIFY(writeFile(folder(), "a.kstl", "a", -10));
        QVERIFY(writeFile(folder(), "c.kstl", "ccc", -20));
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        QCOMPARE(shownNames(page.localTable()), QStringList({"a", "c", "b"}));
        emit page.localTable()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(shownNames(page.localTable()), QStringList({"a", "b", "c"}));
        emit page.localTable()->horizontalHeader()->sectionClicked(1);
        QCOMPARE(shownNames(page.localTable()), QStringList({"c", "b", "a"}));
        emit page.localTable()->horizontalHeader()->sectionClicked(4);
        QCOMPARE(shownNames(page.localTable()), QStringList({"c", "b", "a"}));
        emit page.localTable()->horizontalHeader()->sectionClicked(4);
        QCOMPARE(shownNames(page.localTable()), QStringList({"a", "b", "c"}));
        // Columns without a key change nothing.
        emit page.localTable()->horizontalHeader()->sectionClicked(2);
        QCOMPARE(shownNames(page.localTable()), QStringList({"a", "b", "c"}));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        // A name is accepted when it is free in the folder and is a plain, visible file name. With
        // ../c the job would leave the folder, and with b it would take another job's place.
        QTest::newRow("free name") << "c" << true;
        QTest::newRow("onto another job") << "b" << false;
        QTest::newRow("separator") << "../c" << false;
        QTest::newRow("backslash") << "x\\c" << false;
        QTest::newRow("hidden") << ".c" << false;
        QTest::newRow("empty") << "" << false;
    }
    void rename()
    {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        QVERIFY(writeFile(folder(), "a.kstl", "job a", -10));
        QVERIFY(writeFile(folder(), "b.kstl", "job b", -20));
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        QTableWidgetItem* cell = page.localTable()->item(0, 1);
        QCOMPARE(cell->text(), QString("a"));
        // The double click marks the cell as being edited; the text set afterwards is then taken
        // as the new name, and the file is renamed within setText.
        emit page.localTable()->itemDoubleClicked(cell);
        cell->setText(newName);
        if (renamed) {
            QVERIFY(boxes.boxes().isEmpty());
            QCOMPARE(filesIn(folder()), QStringList({"b.kstl", newName + ".kstl"}));
            QTRY_COMPARE(asSet(shownNames(page.localTable())), QSet<QString>({"b", newName}));
            return;
        }
        // One message and no more: putting the old name back changes the cell's text again, and
        // that must not count as another rename.
        QCOMPARE(boxes.texts(), QStringList{"Failed to rename slice file."});
        QCOMPARE(cell->text(), QString("a"));
        QCOMPARE(page.localTable()->item(1, 1)->text(), QString("b"));
        QCOMPARE(filesIn(folder()), QStringList({"a.kstl", "b.kstl"}));
        QFile b(folder() + "/b.kstl");
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("job b"));
    }

    // A cell placed by a later fill is no cell under edit.
    void editEndsWithTheFill()
    {
        QVERIFY(writeFile(folder(), "a.kstl", "a", -10));
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        emit page.localTable()->itemDoubleClicked(page.localTable()->item(0, 1));
        page.jobsPage()->onUpdateTableWidget();
        // Fetched anew, since the fill may have replaced the item. With the edit ended, a changed
        // text renames no file and brings up no message.
        page.localTable()->item(0, 1)->setText("z");
        QCOMPARE(filesIn(folder()), QStringList{"a.kstl"});
        QVERIFY(boxes.boxes().isEmpty());
    }

    void deleteAsksAndRemovesOnlyTheShownFormat_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        // Answer 1 confirms and 2 cancels. What remains is given in name order; n.kcode stays in
        // each row because TORVU PRO, set by init, does not list it.
        QTest::newRow("delete, cancelled") << false << 2 << QStringList({"n.kcode", "n.kstl", "o.kstl"});
        QTest::newRow("delete") << false << 1 << QStringList({"n.kcode", "o.kstl"});
        QTest::newRow("clear, cancelled") << true << 2 << QStringList({"n.kcode", "n.kstl", "o.kstl"});
        QTest::newRow("clear") << true << 1 << QStringList({"n.kcode"});
    }
    void deleteAsksAndRemovesOnlyTheShownFormat()
    {
        QFETCH(bool, all);
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        const QString history = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
        // The n files are newer (-1 against -100), so n.kstl is in row 0, the row made current
        // below for the single delete.
        for (const char* name : {"n.kstl", "n.kcode", "o.kstl"})
            QVERIFY(writeFile(history, name, "j", name[0] == 'n' ? -1 : -100));
        // Same name in the local folder: deleting from the history must not touch it.
        QVERIFY(writeFile(folder(), "n.kstl", "local"));
        BoxRecorder boxes;
        boxes.setAnswer(answer);
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kHistory);
        page.localTable()->setCurrentCell(0, 1);
        if (all)
            page.jobsPage()->onDeleteAllFile();
        else
            page.jobsPage()->onDeleteFile();
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(filesIn(history), left);
        QCOMPARE(filesIn(folder()), QStringList{"n.kstl"});
    }

    void missingLocalFolder_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void missingLocalFolder()
    {
        QFETCH(bool, choose);
        // Points at a folder that was never made, so choosing the local list brings up the folder
        // chooser.
        setLocalFolder(folder() + "/gone");
        QTemporaryDir other;
        QVERIFY(writeFile(other.path(), "x.kstl", "x"));
        QVERIFY(writeFile(other.path(), "y.kstl", "y"));
        QStringList asked;
        TevkLocalJobsPage::setFolderChooser([&](const QString& title, const QString&) {
            asked << title;
            return choose ? other.path() : QString();
        });
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        QCOMPARE(asked, QStringList{"Directe to Local Directory"});
        if (!choose) {
            QCOMPARE(boxes.texts(), QStringList{"Please directe to the folder where the custom slices are stored."});
            QVERIFY(page.jobsPage()->localItems().isEmpty());
            return;
        }
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(asSet(shownNames(page.localTable())), QSet<QString>({"x", "y"}));
        QCOMPARE(page.jobsPage()->localItems().size(), 2);
        QCOMPARE(QSettings().value("DefaultFolders/localSlicesFolder").toString(), other.path());
    }

    // A job sliced while another page of the window is shown is listed once the library page is
    // shown again, without choosing History Prints anew.
    void historyShowsTheFolderWhenShownAgain()
    {
        const QString history = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
        QVERIFY(writeFile(history, "old.kstl", "o", -100));
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kHistory);
        QCOMPARE(shownNames(page.localTable()), QStringList{"old"});
        page.hide();
        QVERIFY(writeFile(history, "new.kstl", "n"));
        // Past the watcher's word and its settling (150 ms), all while the page is hidden.
        QTest::qWait(700);
        drainListings();
        // While hidden, the table keeps its old rows although the new file is there; the change
        // appears after show().
        QCOMPARE(shownNames(page.localTable()), QStringList{"old"});
        page.show();
        QTRY_COMPARE(shownNames(page.localTable()), QStringList({"new", "old"}));
        QCOMPARE(page.currentType(), LibraryUI::TreeHistory);
    }

    void historyFollowsThePrinterType()
    {
        setType("TORVU PRO");
        QVERIFY(writeFile(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR"), "pro.kstl", "p"));
        setType("TORVU 2");
        QVERIFY(writeFile(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR"), "two.kstl", "t"));
        setType("TORVU PRO");
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kHistory);
        QCOMPARE(shownNames(page.localTable()), QStringList{"pro"});
        // The next two checks do not wait: the open page has to switch to the new type's folder
        // before setType returns.
        setType("TORVU 2");
        QCOMPARE(page.currentType(), LibraryUI::TreeHistory);
        QCOMPARE(shownNames(page.localTable()), QStringList{"two"});
        // The new folder is watched.
        QVERIFY(writeFile(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR"), "second.kstl", "s", -100));
        QTRY_COMPARE(shownNames(page.localTable()), QStringList({"two", "second"}));
    }

    void previewOfAnEmptyJobOpensNoViewer()
    {
        // A file of zero bytes is still listed, so it can be chosen; the preview then ends in a
        // message box.
        QVERIFY(writeFile(folder(), "empty.kstl", QByteArray()));
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        page.localTable()->setCurrentCell(0, 1);
        page.jobsPage()->onPreviewSlice();
        QCOMPARE(boxes.titles(), QStringList{"Open Slice Error"});
        QCOMPARE(boxes.texts(), QStringList{"No slice in current file."});
    }

    void previewOpensTheViewer_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("golden");
        QTest::newRow("first series") << "TORVU PRO"
                                      << "series1.kstl";
        QTest::newRow("second series") << "TORVU 2"
                                       << "series2.kstl";
    }
    void previewOpensTheViewer()
    {
        QFETCH(QString, type);
        QFETCH(QString, golden);
        setType(type);
        QVERIFY(placeFile(QString(TEVK_FIXTURES_DIR) + "/jobs/" + golden, folder(), "part.kstl"));
        BoxRecorder boxes;
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        page.localTable()->setCurrentCell(0, 1);
        // Has to be ready before onPreviewSlice, which does not return until the modal window is
        // closed.
        TevkModalAnswerer answerer;
        QString shown;
        answerer.act([&](QWidget* modal) {
            // Type and size are noted while the window exists. The text tells a missing viewer
            // from one of the wrong size when the comparison fails.
            if (auto* view = qobject_cast<TevkSliceView*>(modal))
                shown = view->size() == QSize(1024, 720) ? "viewer" : "viewer of another size";
            modal->close();
        });
        page.jobsPage()->onPreviewSlice();
        QVERIFY(answerer.answered());
        QCOMPARE(shown, QString("viewer"));
        QVERIFY(boxes.boxes().isEmpty());
    }

    // A large folder is read on a worker; choosing another folder meanwhile lists that one, and
    // nothing of the first reading shows up afterwards. The first folder is far larger, so its
    // reading ends last.
    void secondListingReplacesTheFirst()
    {
        QVERIFY(writeJobs(folder(), "old", 3000));
        QTemporaryDir other;
        QVERIFY(writeJobs(other.path(), "new", 2 * TevkFolderLister::kInlineEntries));
        LibraryUI page;
        page.show();
        click(page, LibraryUI::kLocal);
        // The worker's result arrives through the event loop, which has not run since the click,
        // so the reading is still on and no row is there yet.
        QVERIFY(page.jobsPage()->isListing());
        QVERIFY(page.jobsPage()->localItems().isEmpty());
        TevkLocalJobsPage::setFolderChooser([&](const QString&, const QString&) { return other.path(); });
        page.jobsPage()->onChangeLocalFolder();
        QTRY_COMPARE_WITH_TIMEOUT(page.jobsPage()->localItems().size(), 2 * TevkFolderLister::kInlineEntries, 10000);
        // Lets the first reading end and deliver what it has; if its result were not dropped, the
        // size and names checked next would show old jobs.
        drainListings();
        QVERIFY(!page.jobsPage()->isListing());
        QCOMPARE(page.jobsPage()->localItems().size(), 2 * TevkFolderLister::kInlineEntries);
        QStringList listed;
        for (LocalItem* row : page.jobsPage()->localItems())
            listed << QFileInfo(row->Name()).fileName();
        QVERIFY(allStartWith(listed, "new"));
        QCOMPARE(shownNames(page.localTable()).size(), LibraryUI::kPageSize);
        QVERIFY(allStartWith(shownNames(page.localTable()), "new"));
        // Rounds up: with a page size of 10, 25 jobs would give (25 + 9) / 10 = 3 pages.
        QCOMPARE(page.pageCount(), (2 * TevkFolderLister::kInlineEntries + LibraryUI::kPageSize - 1) / LibraryUI::kPageSize);
    }

    void pageClosedWhileListing_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }
    void pageClosedWhileListing()
    {
        QFETCH(bool, destroyed);
        QVERIFY(writeJobs(folder(), "job", 3000));
        auto* page = new LibraryUI;
        page->show();
        click(*page, LibraryUI::kLocal);
        QVERIFY(page->jobsPage()->isListing());
        if (destroyed) {
            // The page goes while its folder is being read. The drain then handles whatever the
            // worker queued, and the row passes if nothing reaches the deleted page.
            delete page;
            drainListings();
            return;
        }
        // Hiding drops the reading: after the drain the page is no longer listing, and none of the
        // 3000 jobs has been put in.
        page->hide();
        drainListings();
        QVERIFY(!page->jobsPage()->isListing());
        QVERIFY(page->jobsPage()->localItems().isEmpty());
        QVERIFY(shownNames(page->localTable()).isEmpty());
        // Shown again, the page lists the folder afresh.
        page->show();
        click(*page, LibraryUI::kLocal);
        QTRY_COMPARE_WITH_TIMEOUT(page->jobsPage()->localItems().size(), 3000, 10000);
        delete page;
    }

    void recentJobsList_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // The list holds eleven entries at most: 10 become 11, while at 11 the new one pushes an
        // old one out.
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("ten") << 10 << 11;
        QTest::newRow("eleven") << 11 << 11;
    }
    void recentJobsList()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QStringList list;
        for (int i = 0; i < before; ++i)
            list << QString("old%1").arg(i);
        QSettings().setValue("TevkStroe/slice", list);
        // Works on the setting alone, without a page. The new name goes to the front, and old0,
        // first until then, moves to second place.
        QVERIFY(TevkLocalJobsPage::addHistorySlice("new"));
        const QStringList stored = QSettings().value("TevkStroe/slice").toStringList();
        QCOMPARE(stored.size(), after);
        QCOMPARE(stored.first(), QString("new"));
        if (before > 0)
            QCOMPARE(stored.at(1), QString("old0"));
    }
};

TEVK_TEST_MAIN(TestLocalJobs)
#include "tst_local_jobs.moc"
