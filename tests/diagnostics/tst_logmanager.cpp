// The log folder housekeeping and the daily log handler, in the isolated home's log folder.
#include "TevkLogFileManager.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkTestEnv.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

// The handler is the process's message handler while one of these lives.
struct InstalledHandler
{
    // Installing the handler hands back the earlier one, which the destructor puts back. Since
    // QVERIFY and QCOMPARE leave a test function by returning, a failed check still restores it.
    QtMessageHandler previous = qInstallMessageHandler(TevkLog::LogManager::logCallback);
    ~InstalledHandler() { qInstallMessageHandler(previous); }
};

// Not through the manager: init() runs before the test of its first use.
QString todaysLog()
{
    // The date is taken anew on each call, so the path changes at midnight.
    return CROSS_OS_GetDirectoryFromLocationTag("LOG_DIR") + "/log_" + QDate::currentDate().toString("yyyy-MM-dd") +
           ".log";
}

// A file that can't be opened gives an empty list, the same as a file without lines. The rows of
// levels() that expect nothing written rely on this.
QStringList logLines()
{
    QFile file(todaysLog());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Each log line ends with a break, so the split leaves an empty piece at the end: "a\nb\n"
    // gives "a", "b" and "". Only that last piece is dropped, so a blank line elsewhere still
    // counts.
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Calls the handler directly instead of through Qt. That is what lets QtFatalMsg be tested, as Qt
// aborts the process after a fatal message has gone through its own path.
void send(QtMsgType type, const QString& text)
{
    TevkLog::LogManager::logCallback(type, QMessageLogContext("file.cpp", 7, "void f()", "default"), text);
}

// The captures are level, time, function, line number and text. The function group is greedy,
// since function names may hold brackets, so it runs up to the last "][digits]" of the line. A
// text that itself contains such a piece is split in the wrong place and has to be checked without
// this pattern.
const char* kLinePattern =
    R"(^\[(debug|info|warning|critical|fatal)\]\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\]\[(.*)\]\[(\d+)\](.*)$)";

} // namespace

// Qt Test runs the slots in the order of their declaration, and init() before each test and each
// data row. The output level is set through a static function and outlives a test, so each test
// that expects lines sets the level itself.
class TestLogManager : public QObject
{
    Q_OBJECT
private slots:
    // These two first: the first getInstance() and the level before setOutputLevel.
    void firstUseCreatesMissingFolder();
    void nothingWrittenBeforeLevelIsSet();

    void prune_data();
    void prune();
    void pruneCreatesMissingFolder();

    void init();
    void levels_data();
    void levels();
    void lineFormat();
    void messagesThroughQt();
    void contextWithoutFunction();
    void lineBreaksStayInOneLine();
    void threadsNeverInterleave();
};

void TestLogManager::firstUseCreatesMissingFolder()
{
    const QString logs = CROSS_OS_GetDirectoryFromLocationTag("LOG_DIR");
    // With the folder gone, its presence after getInstance() can only come from that call. This
    // holds only while no earlier code in the process has asked for the instance.
    QVERIFY(QDir(logs).removeRecursively());
    QVERIFY(!QFileInfo::exists(logs));
    TevkLog::LogManager* first = TevkLog::LogManager::getInstance();
    QVERIFY(QFileInfo(logs).isDir());
    QCOMPARE(TevkLog::LogManager::getInstance(), first);
    QCOMPARE(first->getLogFilePath(), todaysLog());
}

void TestLogManager::nothingWrittenBeforeLevelIsSet()
{
    InstalledHandler handler;
    // Fatal is among the types on purpose: it is the one written at the most levels, so its
    // absence shows that nothing gets through before setOutputLevel().
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg})
        send(type, "too early");
    qWarning("too early");
    QVERIFY(!QFileInfo::exists(todaysLog()));
}

