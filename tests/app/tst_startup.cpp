// The start-up steps that exist so far: names that key the settings, the style sheet, and the
// printer type restored from the settings into the manager, the log folder housekeeping.
#include "TevkOSWrapperFunctions.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkStartup.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"

#include <QApplication>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>

namespace {
// Stands in for a real listener and keeps each type it is told about, in order, so a test can
// check how many notices came as well as the last value.
struct RecordingUpdater : TevkPrinterTypeUpdater
{
    QStringList seen;
    void updateType(const QString& type) override { seen << type; }
};
} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each slot that has a
// matching _data function one row at a time. The slots share the one application object, the
// settings and the printer type manager, so each sets up the state it checks. Because Q_OBJECT
// stands in a .cpp file, the moc output has to be included at the end, after this class.
class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void defaultSurfaceFormat();
    // First: the housekeeping runs on the first start-up of the process only.
    void prunesLogFolder();
    void restoresSavedPrinterType_data();
    void restoresSavedPrinterType();
    void appliesTheme();
    void readsCommandLine_data();
    void readsCommandLine();
};

void TestStartup::defaultSurfaceFormat()
{
    // The test environment names the application too; start from nothing to see start-up do it.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    QCoreApplication::setApplicationVersion(QString());
    TevkStartup::prepareBeforeApplication();
    const QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    QCOMPARE(f.depthBufferSize(), 24);
    QCOMPARE(f.stencilBufferSize(), 8);
    QCOMPARE(f.samples(), 4);
    QCOMPARE(QCoreApplication::organizationName(), QString("TEVK"));
    QCOMPARE(QCoreApplication::applicationName(), QString("Tevk Desktop"));
    // The build's project version, under the prefix the per-version settings strip off.
    QCOMPARE(QCoreApplication::applicationVersion(), QString("VERSION:" TEVK_VERSION_NUMBER));
    QVERIFY(
        QRegularExpression("^VERSION:\\d+(\\.\\d+){1,3}$").match(QCoreApplication::applicationVersion()).hasMatch());
}

void TestStartup::prunesLogFolder()
{
    const QString logs = CROSS_OS_GetDirectoryFromLocationTag("LOG_DIR");
    const QDateTime now = QDateTime::currentDateTime();
    // 32 log files: the oldest one is past the 31 that stay.
    for (int i = 0; i < 32; ++i) {
        QFile f(QString("%1/log_%2.log").arg(logs).arg(i));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // File i is dated i minutes back, so log_0 is the newest and log_31 the oldest. Setting
        // the time needs the file open, and distinct times make it certain which file goes.
        QVERIFY(f.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime));
    }
    TevkStartup::prepareApplication(*qApp);
    QVERIFY(QFileInfo::exists(logs + "/log_30.log"));
    QVERIFY(!QFileInfo::exists(logs + "/log_31.log"));
    // The count covers every file in the folder, so it holds only if nothing else has been written
    // there.
    QCOMPARE(QDir(logs).entryList(QDir::Files).size(), 31);
}

void TestStartup::restoresSavedPrinterType_data()
{
    // A QVariant column lets a row carry an invalid value, which stands for a key that is absent
    // rather than empty.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << QVariant() << "TORVU";
    QTest::newRow("known type") << QVariant("TORVU 2 PRO") << "TORVU 2 PRO";
    // A single character is not taken as a type and gives the same result as no stored value,
    // whereas the longer unknown name in the last row is kept as it is.
    QTest::newRow("one character") << QVariant("X") << "TORVU";
    QTest::newRow("partner edition 50") << QVariant("HX50-pelit") << "TORVU PLUS JVX";
    QTest::newRow("partner edition 90") << QVariant("HX90-pelit") << "TORVU PRO";
    QTest::newRow("unknown kept") << QVariant("Some Printer") << "Some Printer";
}

