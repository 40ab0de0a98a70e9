// The remembered sign-in with a real Secret Service: gnome-keyring in a D-Bus session of this
// test's own and an isolated home. The executable re-runs itself inside that session; where it
// cannot be started the tests skip.
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkLoginWin.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>
#include <vector>

namespace {
const QString kEmail = QStringLiteral("bo@tevk3d.example");
// Spaces and characters outside Latin-1: the keyring must hand back exactly what was typed.
const QString kPassword = QStringLiteral(" pa ss-wörd ✓ ");
} // namespace

class TestNetLoginKeyring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rememberedSignInFillsBothFields();
    void forgettingRemovesFromKeyring();

private:
    TevkFakeHttpService m_fake;
};

void TestNetLoginKeyring::initTestCase()
{
    if (!qEnvironmentVariableIsSet("TEVK_KEYRING_SESSION"))
        QSKIP("dbus-run-session or gnome-keyring-daemon is not available");
    if (!TevkCredentialStore::writePassword("probe", "probe", 10000))
        QSKIP("the headless keyring did not answer");
    TevkCredentialStore::removePassword("probe");
    QVERIFY(m_fake.start());
    TevkCloudAddress::setBase(m_fake.baseAddress());
    TevkFakeHttpService::Answer ok;
    ok.body = R"({"code":1,"msg":"","data":{"customer_id":9,"email":"bo@tevk3d.example","firstname":"Bo","lastname":"Ek"}})";
    m_fake.setAnswer("POST", "/customer/login", ok);
}

void TestNetLoginKeyring::rememberedSignInFillsBothFields()
{
    {
        TevkLoginWin first;
        first.show();
        LoginHelper::type(first, kEmail, kPassword);
        first.findChild<QCheckBox*>("remeber_me")->setChecked(true);
        first.onLogin_clicked();
        QCOMPARE(first.result(), 1);
    }
    const QByteArray file = LoginHelper::settingsFileBytes();
    QVERIFY(!file.contains("pa ss"));
    QVERIFY(!file.contains(kPassword.toLocal8Bit().toBase64()));
    QCOMPARE(TevkCredentialStore::readPassword(kEmail), kPassword);

    TevkLoginWin next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit*>("name_edit")->text(), kEmail);
    QCOMPARE(next.findChild<QLineEdit*>("password_edit")->text(), kPassword);
    QVERIFY(next.findChild<QCheckBox*>("remeber_me")->isChecked());
}

void TestNetLoginKeyring::forgettingRemovesFromKeyring()
{
    TevkLoginWin dialog;
    dialog.show();
    QCOMPARE(dialog.findChild<QLineEdit*>("password_edit")->text(), kPassword);
    dialog.findChild<QCheckBox*>("remeber_me")->setChecked(false);
    dialog.onLogin_clicked();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(TevkCredentialStore::readPassword(kEmail), QString());
}

int main(int argc, char** argv)
{
    // Outside the session: start one with its own keyring and run again inside it.
    if (!qEnvironmentVariableIsSet("TEVK_KEYRING_SESSION")) {
        const QString dbus = QStandardPaths::findExecutable("dbus-run-session");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (!dbus.isEmpty() && !keyring.isEmpty()) {
            QTemporaryDir home(QDir::tempPath() + "/tevk-keyring-XXXXXX");
            home.setAutoRemove(false); // the re-run process owns it from here
            const QString root = home.path();
            QDir(root).mkpath("run");
            QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("HOME", QFile::encodeName(root));
            qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/run"));
            qputenv("TEVK_KEYRING_SESSION", "1");
            qputenv("TEVK_KEYRING_HOME", QFile::encodeName(root));
            QByteArray script = "printf test | '" + QFile::encodeName(keyring) +
                                "' --unlock --components=secrets --daemonize >/dev/null 2>&1; exec \"$@\"";
            std::vector<QByteArray> args = {QFile::encodeName(dbus), "--", "sh", "-c", script, "sh"};
            for (int i = 0; i < argc; ++i)
                args.emplace_back(argv[i]);
            std::vector<char*> raw;
            for (QByteArray& a : args)
                raw.push_back(a.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            // exec failed: run here, where the tests skip.
            qunsetenv("TEVK_KEYRING_SESSION");
        }
    }
    TevkTestEnv::isolate("TestNetLoginKeyring");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNetLoginKeyring tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    // The home made for the keyring session before the re-run.
    const QString keyringHome = qEnvironmentVariable("TEVK_KEYRING_HOME");
    if (keyringHome.startsWith(QDir::tempPath() + "/tevk-keyring-"))
        QDir(keyringHome).removeRecursively();
    return failed;
}

#include "tst_net_login_keyring.moc"