void TestLogManager::prune_data()
{
    QTest::addColumn<int>("newest");         // files named new_<i>.log, newest first
    QTest::addColumn<QStringList>("oldest"); // older than all of those, newest first
    QTest::addColumn<QStringList>("deleted");

    const QStringList anyCase = {"a.log", "b.LOG", "c.Log", "d.log", "e.lOg", "f.log", "g.LOG", "h.log", "i.Log"};
    const QStringList text = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt", "i.txt"};
    // 31 + 9 = 40 files. The 31 newest keep their places, and the nine behind them all have the
    // suffix log in some mix of case, so all nine go.
    QTest::newRow("40 files, 9 oldest log in any case") << 31 << anyCase << anyCase;
    // The same count as the row above, but the files past place 31 are txt, so nothing is deleted
    // and the folder stays at 40.
    QTest::newRow("40 files, 9 oldest txt") << 31 << text << QStringList();
    // 22 + 9 = 31 is exactly the limit, so nothing goes. The next row adds one file and loses only
    // the oldest, z.log.
    QTest::newRow("31 files") << 22 << anyCase << QStringList();
    QTest::newRow("32 files") << 22 << (anyCase + QStringList{"z.log"}) << QStringList{"z.log"};
    // Of the five oldest only b.tar.log goes. The name "log" has no dot, a.log.txt and c.logs have
    // other suffixes, and .hidden.log is expected to stay although it ends in .log.
    QTest::newRow("suffix after the last dot")
        << 31 << QStringList{"log", "a.log.txt", "b.tar.log", ".hidden.log", "c.logs"} << QStringList{"b.tar.log"};
    // Other suffixes take places among the 31 newest: 25 + 6 txt fill them.
    QTest::newRow("txt files take places")
        << 25 << (text + QStringList{"x.log", "y.log", "z.log"}) << QStringList{"x.log", "y.log", "z.log"};
}

void TestLogManager::prune()
{
    QFETCH(int, newest);
    QFETCH(QStringList, oldest);
    QFETCH(QStringList, deleted);
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList all;
    for (int i = 0; i < newest; ++i)
        all << QString("new_%1.log").arg(i);
    all += oldest;
    for (int i = 0; i < all.size(); ++i) {
        // The file must be open for setFileTime(). Nothing is written to it, so closing it doesn't
        // move the time again.
        QFile f(dir.path() + "/" + all.at(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The index is the age: each file is 10 s older than the one before, so index 31, the
        // first past the limit, is 310 s old. Distinct times keep the order independent of when
        // the files were really made.
        QVERIFY(f.setFileTime(now.addSecs(-10 * i), QFileDevice::FileModificationTime));
    }
    // A folder is no file and takes no place.
    QVERIFY(QDir(dir.path()).mkdir("old.log"));

    TevkLog::LogManager::pruneLogFolder(dir.path());

    // The inequality checks both directions: a name in the deleted list must be gone, and each
    // other name must still be there.
    for (const QString& name : all)
        QVERIFY2(QFileInfo::exists(dir.path() + "/" + name) != deleted.contains(name), qPrintable(name));
    QVERIFY(QFileInfo(dir.path() + "/old.log").isDir());
}

void TestLogManager::pruneCreatesMissingFolder()
{
    QTemporaryDir dir;
    // Neither "a" nor "Logs" exists, so the parent has to be created as well.
    const QString missing = dir.path() + "/a/Logs";
    TevkLog::LogManager::pruneLogFolder(missing);
    QVERIFY(QFileInfo(missing).isDir());
}

void TestLogManager::init()
{
    // The result is ignored, because often there is no file to remove.
    QFile::remove(todaysLog());
}

void TestLogManager::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<bool>>("written"); // debug, info, warning, critical, fatal
    // Levels count debug 0, info 1, warning 2, critical 3, fatal 4, and a message is written from
    // its level upwards. The QtMsgType values can't be compared with them, since QtInfoMsg is 4
    // there. Level 5 lies above fatal and silences everything, and so does -1, which doesn't mean
    // "everything".
    QTest::newRow("0") << 0 << QList<bool>{true, true, true, true, true};
    QTest::newRow("1") << 1 << QList<bool>{false, true, true, true, true};
    QTest::newRow("2") << 2 << QList<bool>{false, false, true, true, true};
    QTest::newRow("4") << 4 << QList<bool>{false, false, false, false, true};
    QTest::newRow("5") << 5 << QList<bool>{false, false, false, false, false};
    QTest::newRow("-1") << -1 << QList<bool>{false, false, false, false, false};
}

void TestLogManager::levels()
{
    QFETCH(int, level);
    QFETCH(QList<bool>, written);
    TevkLog::LogManager::setOutputLevel(level);
    const QList<QtMsgType> types = {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg};
    const QStringList words = {"debug", "info", "warning", "critical", "fatal"};
    for (int i = 0; i < types.size(); ++i)
        send(types.at(i), "message " + words.at(i));
    QStringList expected;
    for (int i = 0; i < types.size(); ++i) {
        if (written.at(i))
            expected << words.at(i);
    }
    QStringList seen;
    // A line that doesn't fit the pattern gives an empty capture, which then fails the comparison.
    for (const QString& line : logLines())
        seen << QRegularExpression(kLinePattern).match(line).captured(1);
    QCOMPARE(seen, expected);
}

void TestLogManager::lineFormat()
{
    InstalledHandler handler;
    TevkLog::LogManager::setOutputLevel(2);
    // The log keeps whole seconds: a message at 10:00:00.700 is logged as 10:00:00, which would
    // lie before an unwidened start time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const int line = __LINE__ + 1;
    // Built by hand instead of with qWarning(), because the macros leave file, line and function
    // out of the context in release builds unless told otherwise.
    QMessageLogger(__FILE__, line, Q_FUNC_INFO).warning("disk almost full");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    const QRegularExpressionMatch m = QRegularExpression(kLinePattern).match(lines.first());
    QVERIFY2(m.hasMatch(), qPrintable(lines.first()));
    QCOMPARE(m.captured(1), QString("warning"));
    const QDateTime time = QDateTime::fromString(m.captured(2), "yyyy-MM-dd hh:mm:ss");
    QVERIFY(time >= before && time <= after);
    QCOMPARE(m.captured(3), QString(Q_FUNC_INFO));
    QCOMPARE(m.captured(4), QString::number(line));
    QCOMPARE(m.captured(5), QString("disk almost full"));
}

void TestLogManager::messagesThroughQt()
{
    InstalledHandler handler;
    TevkLog::LogManager::setOutputLevel(2);
    qDebug("not written");
    qInfo("not written");
    qWarning("a warning");
    qCritical("a critical");
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2);
    // Only the start and the end are compared, as function and line number from the macros depend
    // on the kind of build.
    QVERIFY(lines.at(0).startsWith("[warning]") && lines.at(0).endsWith("]a warning"));
    QVERIFY(lines.at(1).startsWith("[critical]") && lines.at(1).endsWith("]a critical"));
}