void TestStartup::restoresSavedPrinterType()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    {
        QSettings s;
        // Removes the whole group, so the value of the previous row cannot leak into one that
        // stores nothing.
        s.remove("Device");
        if (stored.isValid())
            s.setValue("Device/Model", stored);
    }
    RecordingUpdater updater;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&updater);
    TevkStartup::prepareApplication(*qApp);
    // Unregister before the comparisons: a failing QCOMPARE returns at once, and the manager would
    // be left with a pointer to a local that is gone.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&updater);
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), expected);
    // Exactly one notice must arrive while the updater is registered; none or a second one fails
    // the row.
    QCOMPARE(updater.seen, QStringList{expected});
}

void TestStartup::appliesTheme()
{
    // Earlier slots have already run prepareApplication, so without this a style sheet left from
    // them could satisfy the check.
    qApp->setStyleSheet(QString());
    TevkStartup::prepareApplication(*qApp);
    QVERIFY(qApp->styleSheet().contains("#555555"));
}

void TestStartup::readsCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("files"); // what the program takes as files or print fields
    QTest::addColumn<QStringList>("qt");    // what the application object is given
    // The enumerators are held as int, so the column needs no meta-type for the enum; the test
    // casts the result back to match.
    const int run = TevkStartup::CommandLine::Run;
    const int help = TevkStartup::CommandLine::Help;
    const int version = TevkStartup::CommandLine::Version;
    const int unknown = TevkStartup::CommandLine::UnknownOption;
    const QStringList none;
    QTest::newRow("nothing") << none << run << QString() << none << none;
    QTest::newRow("a file") << QStringList{"/m/a.stl"} << run << QString() << QStringList{"/m/a.stl"} << none;
    // The fields come through in order and untouched; the first one names two models and is not
    // split at the semicolon.
    const QStringList print{"a.stl;b.obj", "TORVU PRO", "Standard Grey", "0.05", "1"};
    QTest::newRow("a print") << print << run << QString() << print << none;
    // The last field starts with a dash like an option, yet has to arrive among the files.
    const QStringList negative{"a.stl", "TORVU PRO", "Standard Grey", "0.05", "-1"};
    QTest::newRow("a print with a negative flag") << negative << run << QString() << negative << none;
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << run << QString() << QStringList{"-"} << none;
    QTest::newRow("--help") << QStringList{"--help"} << help << QString() << none << none;
    QTest::newRow("-h after a file") << QStringList{"a.stl", "-h"} << help << QString() << QStringList{"a.stl"} << none;
    QTest::newRow("--version") << QStringList{"--version"} << version << QString() << none << none;
    QTest::newRow("unknown long") << QStringList{"--verbose"} << unknown << "--verbose" << none << none;
    QTest::newRow("unknown short before a file") << QStringList{"-x", "a.stl"} << unknown << "-x" << none << none;
    QTest::newRow("--version=2 is not --version")
        << QStringList{"--version=2"} << unknown << "--version=2" << none << none;
    QTest::newRow("-help is not Qt's nor ours") << QStringList{"-help"} << unknown << "-help" << none << none;
    // Reading stops at the first argument that settles the action, so this row and the next hold
    // the same pair in opposite order and differ in result.
    QTest::newRow("the first decides: unknown")
        << QStringList{"--bogus", "--help"} << unknown << "--bogus" << none << none;
    QTest::newRow("the first decides: help") << QStringList{"--help", "--bogus"} << help << QString() << none << none;
    // Qt's own options stay the application object's, their values with them.
    QTest::newRow("Qt platform") << QStringList{"-platform", "offscreen", "a.stl"} << run << QString()
                                 << QStringList{"a.stl"} << QStringList{"-platform", "offscreen"};
    QTest::newRow("Qt platform, two dashes")
        << QStringList{"--platform", "offscreen"} << run << QString() << none << QStringList{"--platform", "offscreen"};
    // The value is part of the argument here, so the a.stl that follows must not be swallowed as
    // the value.
    QTest::newRow("Qt style with =") << QStringList{"-style=fusion", "a.stl"} << run << QString()
                                     << QStringList{"a.stl"} << QStringList{"-style=fusion"};
    // The argument after a Qt option that takes a value is consumed unseen, so -x is not reported
    // as unknown.
    QTest::newRow("Qt option's value that looks like one")
        << QStringList{"-qwindowtitle", "-x", "a.stl"} << run << QString() << QStringList{"a.stl"}
        << QStringList{"-qwindowtitle", "-x"};
    QTest::newRow("Qt flag takes no value") << QStringList{"-reverse", "-x"} << unknown << "-x" << none << none;
    // Read by Qt on X11.
    QTest::newRow("X11 title") << QStringList{"-title", "Plate", "a.stl"} << run << QString() << QStringList{"a.stl"}
                               << QStringList{"-title", "Plate"};
    QTest::newRow("X11 sync") << QStringList{"-sync", "a.stl"} << run << QString() << QStringList{"a.stl"}
                              << QStringList{"-sync"};
    QTest::newRow("X11 options, two dashes") << QStringList{"--display", ":1", "--sync"} << run << QString() << none
                                             << QStringList{"--display", ":1", "--sync"};
    // Only the option itself is listed; no index past the end of the arguments may be added for
    // the missing value.
    QTest::newRow("a value left out at the end")
        << QStringList{"a.stl", "-title"} << run << QString() << QStringList{"a.stl"} << QStringList{"-title"};
    // The case runs in a folder that holds a file named "-x.stl".
    QTest::newRow("an existing file named like an option")
        << QStringList{"-x.stl"} << run << QString() << QStringList{"-x.stl"} << none;
    QTest::newRow("a missing file named like an option")
        << QStringList{"-y.stl"} << unknown << "-y.stl" << none << none;
    QTest::newRow("-- ends the options") << QStringList{"--", "-y.stl"} << run << QString() << QStringList{"-y.stl"}
                                         << none;
    // The first -- is dropped and shows up in neither list. After it even -title and a second --
    // count as files, while the -style pair before it still goes to Qt.
    QTest::newRow("after --, options are files too")
        << QStringList{"-style", "fusion", "--", "--help", "-title", "--"} << run << QString()
        << QStringList{"--help", "-title", "--"} << QStringList{"-style", "fusion"};
    QTest::newRow("-- after a file") << QStringList{"a.stl", "--"} << run << QString() << QStringList{"a.stl"} << none;
}

