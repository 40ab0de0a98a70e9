// SLC conversion from the library: the rows of the watched folder, the convert control with its
// settings window against the real converter, its failures, and the resin list it follows.
#include "ConvertSLCToSliceItem.h"
#include "LibraryUI.h"
#include "TevkMessageBox.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSlcConvertPage.h"
#include "TevkSlcFile.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "TevkTestScreens.h"
#include "convertButtonWidget.h"
#include "convertFileParamWidget.h"
#include "helper_libmodels.h"
#include "helper_library.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QMap>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Returns false when the file does not open or takes fewer bytes than given, so callers can wrap
// it in QVERIFY. WriteOnly truncates, so an existing file is replaced. The QFile closes on return,
// which puts the bytes on disk before the caller goes on.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// The tests share the resin added in initTestCase, the QSettings key of the watched folder and
// static hooks such as the folder chooser. A test that needs a particular folder or answer
// therefore sets it before it builds or clicks anything.
class TestSlcConvert : public QObject
{
    Q_OBJECT
private:
    // Id of the test resin. It is the item data looked up in the resin box and the last argument
    // of recieveConvertParam.
    int m_resin = 0;

    // Emits the tree's own signal, so the page reacts as to a click without needing the item's
    // place on screen.
    static void clickSlcCategory(LibraryUI& page)
    {
        QTreeWidgetItem* item = page.treeItem(LibraryUI::kConvertSlc);
        QVERIFY(item);
        emit page.tree()->itemClicked(item, 0);
    }

private slots:
    void initTestCase()
    {
        m_resin = addSlcTestResin("library slc");
        // The printer type becomes part of the job's name and decides its ending, so the tests
        // below can expect files such as "part_TORVU 2.kstl".
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
    }
    // Runs before each data row too. Tests can thus count boxes per row, and
    // existingJobNeedsConsent calls recordBoxes again to choose its answer.
    void init() { LibModels::recordBoxes(); }
    void cleanup()
    {
        LibModels::stopRecordingBoxes();
        // The chooser is static and the tests install lambdas that capture their locals by
        // reference. Left in place, one would be called after those locals are gone.
        convertFileParamWidget::setFolderChooser({});
    }

