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

namespace {
struct RecordingUpdater : TevkPrinterTypeUpdater
{
    QStringList seen;
    void updateType(const QString& type) override { seen << type; }
};
} // namespace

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
        QVERIFY(f.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime));
    }
    TevkStartup::prepareApplication(*qApp);
    QVERIFY(QFileInfo::exists(logs + "/log_30.log"));
    QVERIFY(!QFileInfo::exists(logs + "/log_31.log"));
    QCOMPARE(QDir(logs).entryList(QDir::Files).size(), 31);
}

void TestStartup::restoresSavedPrinterType_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << QVariant() << "TORVU";
    QTest::newRow("known type") << QVariant("TORVU 2 PRO") << "TORVU 2 PRO";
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
        s.remove("Device");
        if (stored.isValid())
            s.setValue("Device/Model", stored);
    }
    RecordingUpdater updater;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&updater);
    TevkStartup::prepareApplication(*qApp);
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&updater);
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), expected);
    QCOMPARE(updater.seen, QStringList{expected});
}

void TestStartup::appliesTheme()
{
    qApp->setStyleSheet(QString());
    TevkStartup::prepareApplication(*qApp);
    QVERIFY(qApp->styleSheet().contains("#555555"));
}

void TestStartup::readsCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("option");
    const int run = TevkStartup::CommandLine::Run;
    const int help = TevkStartup::CommandLine::Help;
    const int version = TevkStartup::CommandLine::Version;
    const int unknown = TevkStartup::CommandLine::UnknownOption;
    QTest::newRow("nothing") << QStringList{} << run << QString();
    QTest::newRow("a file") << QStringList{"/m/a.stl"} << run << QString();
    QTest::newRow("a print") << QStringList{"a.stl;b.obj", "TORVU PRO", "Standard Grey", "0.05", "1"} << run
                             << QString();
    QTest::newRow("a print with a negative flag")
        << QStringList{"a.stl", "TORVU PRO", "Standard Grey", "0.05", "-1"} << run << QString();
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << run << QString();
    QTest::newRow("--help") << QStringList{"--help"} << help << QString();
    QTest::newRow("-h after a file") << QStringList{"a.stl", "-h"} << help << QString();
    QTest::newRow("--version") << QStringList{"--version"} << version << QString();
    QTest::newRow("unknown long") << QStringList{"--verbose"} << unknown << "--verbose";
    QTest::newRow("unknown short before a file") << QStringList{"-x", "a.stl"} << unknown << "-x";
    QTest::newRow("--version=2 is not --version") << QStringList{"--version=2"} << unknown << "--version=2";
    QTest::newRow("-help is not Qt's nor ours") << QStringList{"-help"} << unknown << "-help";
    QTest::newRow("the first decides: unknown") << QStringList{"--bogus", "--help"} << unknown << "--bogus";
    QTest::newRow("the first decides: help") << QStringList{"--help", "--bogus"} << help << QString();
    // Qt's own options stay the application object's, their values with them.
    QTest::newRow("Qt platform") << QStringList{"-platform", "offscreen", "a.stl"} << run << QString();
    QTest::newRow("Qt platform, two dashes") << QStringList{"--platform", "offscreen"} << run << QString();
    QTest::newRow("Qt style with =") << QStringList{"-style=fusion", "a.stl"} << run << QString();
    QTest::newRow("Qt option's value that looks like one")
        << QStringList{"-qwindowtitle", "-x", "a.stl"} << run << QString();
    QTest::newRow("Qt flag takes no value") << QStringList{"-reverse", "-x"} << unknown << "-x";
}

void TestStartup::readsCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, option);
    QList<QByteArray> bytes{"TevkDesktop"};
    for (const QString& argument : arguments)
        bytes << argument.toLocal8Bit();
    QVector<const char*> argv;
    for (const QByteArray& b : bytes)
        argv << b.constData();
    const TevkStartup::CommandLine line = TevkStartup::readCommandLine(argv.size(), argv.data());
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.option, option);
}

TEVK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