void TestLogManager::contextWithoutFunction()
{
    TevkLog::LogManager::setOutputLevel(0);
    TevkLog::LogManager::logCallback(QtInfoMsg, QMessageLogContext(), "bare");
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    const QRegularExpressionMatch m = QRegularExpression(kLinePattern).match(lines.first());
    QVERIFY(m.hasMatch());
    QCOMPARE(m.captured(3), QString());
    QCOMPARE(m.captured(4), QString("0"));
    QCOMPARE(m.captured(5), QString("bare"));
}

void TestLogManager::lineBreaksStayInOneLine()
{
    TevkLog::LogManager::setOutputLevel(0);
    // If the breaks got through, the last piece would stand on a line of its own and match
    // kLinePattern as a fatal message. Each break must arrive as a backslash and a letter instead.
    send(QtWarningMsg, "first\nsecond\r\n[fatal][2020-01-01 00:00:00][][0]forged");
    send(QtWarningMsg, "next");
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).endsWith("]first\\nsecond\\r\\n[fatal][2020-01-01 00:00:00][][0]forged"));
    QVERIFY(lines.at(1).endsWith("]next"));
}

void TestLogManager::threadsNeverInterleave()
{
    TevkLog::LogManager::setOutputLevel(0);
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    // Lines longer than the text stream's buffer reach the file in several writes, which
    // unguarded writers would cut into each other.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, because the loop changes it while the threads run.
        threads.emplace_back([t] {
            const QString body = QString(40000, QChar('a' + t));
            for (int i = 0; i < kLines; ++i)
                send(QtWarningMsg, QString("%1:%2:").arg(t).arg(i) + body);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const QStringList lines = logLines();
    QCOMPARE(lines.size(), kThreads * kLines);
    // One letter and 39999 repeats of it make the 40000 of the body, so a single foreign character
    // inside breaks the match.
    const QRegularExpression body(R"(^(\d):(\d+):([a-d])\3{39999}$)");
    QVector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = QRegularExpression(kLinePattern).match(line);
        QVERIFY(m.hasMatch());
        const QRegularExpressionMatch b = body.match(m.captured(5));
        QVERIFY2(b.hasMatch(), qPrintable(line.left(80)));
        const int t = b.captured(1).toInt();
        // The letter must belong to the number in front: thread 2 writes only 'c'.
        QCOMPARE(b.captured(3).at(0), QChar('a' + t));
        // Each thread's lines in its own order.
        QCOMPARE(b.captured(2).toInt(), next[t]++);
    }
}

TEVK_TEST_MAIN(TestLogManager)
#include "tst_logmanager.moc"
