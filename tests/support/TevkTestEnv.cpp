/*
 * Points the environment, the standard paths and the settings at one temporary folder. The first
 * isolate call makes the folder and later calls reuse it, whatever name they pass. home() is empty
 * before that call.
 */
#include "TevkTestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace {
QTemporaryDir* s_home = nullptr;

void setEnv(const char* name, const QString& value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

namespace TevkTestEnv {

void isolate(const char* testName)
{
    if (!s_home) {
        // The X's are replaced by random characters, so test programs running at the same time get
        // separate folders.
        s_home = new QTemporaryDir(QDir::tempPath() + "/tevk-test-" + QString::fromLatin1(testName) + "-XXXXXX");
        // Removed at exit so repeated runs leave nothing behind.
        std::atexit([] {
            delete s_home;
            s_home = nullptr;
        });
    }
    const QString root = s_home->path();
    for (const char* sub : {"config", "data", "cache", "runtime", "Documents"})
        QDir(root).mkpath(sub);
    // The XDG rules ask for a runtime folder that its owner alone can access.
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", root);
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_RUNTIME_DIR", root + "/runtime");
    setEnv("XDG_DOCUMENTS_DIR", root + "/Documents");
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root + "/config");
    // QSettings objects built with an organization name use NativeFormat whatever the default is,
    // so that format is redirected too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root + "/config");
    QCoreApplication::setOrganizationName("TEVK");
    QCoreApplication::setApplicationName("Tevk Desktop");
    QCoreApplication::setApplicationVersion(QStringLiteral("VERSION:" TEVK_VERSION_NUMBER));
}

QString home()
{
    return s_home ? s_home->path() : QString();
}

} // namespace TevkTestEnv
