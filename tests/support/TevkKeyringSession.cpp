/*
 * Runs the test program again inside a private D-Bus session and later removes the home made for
 * it. TEVK_KEYRING_SESSION marks the new process, so its own call to enterOrReexec returns instead
 * of starting yet another session. TEVK_KEYRING_HOME carries the folder's path across the exec,
 * where removeHome picks it up.
 */
#include "TevkKeyringSession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include <vector>

void TevkKeyringSession::enterOrReexec(int argc, char** argv)
{
    if (inside())
        return;
    const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
    const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (dbus.isEmpty() || keyring.isEmpty())
        return;
    QTemporaryDir home(QDir::tempPath() + "/tevk-keyring-XXXXXX");
    home.setAutoRemove(false); // the re-run process owns it from here
    const QString root = home.path();
    QDir(root).mkpath("run");
    QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // execv hands on the current environment, so all of these must be set before it.
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
    qputenv("TEVK_KEYRING_SESSION", "1");
    qputenv("TEVK_KEYRING_HOME", QFile::encodeName(root));
    QByteArray script = "printf test | '" + QFile::encodeName(keyring) +
                        "' --unlock --components=secrets --daemonize >/dev/null 2>&1; exec \"$@\"";
    // The last "sh" fills the script's $0, so "$@" is exactly the original command line.
    std::vector<QByteArray> args = {QFile::encodeName(dbus), "--", "sh", "-c", script, "sh"};
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i]);
    std::vector<char*> raw;
    // raw points into the bytes of args, so args must stay unchanged until execv, which also needs
    // the closing null.
    for (QByteArray& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // exec failed: run here, where the keyring tests skip.
    qunsetenv("TEVK_KEYRING_SESSION");
    QDir(root).removeRecursively();
}

bool TevkKeyringSession::inside()
{
    return qEnvironmentVariableIsSet("TEVK_KEYRING_SESSION");
}

void TevkKeyringSession::removeHome()
{
    const QString keyringHome = qEnvironmentVariable("TEVK_KEYRING_HOME");
    // Deletes nothing but a folder with the prefix used above; an unset variable gives an empty
    // string and fails this check.
    if (keyringHome.startsWith(QDir::tempPath() + "/tevk-keyring-"))
        QDir(keyringHome).removeRecursively();
}
