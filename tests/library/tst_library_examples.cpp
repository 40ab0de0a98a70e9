// The example projects of the library page: listed by printing mode from the bundle, opened
// only on a printer type that suits them, and never at the cost of unsaved work.
#include "ExampleItem.h"
#include "LibraryUI.h"
#include "TevkExampleShell.h"
#include "TevkExamplesPage.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSceneInfoManager.h"
#include "TevkTestEnv.h"
#include "helper_libmodels.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTreeWidget>

// The shell as the test sees it: a scene that may hold changes, the saves and openings asked for.
class FakeShell : public TevkExampleShell
{
public:
    bool changed = false;
    bool printerType = true;
    int saves = 0;
    quint64 ticket = 0; // of the last save asked for
    QStringList opened;
    bool sceneNeedsSave() const override { return changed; }
    quint64 saveScene() override
    {
        ++saves;
        ticket = TevkSceneInfoManager::getInstance()->doSaveStuff();
        return ticket;
    }
    bool canOpenProject() const override { return printerType; }
    void openProject(const QString& path) override { opened << path; }
};

class TestLibraryExamples : public QObject
{
    Q_OBJECT
private:
    static void click(LibraryUI& page, const char* text)
    {
        QTreeWidgetItem* item = page.treeItem(text);
        QVERIFY(item);
        emit page.tree()->itemClicked(item, 0);
    }
    static QStringList names(LibraryUI& page)
    {
        QStringList out;
        for (int row = 0; row < page.exampleTable()->rowCount(); ++row)
            if (QTableWidgetItem* item = page.exampleTable()->item(row, 1))
                out << item->text();
        return out;
    }
    FakeShell m_shell;

private slots:
    void init()
    {
        LibModels::recordBoxes();
        QSettings().setValue("Device/Model", "TORVU 2");
        m_shell = FakeShell();
        TevkExampleShell::install(&m_shell);
    }
    void cleanup()
    {
        LibModels::stopRecordingBoxes();
        TevkExampleShell::install(nullptr);
    }

