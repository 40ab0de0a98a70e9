// The start-up's diagnostics and platform steps: the log handler and the crash handler are
// installed, and the USB power values are completed only where they belong.
#include "TevkCrashHandler.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkStartup.h"
#include "TevkTestEnv.h"
#include "TevkUsbPowerSettings.h"

#include <QApplication>
#include <QDate>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

class TestStartupDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void messagesReachLogFileAndPassOn();
    void crashHandlerInstalled();
    void usbPowerValuesCompleted();
};

namespace {
QStringList s_passedOn;
void recordPassedOn(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_passedOn << message;
}
} // namespace

void TestStartupDiagnostics::messagesReachLogFileAndPassOn()
{
    // Stands for the handler before (Qt's, which writes standard error).
    QtMessageHandler testHandler = qInstallMessageHandler(recordPassedOn);
    TevkStartup::prepareApplication(*qApp);
    TevkStartup::installDiagnostics();
    qWarning("warning-marker-1");
    qDebug("debug-marker-2");
    qInfo("info-marker-3");
    qInstallMessageHandler(testHandler);

    const QString logs = CROSS_OS_GetDirectoryFromLocationTag("LOG_DIR");
    QFile log(logs + "/log_" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QByteArray written = log.readAll();
    QVERIFY(written.contains("warning-marker-1"));
    QVERIFY(written.contains("info-marker-3"));
    QVERIFY(!written.contains("debug-marker-2"));

    // Everything goes on, debug output too, so an unwritable log folder loses nothing.
    QCOMPARE(s_passedOn, (QStringList{"warning-marker-1", "debug-marker-2", "info-marker-3"}));
}

void TestStartupDiagnostics::crashHandlerInstalled()
{
    QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
    TevkStartup::installDiagnostics();
    qInstallMessageHandler(testHandler);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
        struct sigaction current = {};
        QCOMPARE(sigaction(sig, nullptr, &current), 0);
        QVERIFY(current.sa_handler == &util::exception::abortHandler);
    }
}

void TestStartupDiagnostics::usbPowerValuesCompleted()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("usb.ini");
    {
        QSettings store(path, QSettings::IniFormat);
        store.setValue("Instance1/Device/DefaultIdleTimeout", 5); // present: kept
        store.setValue("Instance1/Device/Other", "x");
        store.setValue("Instance2/device/DeviceIdleEnabled", 0); // not "Device": untouched
        store.setValue("Device/DeviceIdleEnabled", 0);           // top level: untouched
    }
    {
        QSettings store(path, QSettings::IniFormat);
        TevkUsbPowerSettings::completeDeviceGroups(store);
    }
    QSettings store(path, QSettings::IniFormat);
    QCOMPARE(store.value("Instance1/Device/DefaultIdleTimeout").toInt(), 5);
    QCOMPARE(store.value("Instance1/Device/DeviceIdleEnabled").toInt(), 1);
    QCOMPARE(store.value("Instance1/Device/DeviceIdleIgnoreWakeEnable").toInt(), 1);
    QCOMPARE(store.value("Instance1/Device/UserSetDeviceIdleEnabled").toInt(), 1);
    QCOMPARE(store.value("Instance1/Device/DefaultIdleState").toInt(), 1);
    QCOMPARE(store.value("Instance1/Device/DeviceSelectiveSuspended").toInt(), 1);
    QCOMPARE(store.value("Instance1/Device/Other").toString(), QString("x"));
    store.beginGroup("Instance2/device");
    QCOMPARE(store.childKeys(), QStringList{"DeviceIdleEnabled"});
    store.endGroup();
    store.beginGroup("Device");
    QCOMPARE(store.childKeys(), QStringList{"DeviceIdleEnabled"});
    store.endGroup();

    // Outside Windows the start-up opens no store, least of all one named after the working folder.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    TevkUsbPowerSettings::apply();
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEVK_TEST_MAIN(TestStartupDiagnostics)
#include "tst_startup_diagnostics.moc"
