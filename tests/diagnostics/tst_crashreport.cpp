// The crash report: a helper program installs the handler and raises a signal; the test reads
// its standard error, exit status and report. The frame lines are checked on their own.
#include "TevkCrashHandler.h"
#include "TevkTestEnv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>

namespace {

// One run of the helper in a home folder of its own.
struct HelperRun
{
    // Both starting values read as a failed run, so a HelperRun that was never filled in cannot
    // pass the exit checks.
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray standardOutput;
    QByteArray standardError;
    // Taken just before the start and just after the wait, so a report's time stamp must fall
    // between the two.
    QDateTime started;
    QDateTime ended;
};

// Starts from the full system environment, then points the home and XDG folders below `home`. Runs
// given the same `home` therefore share one log folder, which lets a test ask for the folder first
// and crash afterwards.
QProcessEnvironment helperEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
    return env;
}

HelperRun runHelper(const QString& home, const QString& argument)
{
    HelperRun run;
    QProcess process;
    process.setProcessEnvironment(helperEnvironment(home));
    run.started = QDateTime::currentDateTime();
    process.start(TEVK_CRASH_HELPER, {argument});
    if (!process.waitForFinished(30000))
        process.kill();
    run.ended = QDateTime::currentDateTime();
    run.exitCode = process.exitCode();
    run.exitStatus = process.exitStatus();
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

// Asks the helper itself, because the folder depends on the application names and the environment
// set there, not on those of the test process. Trimming drops the newline that the helper prints.
// The link test needs the folder to exist after this call.
QString helperLogDir(const QString& home)
{
    return QString::fromLocal8Bit(runHelper(home, "logdir").standardOutput).trimmed();
}

// The digits are the helper's application version with underscores for dots. Group 1 captures the
// local time for reportsSignal to parse.
const char* kReportPattern = R"(^2_6_1_11_(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)\.crash$)";

// Must stay in step with kReportPattern: 7:08:09 on 6 May 2024 gives
// 2_6_1_11_2024-05-06-07-08-09.crash.
QString reportName(const QDateTime& time)
{
    return "2_6_1_11_" + time.toString("yyyy-MM-dd-hh-mm-ss") + ".crash";
}

// Builds the string from the returned length, so a wrong count shows up in the comparison as well
// as wrong text.
std::string frameLine(const char* text)
{
    char out[512];
    const std::size_t n = TevkCrashReport::formatFrame(text, out, sizeof out);
    return std::string(out, n);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and the _data suffix. Tests
// that start the helper make their own temporary home, so reports from different rows never mix.
class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void reportsSignal_data();
    void reportsSignal();
    void plantedLinkIsNotFollowed();
    void unwritableLogFolder();
    void frameLines_data();
    void frameLines();
    void longFrameStaysOneLine();
};

void TestCrashReport::reportsSignal_data()
{
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("SIGSEGV") << "SIGSEGV" << int(SIGSEGV) << QByteArray("Caught signal 11 (SIGSEGV)\n");
    QTest::newRow("SIGFPE") << "SIGFPE" << int(SIGFPE) << QByteArray("Caught signal 8 (SIGFPE)\n");
    // Here the handler is expected to print the number alone, without a name in brackets.
    QTest::newRow("SIGPIPE, no name") << "SIGPIPE" << int(SIGPIPE) << QByteArray("Caught signal 13\n");
}

void TestCrashReport::reportsSignal()
{
    QFETCH(QString, signalName);
    QFETCH(int, signalNumber);
    QFETCH(QByteArray, message);
    QTemporaryDir home;
    const QString logs = helperLogDir(home.path());
    QVERIFY(logs.startsWith(home.path()));

    const HelperRun run = runHelper(home.path(), signalName);
    // The handler has to end the process through a normal exit with the signal number as its code.
    // A process killed by the signal would give CrashExit, and a return from crashWith would give
    // code 3.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, signalNumber);
    QCOMPARE(run.standardError, message);

    const QStringList reports = QDir(logs).entryList({"*.crash"}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    const QRegularExpressionMatch name = QRegularExpression(kReportPattern).match(reports.first());
    QVERIFY2(name.hasMatch(), qPrintable(reports.first()));
    const QDateTime stamp = QDateTime::fromString(name.captured(1), "yyyy-MM-dd-hh-mm-ss");
    // The name holds whole seconds only. A run started at 10:00:00.9 can write a report stamped
    // 10:00:00, which looks earlier than the start, hence the second of slack.
    QVERIFY(stamp >= run.started.addSecs(-1) && stamp <= run.ended);

    const QString path = logs + "/" + reports.first();
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner only.
    QCOMPARE(int(info.st_mode & 0777), 0600);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("stack trace:\n"));
    // The decoded name appears only while crashWith keeps its own frame and its signature in the
    // helper.
    QVERIFY2(text.contains("crashhelper::crashWith(int)"), text.constData());
    QVERIFY(text.contains("tevk_crash_helper"));
    // The frames of the handler itself are left out.
    QVERIFY(!text.contains("abortHandler"));
}

void TestCrashReport::plantedLinkIsNotFollowed()
{
    QTemporaryDir home;
    QTemporaryDir elsewhere;
    const QString logs = helperLogDir(home.path());
    const QString victim = elsewhere.path() + "/victim";
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // A link at every name the report could get in the next seconds.
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = -1; s <= 20; ++s)
        QVERIFY(QFile::link(victim, logs + "/" + reportName(now.addSecs(s))));

    const HelperRun run = runHelper(home.path(), "SIGSEGV");
    // The links cover names up to 20 seconds ahead. A slower run could have used a name without a
    // link, and the checks below would then prove nothing.
    QVERIFY(run.ended < now.addSecs(20));
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, int(SIGSEGV));
    QCOMPARE(run.standardError, QByteArray("Caught signal 11 (SIGSEGV)\n"));
    QFile f(victim);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
    // A regular file here would mean that the handler replaced a link or wrote a report under
    // another name.
    for (const QFileInfo& entry : QDir(logs).entryInfoList({"*.crash"}, QDir::System | QDir::Files))
        QVERIFY2(entry.isSymLink(), qPrintable(entry.fileName()));
}

