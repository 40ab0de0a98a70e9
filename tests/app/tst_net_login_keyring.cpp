// The remembered sign-in with a real Secret Service: gnome-keyring in a D-Bus session of this
// test's own and an isolated home. The executable re-runs itself inside that session; where it
// cannot be started the tests skip.
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkKeyringSession.h"
#include "TevkLoginWin.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>

namespace {
const QString kEmail = QStringLiteral("bo@tevk3d.example");
// Spaces and characters outside Latin-1: the keyring must hand back exactly what was typed.
const QString kPassword = QStringLiteral(" pa ss-wörd ✓ ");
} // namespace

// Qt Test runs the slots in the order they are declared, and that order counts here: the second
// test starts from the settings and the keyring entry that the first one left. There is no init()
// to reset them.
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
    // A skip in initTestCase() skips all the tests, so a machine without a keyring reports no
    // failure.
    if (!TevkKeyringSession::inside())
        QSKIP("dbus-run-session or gnome-keyring-daemon is not available");
    // The session may be there while the keyring does not work, so a real write is tried before
    // any test relies on it.
    if (!TevkCredentialStore::writePassword("probe", "probe", 10000))
        QSKIP("the headless keyring did not answer");
    TevkCredentialStore::removePassword("probe");
    QVERIFY(m_fake.start());
    TevkCloudAddress::setBase(m_fake.baseAddress());
    TevkFakeHttpService::Answer ok;
    ok.body =
        R"({"code":1,"msg":"","data":{"customer_id":9,"email":"bo@tevk3d.example","firstname":"Bo","lastname":"Ek"}})";
    m_fake.setAnswer("POST", "/customer/login", ok);
}

void TestNetLoginKeyring::rememberedSignInFillsBothFields()
{
    {
        // Gone at the end of the block, so the second dialog must get both fields from storage.
        TevkLoginWin first;
        first.show();
        LoginHelper::type(first, kEmail, kPassword);
        first.findChild<QCheckBox*>("remeber_me")->setChecked(true);
        first.onLogin_clicked();
        QCOMPARE(first.result(), 1);
    }
    const QByteArray file = LoginHelper::settingsFileBytes();
    // An ASCII piece of the password, which would be readable in the file even if the other
    // characters were escaped.
    QVERIFY(!file.contains("pa ss"));
    QVERIFY(!file.contains(kPassword.toLocal8Bit().toBase64()));
    // The leading and trailing spaces must survive as well; a trimmed password would fail here.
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
    // Shows that the previous test's password was really there, without which the empty result at
    // the end would prove nothing.
    QCOMPARE(dialog.findChild<QLineEdit*>("password_edit")->text(), kPassword);
    dialog.findChild<QCheckBox*>("remeber_me")->setChecked(false);
    dialog.onLogin_clicked();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(TevkCredentialStore::readPassword(kEmail), QString());
}

int main(int argc, char** argv)
{
    // Must come first: it may start the executable anew inside the session, so nothing should be
    // set up before it.
    TevkKeyringSession::enterOrReexec(argc, argv);
    TevkTestEnv::isolate("TestNetLoginKeyring");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNetLoginKeyring tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    // Only after the tests, which use that home; their result is kept for the exit code.
    TevkKeyringSession::removeHome();
    return failed;
}

#include "tst_net_login_keyring.moc"