    // The unit stays KB at each of these sizes. 1000000 / 1024 is 976.5625, shown as 976.56, and
    // 1536000000 / 1024 is 1500000, which comes out in exponent form.
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("2048") << qint64(2048) << "2KB";
        QTest::newRow("a million") << qint64(1000000) << "976.56KB";
        QTest::newRow("1.5 GB") << qint64(1536000000) << "1.5e+06KB";
        QTest::newRow("empty") << qint64(0) << "0KB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        ConvertSLCToSliceItem row;
        // The bytes pass through the row first, so its setter and getter must carry 1536000000
        // unchanged before the text is made.
        row.setSize(bytes);
        QTEST(TabelItem::sizeText(row.fileSize()), "text");
    }

    // The SLC's name is cut at its first dot, so "gear.rev.slc" gives "gear", and the printer type
    // follows after an underscore. The ending depends on the type alone: .kstl for "TORVU 2",
    // .kcode for "TORVU C".
    void jobNames_data()
    {
        QTest::addColumn<QString>("slc");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("job");
        QTest::newRow("first dot") << "/in/gear.rev.slc"
                                   << "TORVU 2"
                                   << "/out/gear_TORVU 2.kstl";
        QTest::newRow("image series") << "/in/part.SLC"
                                      << "TORVU C"
                                      << "/out/part_TORVU C.kcode";
    }
    void jobNames()
    {
        QFETCH(QString, slc);
        QFETCH(QString, type);
        QTEST(convertButtonWidget::jobBasePath("/out", slc, type) + convertButtonWidget::jobExtension(type), "job");
    }

    void folderIsWatched()
    {
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath("a.slc"), TevkSlcFile::twoSquareLayers()));
        // The upper-case ending counts as an SLC file. The text file and the directory named
        // folder.slc below must not.
        QVERIFY(write(dir.filePath("b.SLC"), TevkSlcFile::twoSquareLayers()));
        QVERIFY(write(dir.filePath("notes.txt"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("folder.slc"));
        // Set before the page is built and its category clicked, so that the first listing already
        // reads this folder.
        QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", dir.path());
        LibraryUI page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* slcPage = static_cast<TevkSlcConvertPage*>(page.page(LibraryUI::TreeConvertSLC));
        QVERIFY(slcPage);
        clickSlcCategory(page);
        // Two of the four entries are listed, and without a wait: for a folder this small the rows
        // are there when the click returns.
        QCOMPARE(slcPage->items().size(), 2);
        // Columns of the table as the tests use them: 1 is the file's base name, 2 the convert
        // control, 3 the modification time and 4 the size.
        QCOMPARE(page.convertTable()->item(0, 4)->text().endsWith("KB"), true);
        QVERIFY(qobject_cast<convertButtonWidget*>(page.convertTable()->cellWidget(0, 2)));
        page.resize(1100, 650);
        TevkTestScreens::saveScreenshot(&page, "library-slc-table");

        // A new file relists.
        QVERIFY(write(dir.filePath("c.slc"), TevkSlcFile::twoSquareLayers()));
        // The notice of a changed folder arrives through the event loop, which QTRY_COMPARE keeps
        // running until the count fits or its time is up.
        QTRY_COMPARE(slcPage->items().size(), 3);
        // A renamed one too, though the count stays.
        QVERIFY(QFile::rename(dir.filePath("a.slc"), dir.filePath("renamed.slc")));
        // The name column leaves out the ending, so the exact match is for "renamed". Waiting for
        // the count would prove nothing here, as it is 3 before and after.
        QTRY_VERIFY(page.convertTable()->findItems("renamed", Qt::MatchExactly).size() == 1);
        QCOMPARE(slcPage->items().size(), 3);
        // A job written beside them changes nothing.
        const QList<ConvertSLCToSliceItem*> before = slcPage->items();
        // Writing the job changes the folder just as a new SLC does. The lists compared below hold
        // pointers, so they are equal only if the row objects were kept and not made again.
        QVERIFY(write(dir.filePath("c_TORVU 2.kstl"), "job"));
        // Gives a late relist time to happen; a comparison made at once would pass before the
        // folder's notice arrived.
        QTest::qWait(300);
        QCOMPARE(slcPage->items(), before);
    }

    void largeFolderKeepsItsOrder()
    {
        // More files than the lister reads at once and than one piece of rows: the list comes in
        // the table's order (newest first, a tie by name), each row with its file's time, and the
        // header orders it by name and back.
        QTemporaryDir dir;
        const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
        QMap<QString, QDateTime> times;
        for (int i = 0; i < 1500; ++i) {
            // 7919 shares no factor with 1500, so the product modulo 1500 takes each number from 0
            // to 1499 once, in mixed order: i = 1 gives 419, hence "part0419.slc". The padding to
            // four digits makes the order by text equal the order by number.
            const QString name = QString("part%1.slc").arg((i * 7919) % 1500, 4, 10, QChar('0'));
            QFile file(dir.filePath(name));
            // Flushed before the time is set, because buffered bytes reaching the disk afterwards
            // would move the modification time to the present.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("s") == 1 && file.flush());
            // Thirteen different times for 1500 files leave 115 or 116 files on each, so the order
            // by name among ties is really put to use.
            const QDateTime time = base.addSecs(i % 13);
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            times.insert(dir.filePath(name), time);
        }
        QStringList byTime = times.keys(); // by name
        // The keys of a QMap come sorted, and a stable sort keeps that order among equal times.
        // The result is newest first, then by name.
        std::stable_sort(byTime.begin(), byTime.end(),
                         [&times](const QString& a, const QString& b) { return times[a] > times[b]; });
        QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", dir.path());
        LibraryUI page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* slcPage = static_cast<TevkSlcConvertPage*>(page.page(LibraryUI::TreeConvertSLC));
        // The item's Name() is the full path, not the base name the table shows, so it compares
        // directly with the keys of times.
        const auto names = [slcPage] {
            QStringList out;
            for (ConvertSLCToSliceItem* item : slcPage->items())
                out << item->Name();
            return out;
        };
        clickSlcCategory(page);
        // The rows are made in pieces, so the test waits for the end of the listing as well as for
        // the full count.
        QTRY_VERIFY(!slcPage->isListing() && slcPage->items().size() == 1500);
        QCOMPARE(names(), byTime);
        // The cells of the first page are compared one by one; the order of the whole list is
        // already checked above.
        for (int row = 0; row < LibraryUI::kPageSize; ++row) {
            const QString path = byTime.at(row);
            QCOMPARE(page.convertTable()->item(row, 1)->text(), QFileInfo(path).completeBaseName());
            QCOMPARE(page.convertTable()->item(row, 3)->text(), times[path].toString("yyyy-MM-dd hh:mm:ss"));
        }
        // A relist started while the rows of the last are made leaves one whole list.
        QVERIFY(write(dir.filePath("zz.slc"), "s"));
        // Two relists are asked for with no return to the event loop between them. A list put
        // together from both would hold doubled rows instead of 1501.
        slcPage->wacherConvertFileDirChanged(dir.path());
        slcPage->wacherConvertFileDirChanged(dir.path());
        QTRY_VERIFY(!slcPage->isListing() && slcPage->items().size() == 1501);
        // Its time is the moment of writing, while the other files lie within twelve seconds of
        // the fixed base in the past.
        QCOMPARE(names().first(), dir.filePath("zz.slc")); // the newest
        QCOMPARE(names().mid(1), byTime);

        // The first click on the name column sorts upwards and the second, below, turns the order
        // round.
        slcPage->headerClicked(LibraryUI::TreeConvertSLC, 1);
        QTRY_VERIFY(!slcPage->isListing() && slcPage->items().size() == 1501);
        QStringList byName = times.keys();
        // Appending keeps byName sorted, since "zz" comes after each "part" name in the same
        // folder.
        byName << dir.filePath("zz.slc");
        QCOMPARE(names(), byName);
        slcPage->headerClicked(LibraryUI::TreeConvertSLC, 1);
        // Waits for the first entry instead of the count, which is 1501 before this sort too.
        QTRY_VERIFY(!slcPage->isListing() && names().first() == dir.filePath("zz.slc"));
        std::reverse(byName.begin(), byName.end());
        QCOMPARE(names(), byName);
    }

    void missingFolderAsksOnce()
    {
        QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", "/nonexistent/slc/folder");
        QTemporaryDir other;
        QVERIFY(write(other.filePath("x.slc"), TevkSlcFile::twoSquareLayers()));
        int asked = 0;
        // Installed before the category is clicked, because the click is what finds the folder
        // missing and asks for another.
        convertFileParamWidget::setFolderChooser([&](const QString&, const QString&) {
            ++asked;
            return other.path();
        });
        LibraryUI page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        clickSlcCategory(page);
        auto* slcPage = static_cast<TevkSlcConvertPage*>(page.page(LibraryUI::TreeConvertSLC));
        // Checked without waiting: the question, its answer and the new listing are all done when
        // the click returns.
        QCOMPARE(asked, 1);
        QCOMPARE(slcPage->items().size(), 1);
        // The chosen folder replaces the missing one in the settings, so the next visit has a
        // folder to list.
        QCOMPARE(QSettings().value("DefaultFolders/convertSLCToSlicesFolder").toString(), other.path());
    }

    void convertsIntoTheOutputFolder()
    {
        QTemporaryDir in, out;
        const QString slc = in.filePath("gear.rev.slc");
        QVERIFY(write(slc, TevkSlcFile::twoSquareLayers()));
        convertButtonWidget control;
        control.setInputFileName(slc);
        QVERIFY(control.isOnStartPage());
        // The button opens the settings window; the conversion starts with that window's OK
        // button.
        control.convertButton()->click();
        QVERIFY(control.settings()->isVisible());
        // Looked up by id, not by position, as the box may list other resins before this one.
        // findData gives -1 when the id is absent.
        const int index = control.settings()->resinBox()->findData(m_resin);
        QVERIFY(index >= 0);
        control.settings()->resinBox()->setCurrentIndex(index);
        control.settings()->folderEdit()->setText(out.path());
        control.settings()->okButton()->click();
        QVERIFY(!control.settings()->isVisible());
        // OK has hidden the window and moved the control to its progress page before click()
        // returns, so neither check has to wait.
        QVERIFY(!control.isOnStartPage());
        const QString job = out.filePath("gear_TORVU 2.kstl");
        QTRY_VERIFY(QFileInfo::exists(job));
        QTRY_COMPARE(control.progressBar()->value(), 100);
        // The finished bar stays three seconds, then the button is back.
        QVERIFY(control.returnTimer()->isActive());
        QCOMPARE(control.returnTimer()->interval(), 3000);
        QVERIFY(!control.isOnStartPage());
        // The limit of five seconds leaves room above the three the timer takes.
        QTRY_VERIFY_WITH_TIMEOUT(control.isOnStartPage(), 5000);
        QVERIFY(LibModels::boxes().isEmpty());
    }

    // A relist (here a sort) while a row converts replaces the row's control: the new one shows
    // the running conversion to its end and starts no second one of the same file.
    void conversionSurvivesARelist()
    {
        QTemporaryDir dir, out;
        QVERIFY(write(dir.filePath("part.slc"), TevkSlcFile::twoSquareLayers()));
        QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", dir.path());
        LibraryUI page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* slcPage = static_cast<TevkSlcConvertPage*>(page.page(LibraryUI::TreeConvertSLC));
        clickSlcCategory(page);
        QCOMPARE(slcPage->items().size(), 1);
        auto* first = qobject_cast<convertButtonWidget*>(page.convertTable()->cellWidget(0, 2));
        QVERIFY(first);
        // Starts the conversion directly with what the settings window would hand over: output
        // folder, resin name and resin id.
        first->recieveConvertParam(out.path(), "library slc", m_resin);
        QVERIFY(!first->isOnStartPage());
        // Must follow the start with no turn of the event loop between, so that the conversion is
        // still running when the rows are replaced.
        slcPage->headerClicked(LibraryUI::TreeConvertSLC, 1);
        auto* second = qobject_cast<convertButtonWidget*>(page.convertTable()->cellWidget(0, 2));
        QVERIFY(second);
        // From here on first serves as an address to compare and is not called, since its row has
        // been replaced.
        QVERIFY(second != first);
        QVERIFY(!second->isOnStartPage());
        // A second request for the file being converted. It must neither write another job nor
        // raise a box, which the folder listing and the empty box list below confirm.
        second->recieveConvertParam(out.path(), "library slc", m_resin);
        QTRY_COMPARE(second->progressBar()->value(), 100);
        QVERIFY(second->returnTimer()->isActive());
        // The running conversion is asked for by the SLC's path through a static function, so the
        // answer does not depend on which control started it.
        QTRY_VERIFY(!convertButtonWidget::isConverting(dir.filePath("part.slc")));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"part_TORVU 2.kstl"});
        QVERIFY(LibModels::boxes().isEmpty());
        // Once it ended, the file converts again.
        slcPage->headerClicked(LibraryUI::TreeConvertSLC, 1);
        auto* third = qobject_cast<convertButtonWidget*>(page.convertTable()->cellWidget(0, 2));
        QVERIFY(third && third->isOnStartPage());
    }

    void failuresReturnTheButtonWithOneBox_data()
    {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("truncated SLC") << true;
        QTest::newRow("output folder is a file") << false;
    }
    void failuresReturnTheButtonWithOneBox()
    {
        QFETCH(bool, truncated);
        QTemporaryDir in;
        const QString slc = in.filePath("part.slc");
        const QByteArray good = TevkSlcFile::twoSquareLayers();
        // The short file lacks its last 20 bytes; the other row keeps the SLC whole so that the
        // output folder is the sole cause of failure.
        QVERIFY(write(slc, truncated ? good.left(good.size() - 20) : good));
        QVERIFY(write(in.filePath("blocker"), "a file, not a folder"));
        convertButtonWidget control;
        control.setInputFileName(slc);
        control.recieveConvertParam(truncated ? in.path() : in.filePath("blocker"), "library slc", m_resin);
        // Both failures show up after the control has left its start page, so it has to find its
        // own way back.
        QVERIFY(!control.isOnStartPage());
        QTRY_VERIFY(control.isOnStartPage());
        // A second box might follow a moment after the button returns, so the count is taken a
        // little later.
        QTest::qWait(100);
        QCOMPARE(LibModels::boxes().size(), 1);
        // The three-second stay belongs to a finished bar. A failure goes back to the button
        // without the timer.
        QVERIFY(!control.returnTimer()->isActive());
        QDir dir(in.path());
        // No job may remain in the folder, not even a partly written one.
        QCOMPARE(dir.entryList({"*.kstl"}, QDir::Files), QStringList());
    }

    // The numbers are results of the message box: 1 agrees to replace the job and 2 declines.
    void existingJobNeedsConsent_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("declined") << 2 << false;
        QTest::newRow("agreed") << 1 << true;
    }
    void existingJobNeedsConsent()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        // Sets the answer for this row in place of the plain recording begun in init.
        LibModels::recordBoxes(answer);
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath("part.slc"), TevkSlcFile::twoSquareLayers()));
        const QString job = dir.filePath("part_TORVU 2.kstl");
        QVERIFY(write(job, "old job"));
        convertButtonWidget control;
        control.setInputFileName(dir.filePath("part.slc"));
        control.recieveConvertParam(dir.path(), "library slc", m_resin);
        QCOMPARE(LibModels::boxes().size(), 1);
        QVERIFY(LibModels::boxes().first().startsWith("Confirm|"));
        // The question is answered inside recieveConvertParam, so on return the control is either
        // converting or still on its start page.
        QCOMPARE(control.isOnStartPage(), !replaced);
        // "old job" is 7 bytes long, so a larger file shows that the new job has taken its place.
        if (replaced)
            QTRY_VERIFY(QFileInfo(job).size() > 7);
        // In the declined row this gives a conversion started by mistake time to overwrite the old
        // job before it is read.
        QTest::qWait(200);
        QFile f(job);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll() == "old job", !replaced);
    }

    // The replace question and the folder chooser wait in loops of their own; a change of the
    // folder meanwhile relists it and disposes of the row's control and its settings window. The
    // answer then reaches neither: no conversion starts, the chosen output folder is still kept.
    void relistUnderAQuestion_data()
    {
        QTest::addColumn<bool>("replaceQuestion");
        QTest::newRow("replace question") << true;
        QTest::newRow("output folder chooser") << false;
    }
    void relistUnderAQuestion()
    {
        QFETCH(bool, replaceQuestion);
        QTemporaryDir dir, out;
        QVERIFY(write(dir.filePath("part.slc"), TevkSlcFile::twoSquareLayers()));
        const QString job = dir.filePath("part_TORVU 2.kstl");
        QVERIFY(write(job, "old job"));
        QSettings().setValue("DefaultFolders/convertSLCToSlicesFolder", dir.path());
        LibraryUI page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* slcPage = static_cast<TevkSlcConvertPage*>(page.page(LibraryUI::TreeConvertSLC));
        clickSlcCategory(page);
        // The QPointer turns null when the page deletes the control, which is how the test learns
        // that the relist went through.
        QPointer<convertButtonWidget> control =
            qobject_cast<convertButtonWidget*>(page.convertTable()->cellWidget(0, 2));
        QVERIFY(control);
        int asked = 0;
        bool goneWhileAsked = false;
        const auto relist = [&] {
            ++asked;
            QVERIFY(write(dir.filePath("more.slc"), TevkSlcFile::twoSquareLayers()));
            // qWaitFor runs the event loop inside the question. The folder's notice and the
            // deletion of the control both happen here, before the answer is given.
            goneWhileAsked = QTest::qWaitFor([&] { return control.isNull(); }, 5000);
        };
        if (replaceQuestion) {
            TevkMessageBox::setAnswerHook([&](TevkMessageBox&) {
                relist();
                // Agrees to the replacement, so the loss of the control is the one thing that
                // keeps the old job from being overwritten.
                return 1;
            });
            // The control is deleted during this call. The checks that follow therefore use the
            // page and static functions and never the control.
            control->recieveConvertParam(dir.path(), "library slc", m_resin);
        } else {
            convertFileParamWidget::setFolderChooser([&](const QString&, const QString&) {
                relist();
                return out.path();
            });
            control->convertButton()->click();
            control->settings()->folderButton()->click();
            // Read through the static function, as the settings window that asked for the folder
            // no longer exists.
            QCOMPARE(convertFileParamWidget::outputFolder(), out.path());
        }
        QCOMPARE(asked, 1);
        QVERIFY(goneWhileAsked);
        // The rows are now part.slc and more.slc.
        QCOMPARE(slcPage->items().size(), 2);
        QVERIFY(!convertButtonWidget::isConverting(dir.filePath("part.slc")));
        QTest::qWait(200);
        QFile f(job);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old job"));
    }

    void resinListFollowsUserResins()
    {
        TevkSliceConfigureModel* model = TevkSliceSettingManager::getInstance()->getSliceConfigModel();
        convertFileParamWidget settings;
        QComboBox* box = settings.resinBox();
        const int before = box->count();
        // Starts from a copy of an existing resin so that the other settings hold proper values;
        // the id and name are changed as needed.
        ResinSetting r = model->getResinSetting(m_resin);
        r.name = "added resin";
        const int id = model->addResinSetting(r);
        // The box has followed the model when addResinSetting returns; no event loop has to run.
        // The new resin comes last, at index before.
        QCOMPARE(box->count(), before + 1);
        QCOMPARE(box->itemText(before), QString("added resin"));
        QCOMPARE(box->itemData(before).toInt(), id);
        // The copy still carries the id of the test resin, so it is set to the new one before the
        // change is handed in.
        r.id = id;
        r.name = "renamed resin";
        model->modifyResinSetting(id, r);
        // A rename keeps the entry in its place instead of moving it within the list.
        QCOMPARE(box->itemText(before), QString("renamed resin"));
        model->deleteResinSetting(id);
        QCOMPARE(box->count(), before);
        QCOMPARE(box->findData(id), -1);
    }

    void outputFolderIsRemembered()
    {
        QTemporaryDir dir;
        convertFileParamWidget first;
        convertFileParamWidget::setFolderChooser([&](const QString&, const QString&) { return dir.path(); });
        first.folderButton()->click();
        QCOMPARE(first.folderEdit()->text(), dir.path());
        // Built after the choice was made, so the folder it shows comes from what was kept and not
        // from the first window.
        convertFileParamWidget later;
        QCOMPARE(later.folderEdit()->text(), dir.path());
        // An empty string is what a cancelled chooser returns; the folder chosen before must stay
        // in the field.
        convertFileParamWidget::setFolderChooser([](const QString&, const QString&) { return QString(); });
        later.folderButton()->click();
        QCOMPARE(later.folderEdit()->text(), dir.path());
    }
};

// The class is declared in a .cpp file, so the moc output with its meta-object code has to be
// included after it.
TEVK_TEST_MAIN(TestSlcConvert)
#include "tst_slc_convert.moc"
