// The program's folders by location tag, inside the isolated home; the save-file dialog's name
// rule; the quoted-phrase reader; the waiting cursor.
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkTestEnv.h"

namespace {

// Asked afresh on each call, because Qt derives this path from the organisation and application
// names in force at that moment.
QString appData()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Qt's documents location is shared by all programs, so the program's own folder name is appended
// here.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Tevk Desktop";
}

// The six folders expected after any tag lookup. Only the history folder depends on the printer
// type.
QStringList treeFolders(const QString& type)
{
    return {documents() + "/Models",
            documents() + "/Reports",
            appData() + "/Logs",
            appData() + "/Settings",
            appData() + "/Models/History/" + type,
            appData() + "/Models/Purchased"};
}

// The type lives in a singleton and outlasts the test that set it, so tests that depend on it set
// their own first.
void setType(const QString& type)
{
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(type);
}

} // namespace

// Checks the folder lookup against paths built independently by the helpers above, then three
// smaller utilities: extension appending, quoted-phrase reading and the waiting cursor. The folder
// tests share the real directory tree under the isolated home and the current printer type, so
// they wipe folders or set the type before looking anything up. initTestCase() runs first and
// guards those recursive removals.
class TestFolders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tagsNameTheirFolders_data();
    void tagsNameTheirFolders();
    void unknownTagAnswersWorkingFolderWithWarning_data();
    void unknownTagAnswersWorkingFolderWithWarning();
    void historyFollowsPrinterType();
    void unsafeTypeNamesStayInHistory_data();
    void unsafeTypeNamesStayInHistory();
    void executableFolders();
    void expectedExtension_data();
    void expectedExtension();
    void quotedPhrases_data();
    void quotedPhrases();
    void quotedPhraseLeavesRestInStream();
    void waitingCursorStacks();

private:
    QTemporaryDir m_scratch;
};

void TestFolders::initTestCase()
{
    // The roots must lie in the isolated home, or these tests would touch the real user's files.
    const QString home = TevkTestEnv::home();
    // Has to come first: every path starts with an empty string, so an empty home would let the
    // next two checks pass anywhere.
    QVERIFY(!home.isEmpty());
    QVERIFY2(appData().startsWith(home), qPrintable(appData()));
    QVERIFY2(documents().startsWith(home), qPrintable(documents()));
    QVERIFY(m_scratch.isValid());
}

void TestFolders::tagsNameTheirFolders_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");
    QTest::newRow("documents") << "DOCUMENTS_DIR" << documents() + "/Models";
    QTest::newRow("reports") << "REPORTS_DIR" << documents() + "/Reports";
    QTest::newRow("logs") << "LOG_DIR" << appData() + "/Logs";
    QTest::newRow("settings") << "SETTINGS_DIR" << appData() + "/Settings";
    // The type here must match the one tagsNameTheirFolders() sets before the lookup.
    QTest::newRow("history") << "TEMP_DIR" << appData() + "/Models/History/TORVU PRO";
    QTest::newRow("purchased") << "PurchasedModelPath_DIR" << appData() + "/Models/Purchased";
}

void TestFolders::tagsNameTheirFolders()
{
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    // Starting without the folders proves that the lookup itself creates them.
    QDir(appData()).removeRecursively();
    QDir(documents()).removeRecursively();
    setType("TORVU PRO");
    QCOMPARE(CROSS_OS_GetDirectoryFromLocationTag(tag), QDir(expected).absolutePath());
    // Whatever the tag, the whole tree exists afterwards.
    for (const QString& folder : treeFolders("TORVU PRO"))
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
}

void TestFolders::unknownTagAnswersWorkingFolderWithWarning_data()
{
    QTest::addColumn<QString>("tag");
    // Tags are case-sensitive, so this isn't taken for TEMP_DIR.
    QTest::newRow("lower case") << "temp_dir";
    QTest::newRow("empty") << "";
    QTest::newRow("misspelt") << "LOGS_DIR";
}

void TestFolders::unknownTagAnswersWorkingFolderWithWarning()
{
    QFETCH(QString, tag);
    QDir(appData()).removeRecursively();
    setType("TORVU");
    // Must be registered before the call. It also makes the warning compulsory: the test fails if
    // no matching message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown location tag"));
    QCOMPARE(CROSS_OS_GetDirectoryFromLocationTag(tag), QDir::current().absolutePath());
    for (const QString& folder : treeFolders("TORVU"))
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
}

void TestFolders::historyFollowsPrinterType()
{
    setType("TORVU");
    const QString before = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    // Holds only while no earlier test has left a TORVU+ history folder behind; the folder should
    // appear with the lookup after the switch.
    QVERIFY(!QFileInfo::exists(appData() + "/Models/History/TORVU+"));
    setType("TORVU+");
    const QString after = CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR");
    QCOMPARE(before, appData() + "/Models/History/TORVU");
    QCOMPARE(after, appData() + "/Models/History/TORVU+");
    // Switching type adds a second folder and leaves the old one in place.
    QVERIFY(QFileInfo(before).isDir());
    QVERIFY(QFileInfo(after).isDir());
}

void TestFolders::unsafeTypeNamesStayInHistory_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("parent") << "..";
    QTest::newRow("self") << ".";
    // Joined to Models/History, this would climb two levels and land directly in the application
    // data folder.
    QTest::newRow("climbs out") << "../../escaped";
    QTest::newRow("absolute") << "/tmp/escaped";
    // Stays below History but would nest one level too deep, so it is refused as well.
    QTest::newRow("inner separator") << "TORVU/escaped";
    QTest::newRow("backslash") << "..\\escaped";
    // Built by concatenation because a nul inside the literal would end the string there.
    QTest::newRow("nul") << QString("escaped") + QChar(0) + "x";
}