void TestStartup::readsCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, option);
    QFETCH(QStringList, files);
    QFETCH(QStringList, qt);
    QTemporaryDir dir;
    // Only the existence of this empty file matters: it is what separates -x.stl from -y.stl in
    // the rows.
    QFile named(dir.filePath("-x.stl"));
    QVERIFY(named.open(QIODevice::WriteOnly));
    named.close();
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // The program name takes index 0, as in a real argv. This list owns the text that argv points
    // into, so it must stay alive and unchanged until the line has been read.
    QList<QByteArray> bytes{"TevkDesktop"};
    for (const QString& argument : arguments)
        bytes << argument.toLocal8Bit();
    QVector<const char*> argv;
    for (const QByteArray& b : bytes)
        argv << b.constData();
    const TevkStartup::CommandLine line = TevkStartup::readCommandLine(argv.size(), argv.data());
    // Go back before any comparison can return early, so that later rows do not run in a temporary
    // folder that has been removed.
    QDir::setCurrent(folder);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.option, option);
    if (line.action != TevkStartup::CommandLine::Run)
        return; // the rest of the line is not read
    QCOMPARE(line.files, files);
    QStringList given;
    // qtOptions holds argv indexes, which are one ahead of the arguments list because of the
    // program name. For -platform offscreen a.stl they are 1 and 2, giving arguments 0 and 1.
    for (const int i : line.qtOptions)
        given << arguments.at(i - 1);
    QCOMPARE(given, qt);
}

TEVK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