void TestCrashReport::unwritableLogFolder()
{
    QTemporaryDir home;
    const QString logs = helperLogDir(home.path());
    // A plain file where the folder should be: not writable even for root.
    QVERIFY(QDir(logs).removeRecursively());
    {
        QFile blocker(logs);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const HelperRun run = runHelper(home.path(), "SIGFPE");
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QCOMPARE(run.exitCode, int(SIGFPE));
    QCOMPARE(run.standardError, QByteArray("Caught signal 8 (SIGFPE)\n"));
    // Still an empty file: the handler neither put a folder in its place nor wrote into it.
    QVERIFY(QFileInfo(logs).isFile());
    QCOMPARE(QFileInfo(logs).size(), 0);
}

void TestCrashReport::frameLines_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("expected");
    // Exactly 40 characters, so padding to 40 adds nothing. Its image name contains underscores,
    // so an underscore inside a word must not be taken for the start of the function name.
    const QString prefix = "3   tevk_crash_helper 0x0000000000401a2b";
    QTest::newRow("encoded C++ name") << prefix + " _ZN11crashhelper9crashWithEi + 22"
                                      << "  " + prefix.leftJustified(40) + " " +
                                             QString("crashhelper::crashWith(int)").leftJustified(30) + " + 22\n";
    QTest::newRow("plain name written whole")
        << "4   libc.so.6 0x00007f0000001234 main + 10"
        << "  " + QString("4   libc.so.6 0x00007f0000001234 main + 10").leftJustified(40) + "\n";
    // Padding to 28 plus the two brackets fills the same 30 columns as a decoded name, which keeps
    // the offsets aligned.
    QTest::newRow("underscore name that does not decode")
        << prefix + " _start + 37"
        << "  " + prefix.leftJustified(40) + " " + QString("_start").leftJustified(28) + "() + 37\n";
    QTest::newRow("no offset") << "5   ???  0x0000000000000010"
                               << "  " + QString("5   ???  0x0000000000000010").leftJustified(40) + "\n";
    QTest::newRow("blank and underscore after the plus")
        << "6   img 0x10 main + 1 _x"
        << "  " + QString("6   img 0x10 main + 1 _x").leftJustified(40) + "\n";
    // The padding widths are minimums: a prefix over 40 characters stays whole and pushes the
    // later columns to the right.
    QTest::newRow("long prefix not cut")
        << "7   a_rather_long_library_name_of_forty.so 0x00007f00000000ff _ZN1a1bEv + 5"
        << "  7   a_rather_long_library_name_of_forty.so 0x00007f00000000ff " + QString("a::b()").leftJustified(30) +
               " + 5\n";
}

void TestCrashReport::frameLines()
{
    QFETCH(QString, frame);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(frameLine(frame.toLatin1().constData())), expected);
}

// Feeds a frame of over 300 characters into 64 bytes. The result must fill the buffer: 62
// characters of text, the newline at index 62 and the terminator at 63, with a returned length of
// 63 that leaves out the terminator.
void TestCrashReport::longFrameStaysOneLine()
{
    const std::string name = "_ZN" + std::string("3abc") + "1fEv";
    const std::string frame = "8   img 0x10 " + std::string(300, 'x') + " " + name + " + 1";
    char out[64];
    const std::size_t n = TevkCrashReport::formatFrame(frame.c_str(), out, sizeof out);
    QCOMPARE(n, sizeof out - 1);
    QCOMPARE(out[n], '\0');
    QCOMPARE(out[n - 1], '\n');
    // The first newline found is also the last character, so the shortened frame cannot run into
    // the next line of a report or split in two.
    QCOMPARE(std::string(out, n).find('\n'), n - 1);
}

TEVK_TEST_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