void TestFolders::unsafeTypeNamesStayInHistory()
{
    QFETCH(QString, type);
    QDir(appData()).removeRecursively();
    setType(type);
    const QString history = appData() + "/Models/History";
    // A refused name is replaced by TORVU as a whole, not trimmed to its harmless part:
    // "TORVU/escaped" and "/tmp/escaped" both give History/TORVU.
    QCOMPARE(CROSS_OS_GetDirectoryFromLocationTag("TEMP_DIR"), history + "/TORVU");
    // Nothing was made outside the history folder.
    QCOMPARE(QDir(history).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"TORVU"});
    // entryList() sorts by name, so the expected lists are alphabetical. The extra parentheses
    // stop the macro from splitting the braces at the comma.
    QCOMPARE(QDir(appData() + "/Models").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{"History", "Purchased"}));
    QCOMPARE(QDir(appData()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"Logs", "Models", "Settings"}));
    QVERIFY(!QFileInfo::exists("/tmp/escaped"));
    // Puts an ordinary type back so the refused name doesn't carry over into later tests.
    setType("TORVU");
}

void TestFolders::executableFolders()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    QCOMPARE(CROSS_OS_GetDirectoryFromLocationTag("EXECUTABLE_DIR"), QDir(exeDir).absolutePath());
    // Without a "Resources" folder beside it, the application folder is one level up.
    QDir up(exeDir);
    up.cdUp();
    // With the program in /x/bin, the answer is /x/Resources if that exists, otherwise /x.
    const QString expected = QFileInfo::exists(up.filePath("Resources")) ? up.filePath("Resources") : up.path();
    QCOMPARE(CROSS_OS_GetDirectoryFromLocationTag("APPLICATION_DIR"), QDir(expected).absolutePath());
}

void TestFolders::expectedExtension_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("extensions");
    QTest::addColumn<QString>("expected");
    const QStringList stl{"stl"};
    QTest::newRow("no extension") << "model" << stl << "model.stl";
    QTest::newRow("right extension") << "model.stl" << stl << "model.stl";
    // The comparison is case-sensitive, so .STL doesn't count as stl and a second extension is
    // added.
    QTest::newRow("other case") << "model.STL" << stl << "model.STL.stl";
    // The final dot is kept as part of the name, which gives two dots.
    QTest::newRow("trailing dot") << "model." << stl << "model..stl";
    QTest::newRow("dot in folder only") << "a.b/model" << stl << "a.b/model.stl";
    // With no extensions to expect, the answer comes back unchanged.
    QTest::newRow("no list") << "model.obj" << QStringList() << "model.obj";
    // obj is in the list, yet stl is still appended because only the first entry is compared.
    QTest::newRow("only first counts") << "model.obj" << QStringList{"stl", "obj"} << "model.obj.stl";
}

void TestFolders::expectedExtension()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, extensions);
    QFETCH(QString, expected);
    QCOMPARE(CROSS_OS_AppendExpectedExtension(answer, extensions), expected);
}

void TestFolders::quotedPhrases_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain word") << "word rest"
                                << "word";
    // The double space comes back as one: the phrase is rebuilt from words joined by single
    // spaces.
    QTest::newRow("phrase") << "\"my  model\" rest"
                            << "my model";
    QTest::newRow("quotes inside a word") << "ab\"c\"d"
                                          << "abcd";
    // Two quotes inside a word are dropped, as in the row above, but a word with three is returned
    // untouched.
    QTest::newRow("three quotes") << "a\"b\"c\"d"
                                  << "a\"b\"c\"d";
    QTest::newRow("never closed") << "\"open"
                                  << "open";
    // A missing closing quote ends the phrase at the end of the stream, and the trailing spaces
    // are lost.
    QTest::newRow("never closed, several words") << "\"open  end   "
                                                 << "open end";
    QTest::newRow("empty stream") << ""
                                  << "";
}

void TestFolders::quotedPhrases()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The stream reads through a pointer to the string, so input must be a modifiable local that
    // outlives it.
    QTextStream stream(&input, QIODevice::ReadOnly);
    QCOMPARE(StreamInTextQuotes(stream), expected);
}

void TestFolders::quotedPhraseLeavesRestInStream()
{
    QString input = "\"my  model\" rest \"next one\"";
    QTextStream stream(&input, QIODevice::ReadOnly);
    // Each call must consume exactly one word or phrase, including its closing quote, or the
    // following reads would start in the wrong place.
    QCOMPARE(StreamInTextQuotes(stream), QString("my model"));
    QCOMPARE(StreamInTextQuotes(stream), QString("rest"));
    QCOMPARE(StreamInTextQuotes(stream), QString("next one"));
}

void TestFolders::waitingCursorStacks()
{
    Enable_User_Waiting_Cursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Disable_User_Waiting_Cursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    // The arrow is pushed on top of the wait cursor rather than replacing it.
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    // Two pops empty the stack, so each function pushed exactly one cursor, and no override is
    // left for the rest of the run.
    QVERIFY(!QGuiApplication::overrideCursor());
}

TEVK_TEST_MAIN(TestFolders)
#include "tst_folders.moc"