    void listsEachMode_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("natural peel") << LibraryUI::kNaturalPeel
                                      << QStringList{"Cylindrical whole column", "Egg", "Hand Drill Shell", "Rook",
                                                     "Tooth"};
        QTest::newRow("jvx") << LibraryUI::kJvx << QStringList{"Egg", "Hand Drill Shell"};
    }
    void listsEachMode()
    {
        QFETCH(QString, category);
        LibraryUI page;
        click(page, qPrintable(category));
        QTEST(names(page), "rows");
        QCOMPARE(page.currentPageLabel()->text(), QString("1"));
        QCOMPARE(page.totalPageLabel()->text(), QString("1"));
        QVERIFY(!page.nextButton()->isEnabled());
        auto* examples = static_cast<TevkExamplesPage*>(page.page(LibraryUI::TreeExample));
        for (ExampleItem* row : examples->items()) {
            QCOMPARE(row->getResinType(), QString("kABS RED"));
            QVERIFY(row->getSupportJVX());
            QVERIFY(row->Name().endsWith(".tevk"));
        }
        // Each row shows its project's own picture.
        QVERIFY(page.exampleTable()->cellWidget(0, 0));
    }

    void opening_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("device"); // the stored printer type
        QTest::addColumn<bool>("changed");   // the scene holds unsaved changes
        QTest::addColumn<int>("answer");     // to the save question: 1 yes, 2 cancel, 3 no
        QTest::addColumn<int>("column");     // the cell double-clicked
        QTest::addColumn<QString>("saved");  // how the save that "Yes" starts ends: finished, failed
        QTest::addColumn<QString>("opened"); // empty: nothing reaches the shell
        QTest::addColumn<QStringList>("boxes");
        const QString jvxEgg = ":/PartLibrary/JVX Printing Mode/Egg.tevk";
        const QString egg = ":/PartLibrary/Normal Printing Mode/Egg.tevk";
        const QString save =
            "Warning|The project has been changed. Do you want to save changes before opening the example? ";
        QTest::newRow("natural, any type")
            << LibraryUI::kNaturalPeel << "TORVU 2" << false << 1 << 1 << QString() << egg << QStringList{};
        QTest::newRow("picture cell opens too")
            << LibraryUI::kNaturalPeel << "TORVU 2" << false << 1 << 0 << QString() << egg << QStringList{};
        QTest::newRow("jvx on a jvx type")
            << LibraryUI::kJvx << "TORVU PRO JVX" << false << 1 << 2 << QString() << jvxEgg << QStringList{};
        QTest::newRow("jvx on another type")
            << LibraryUI::kJvx << "TORVU 2" << false << 1 << 1 << QString() << QString()
            << QStringList{"Warning|The current scene file supports JVX mode, please select a JVX printer type and "
                           "try again."};
        QTest::newRow("changed scene, cancelled")
            << LibraryUI::kNaturalPeel << "TORVU 2" << true << 2 << 1 << QString() << QString() << QStringList{save};
        QTest::newRow("changed scene, saved first")
            << LibraryUI::kNaturalPeel << "TORVU 2" << true << 1 << 1 << "finished" << egg << QStringList{save};
        QTest::newRow("changed scene, save failed")
            << LibraryUI::kNaturalPeel << "TORVU 2" << true << 1 << 1 << "failed" << QString() << QStringList{save};
        QTest::newRow("changed scene, dropped")
            << LibraryUI::kNaturalPeel << "TORVU 2" << true << 3 << 1 << QString() << egg << QStringList{save};
    }
    void opening()
    {
        QFETCH(QString, category);
        QFETCH(QString, device);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(int, column);
        QFETCH(QString, saved);
        QFETCH(QString, opened);
        QSettings().setValue("Device/Model", device);
        m_shell.changed = changed;
        LibModels::recordBoxes(answer);
        LibraryUI page;
        click(page, qPrintable(category));
        // The Egg row: second of the natural peel projects, first of the JVX ones.
        emit page.exampleTable()->cellDoubleClicked(category == LibraryUI::kNaturalPeel ? 1 : 0, column);
        QTEST(LibModels::boxes(), "boxes");
        QCOMPARE(m_shell.saves, changed && answer == 1 ? 1 : 0);
        if (!saved.isEmpty()) {
            // Nothing opens before the project is on disk.
            QVERIFY(m_shell.opened.isEmpty());
            if (saved == "finished")
                TevkSceneInfoManager::getInstance()->doSaveStuffFinished();
            else
                TevkSceneInfoManager::getInstance()->doSaveStuffFailed();
        }
        QCOMPARE(m_shell.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
        // The example is not kept for a later, unrelated save.
        TevkSceneInfoManager::getInstance()->doSaveStuff();
        TevkSceneInfoManager::getInstance()->doSaveStuffFinished();
        QCOMPARE(m_shell.opened, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // Another save (the window's close's, a print's) may end while the example waits for its
    // own: only the end of the save the example asked for opens it or drops it.
    void onlyItsOwnSaveCounts_data()
    {
        QTest::addColumn<bool>("otherWritten");
        QTest::addColumn<bool>("ownWritten");
        QTest::newRow("another written first, its own written") << true << true;
        QTest::newRow("another failed first, its own written") << false << true;
        QTest::newRow("another written first, its own failed") << true << false;
    }
    void onlyItsOwnSaveCounts()
    {
        QFETCH(bool, otherWritten);
        QFETCH(bool, ownWritten);
        const QString egg = ":/PartLibrary/Normal Printing Mode/Egg.tevk";
        TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
        m_shell.changed = true;
        LibModels::recordBoxes(TevkMessageBox::Yes);
        LibraryUI page;
        click(page, LibraryUI::kNaturalPeel);
        // Asked for before the example's, and still being written.
        const quint64 other = scene->noteSaveRequested();
        emit page.exampleTable()->cellDoubleClicked(1, 1);
        QCOMPARE(m_shell.saves, 1);
        QVERIFY(m_shell.ticket != other);
        scene->endSave(other, otherWritten);
        QCOMPARE(m_shell.opened, QStringList());
        scene->endSave(m_shell.ticket, ownWritten);
        QCOMPARE(m_shell.opened, ownWritten ? QStringList{egg} : QStringList());
    }

    void nothingOpensWithoutAPrinterType()
    {
        m_shell.printerType = false;
        m_shell.changed = true;
        LibraryUI page;
        click(page, LibraryUI::kNaturalPeel);
        emit page.exampleTable()->cellDoubleClicked(0, 1);
        QVERIFY(m_shell.opened.isEmpty());
        QVERIFY(LibModels::boxes().isEmpty()); // not even the save question
    }

    void withoutAShellTheSignalCarriesTheProject()
    {
        TevkExampleShell::install(nullptr);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
        LibraryUI page;
        QSignalSpy open(&page, &LibraryUI::openFileRequested);
        click(page, LibraryUI::kJvx);
        QSettings().setValue("Device/Model", "TORVU PRO JVX");
        emit page.exampleTable()->cellDoubleClicked(0, 1);
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().at(0).toString(), QString(":/PartLibrary/JVX Printing Mode/Egg.tevk"));
    }

    // Without a shell, "Yes" asks the scene manager for the save and the signal carries the
    // project once the workspace reports the file written.
    void withoutAShellTheProjectFollowsTheSave()
    {
        TevkExampleShell::install(nullptr);
        TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU 2");
        TevkModelInstanceManager plate;
        TevkSceneInfoManager* scene = TevkSceneInfoManager::getInstance();
        scene->setModelInstanceManager(&plate);
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = QSharedPointer<TevkModelInstance>::create();
        plate.internalAddInstanceList({entry}); // unsaved work on the plate
        LibModels::recordBoxes(TevkMessageBox::Yes);
        LibraryUI page;
        QSignalSpy open(&page, &LibraryUI::openFileRequested);
        QSignalSpy save(scene, &TevkSceneInfoManager::saveScene);
        click(page, LibraryUI::kNaturalPeel);
        emit page.exampleTable()->cellDoubleClicked(1, 1);
        QCOMPARE(save.size(), 1);
        QCOMPARE(open.size(), 0);
        scene->doSaveStuffFinished();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().at(0).toString(), QString(":/PartLibrary/Normal Printing Mode/Egg.tevk"));
        scene->setModelInstanceManager(nullptr);
    }
};

TEVK_TEST_MAIN(TestLibraryExamples)
#include "tst_library_examples.moc"
