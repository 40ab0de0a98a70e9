// The sign-in dialog against a fake service on loopback: the request, success and refusal, the
// silent service, the keys, and that the password never reaches the settings or the log.
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkLogCapture.h"
#include "TevkLoginWin.h"
#include "TevkMessageCollection.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "helper_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

namespace {
const QByteArray kPath = "/customer/login";
const QString kEmail = QStringLiteral("ann@tevk3d.example");
// The ä makes the byte encoding matter, while the plain ASCII stem "s3cret" gives the leak checks
// something to find even where the rest is escaped or encoded.
const QString kPassword = QStringLiteral("s3cret-Pässword");
// Code 1 is the accepted sign-in. The id 42 and the token "tok" are what
// successClosesAndFillsUser() looks for in the user store.
const QByteArray kOk = R"({"code":1,"msg":"","data":{"customer_id":42,"email":"ann@tevk3d.example","firstname":"Ann","lastname":"Lee","token":"tok"}})";
// In a refusal "data" is an empty array, not an object, so the dialog has to cope with both
// shapes.
const QByteArray kRefused = R"({"code":0,"msg":"Invalid login or password.","data":[]})";

// Catches what the dialog hands to the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order of the clicks. init() does not empty it, so a test that counts entries clears
    // it first.
    QList<QUrl> opened;
public slots:
    // Called by its name through setUrlHandler(), so it must stay a slot taking one QUrl; a rename
    // shows only at run time.
    void open(const QUrl& url) { opened << url; }
};
} // namespace

// Each test drives a real dialog through onLogin_clicked(), which returns only when the attempt
// has ended, so the outcome can be checked on the next line. Whatever must happen during the wait
// is put on a timer beforehand and fires from the event loop inside that call. init() restores
// settings, service address, answer and signed-in user, so the tests do not depend on each other.
class TestNetLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsRequest();
    void successClosesAndFillsUser();
    void refusalKeepsDialogOpen_data();
    void refusalKeepsDialogOpen();
    void emptyField_data();
    void emptyField();
    void silentServiceIsConnectionFailure();
    void refusedConnectionIsConnectionFailure();
    void plainHttpServiceIsNotContacted();
    void returnSignsInEscapeDoesNot();
    void withoutKeyringOnlyEmailIsRemembered();
    void notRememberingClearsNames();
    void linksOpenBrowser();
    void closeButton();
    void closeWhileWaitingSignsNobodyIn();
    void destroyedWhileWaiting();
    void defaultSizeAndFrame();

private:
    // The service takes the sign-in and never answers.
    void silenceService()
    {
        // Replaces the good answer that init() set for the same path; the next init() puts it
        // back.
        TevkFakeHttpService::Answer silent;
        silent.silent = true;
        m_fake.setAnswer("POST", kPath, silent);
    }

    // One fake serves all tests, on one port. Both members outlive every dialog, and m_urls stays
    // registered as the handler for https addresses until the process ends.
    TevkFakeHttpService m_fake;
    UrlCatcher m_urls;
};

void TestNetLogin::initTestCase()
{
    QVERIFY(m_fake.start());
    // From here on an https address opened through QDesktopServices lands in m_urls and starts no
    // browser.
    QDesktopServices::setUrlHandler("https", &m_urls, "open");
    // No keyring in this process: the session bus is pointed at nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tevk-test-bus");
}

void TestNetLogin::init()
{
    // The dialog writes the remembered name here and reads it back when it is next created; a
    // leftover would pre-fill the fields and tick the box in a later test.
    QSettings("TEVK", "Tevk Desktop").clear();
    // Two tests point the base elsewhere, so it is set before each test and not just once.
    TevkCloudAddress::setBase(m_fake.baseAddress());
    m_fake.clearRequests();
    // The user store and the message collection are single instances for the whole process.
    // Without the reset, a success in one test would look like a sign-in in the next, where a
    // refusal is expected to leave id -1 and an empty name.
    TevkStore::User::getInstance().clear();
    TevkMessageCollection::getInstance()->setUserName(QString());
    TevkFakeHttpService::Answer ok;
    ok.body = kOk;
    m_fake.setAnswer("POST", kPath, ok);
}

void TestNetLogin::cleanup()
{
    // Override cursors form a stack in QApplication, so a wait that sets one and does not restore
    // it would leave the whole application busy. This runs after each test, whichever way the
    // attempt ended.
    QVERIFY(!QApplication::overrideCursor());
}

void TestNetLogin::sendsRequest()
{
    TevkLoginWin dialog;
    LoginHelper::type(dialog, kEmail, kPassword);
    // The dialog is never shown here; sending does not depend on it being visible.
    dialog.onLogin_clicked();
    QCOMPARE(m_fake.requests().size(), 1);
    const TevkFakeHttpService::Request& r = m_fake.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, kPath);
    QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    const QByteArray expected = "{\"email\":\"" + kEmail.toLocal8Bit().toBase64() + "\",\"password\":\"" +
                                kPassword.toLocal8Bit().toBase64() + "\"}";
    QCOMPARE(r.body, expected);
}

void TestNetLogin::successClosesAndFillsUser()
{
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    // The object name is spelled this way in the dialog. findChild() gives null for any other
    // spelling, and the call through it would crash.
    dialog.findChild<QCheckBox*>("remeber_me")->setChecked(true);
    // Opened before the sign-in, so that everything logged during it is searched below.
    TevkLogCapture log;
    dialog.onLogin_clicked();
    // 1 is QDialog::Accepted, 0 is Rejected.
    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(LoginHelper::message(dialog), QString());
    QCOMPARE(TevkStore::User::getInstance().customer_id(), 42);
    QCOMPARE(TevkStore::User::getInstance().token(), QStringLiteral("tok"));
    QCOMPARE(TevkMessageCollection::getInstance()->userName(), kEmail);

    QSettings settings("TEVK", "Tevk Desktop");
    settings.beginGroup(TevkLoginWin::settingsGroup());
    QCOMPARE(settings.value("isRemeber").toBool(), true);
    QCOMPARE(settings.value("username").toString(), kEmail);
    // With no keyring to take the password it is dropped, even though the box is ticked; it must
    // not fall back to the settings.
    QCOMPARE(settings.value("userpassword").toString(), QString());
    settings.endGroup();
    const QByteArray file = LoginHelper::settingsFileBytes();
    // The checks below would also pass on an empty or wrong file, so text that must be there is
    // looked for first.
    QVERIFY(file.contains("USERINFO"));
    QVERIFY(!file.contains(kPassword.toUtf8()));
    QVERIFY(!file.contains(kPassword.toLocal8Bit().toBase64()));
    // An INI file written by QSettings escapes characters outside ASCII, so the whole password
    // might not match even if it were stored. The ASCII stem would.
    QVERIFY(!file.contains("s3cret"));
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg}) {
        // No log level may carry the password, neither as typed nor in the Base64 form of the
        // request.
        for (const QString& line : log.lines(type)) {
            QVERIFY2(!line.contains("s3cret") &&
                         !line.contains(QString::fromLatin1(kPassword.toLocal8Bit().toBase64())),
                     qPrintable(line));
        }
    }
}

void TestNetLogin::refusalKeepsDialogOpen_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::newRow("refused") << kRefused << 200;
    // The same body with another status must end the same way: the dialog goes by the body.
    QTest::newRow("refused with 401") << kRefused << 401;
    QTest::newRow("not json") << QByteArray("<html>oops</html>") << 200;
    // No body at all still counts as a refusal and not as a connection failure, because the
    // service did answer.
    QTest::newRow("empty") << QByteArray() << 200;
}

void TestNetLogin::refusalKeepsDialogOpen()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    TevkFakeHttpService::Answer answer;
    answer.body = reply;
    answer.status = status;
    m_fake.setAnswer("POST", kPath, answer);
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    // Ticked on purpose: even a user who asks to be remembered must leave nothing in the settings
    // when the sign-in is refused.
    dialog.findChild<QCheckBox*>("remeber_me")->setChecked(true);
    dialog.onLogin_clicked();
    QCOMPARE(dialog.result(), 0);
    QVERIFY(dialog.isVisible());
    // The dialog's own fixed text, not the "msg" of the reply, which reads "Invalid login or
    // password."
    QCOMPARE(LoginHelper::message(dialog), QStringLiteral("Invalid email or password."));
    QCOMPARE(TevkStore::User::getInstance().customer_id(), -1);
    QCOMPARE(TevkMessageCollection::getInstance()->userName(), QString());
    // childGroups() lists only groups that hold keys, so an index below 0 means that nothing was
    // written under the sign-in group.
    QVERIFY(QSettings("TEVK", "Tevk Desktop").childGroups().indexOf(TevkLoginWin::settingsGroup()) < 0);
    // The button is disabled during the wait and must come back, or the user could not try again.
    QVERIFY(dialog.findChild<QPushButton*>("signin")->isEnabled());
}

void TestNetLogin::emptyField_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("no email") << QString() << kPassword;
    QTest::newRow("no password") << kEmail << QString();
    // One message covers all three rows; the dialog does not say which field is missing.
    QTest::newRow("neither") << QString() << QString();
}

void TestNetLogin::emptyField()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, email, password);
    dialog.onLogin_clicked();
    QCOMPARE(LoginHelper::message(dialog), QStringLiteral("Please enter email or password."));
    QCOMPARE(dialog.result(), 0);
    // The fields are checked before anything is sent.
    QCOMPARE(m_fake.requests().size(), 0);
}

void TestNetLogin::silentServiceIsConnectionFailure()
{
    silenceService();
    // Created before the request, so that a close during the call is counted too.
    QSignalSpy closed(&m_fake, &TevkFakeHttpService::connectionClosed);
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    // Filled in by the timer and checked after the call: a QVERIFY inside the lambda would only
    // leave the lambda, and the test would go on.
    bool busyDuringWait = false;
    bool buttonDisabledDuringWait = false;
    QTimer::singleShot(1000, this, [&] {
        // overrideCursor() is null when none is set, so it is tested before its shape is read.
        busyDuringWait = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
        buttonDisabledDuringWait = !dialog.findChild<QPushButton*>("signin")->isEnabled();
    });
    QElapsedTimer clock;
    clock.start();
    dialog.onLogin_clicked();
    const qint64 elapsed = clock.elapsed();
    // The lower bound allows for a timer that fires slightly early, the upper one for a slow
    // machine. Much less would mean that the attempt failed for another reason than the time-out.
    QVERIFY2(elapsed >= TevkLoginWin::kTimeoutMs - 100 && elapsed < TevkLoginWin::kTimeoutMs + 3000,
             qPrintable(QString::number(elapsed)));
    QVERIFY(busyDuringWait);
    QVERIFY(buttonDisabledDuringWait);
    QCOMPARE(LoginHelper::message(dialog), QStringLiteral("Failed to connect to server.Please try again later."));
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(dialog.findChild<QPushButton*>("signin")->isEnabled());
    QCOMPARE(TevkMessageCollection::getInstance()->userName(), QString());
    // The close may already have come during the call. Then wait() would sit out its 2000 ms and
    // fail, so the count is asked first.
    QVERIFY(closed.count() > 0 || closed.wait(2000));
    QVERIFY(m_fake.requests().first().closedByClient);
}

void TestNetLogin::refusedConnectionIsConnectionFailure()
{
    // A port nobody listens on: a fake started and stopped again.
    quint16 port = 0;
    {
        TevkFakeHttpService gone;
        QVERIFY(gone.start());
        // Read while the fake still listens; the closing brace destroys it and frees the port.
        port = gone.port();
    }
    // Still a loopback address, so the attempt goes as far as connecting and fails there.
    TevkCloudAddress::setBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
    TevkLoginWin dialog;
    LoginHelper::type(dialog, kEmail, kPassword);
    dialog.onLogin_clicked();
    QCOMPARE(LoginHelper::message(dialog), QStringLiteral("Failed to connect to server.Please try again later."));
}

void TestNetLogin::plainHttpServiceIsNotContacted()
{
    TevkCloudAddress::setBase("http://cloud.tevk3d.example");
    TevkLoginWin dialog;
    LoginHelper::type(dialog, kEmail, kPassword);
    dialog.onLogin_clicked();
    QCOMPARE(LoginHelper::message(dialog), QStringLiteral("Failed to connect to server.Please try again later."));
    QCOMPARE(m_fake.requests().size(), 0);
}

void TestNetLogin::returnSignsInEscapeDoesNot()
{
    TevkLoginWin dialog;
    dialog.show();
    // Key presses and focus need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    LoginHelper::type(dialog, kEmail, kPassword);
    auto* password = dialog.findChild<QLineEdit*>("password_edit");
    password->setFocus();
    // A plain QDialog closes on Escape; this one must stay open and send nothing.
    QTest::keyClick(password, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_fake.requests().size(), 0);
    QTest::keyClick(password, Qt::Key_Return);
    // Exactly one: Return in a line edit can reach both the edit and a default button, and the two
    // together must not sign in twice.
    QCOMPARE(m_fake.requests().size(), 1);
    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
}

void TestNetLogin::withoutKeyringOnlyEmailIsRemembered()
{
    {
        // Destroyed at the end of this block, so the next dialog can know the email only from what
        // was saved.
        TevkLoginWin first;
        first.show();
        LoginHelper::type(first, kEmail, kPassword);
        first.findChild<QCheckBox*>("remeber_me")->setChecked(true);
        first.onLogin_clicked();
        QCOMPARE(first.result(), 1);
    }
    TevkLoginWin next;
    next.show();
    QCOMPARE(next.findChild<QLineEdit*>("name_edit")->text(), kEmail);
    // The box comes back ticked although the password could not be kept, and the user only has to
    // type that again.
    QCOMPARE(next.findChild<QLineEdit*>("password_edit")->text(), QString());
    QVERIFY(next.findChild<QCheckBox*>("remeber_me")->isChecked());
}

void TestNetLogin::notRememberingClearsNames()
{
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    dialog.onLogin_clicked();
    QCOMPARE(dialog.result(), 1);
    QSettings settings("TEVK", "Tevk Desktop");
    settings.beginGroup(TevkLoginWin::settingsGroup());
    // The box was never ticked, and init() emptied the settings, so no earlier choice ticks it.
    QCOMPARE(settings.value("isRemeber").toBool(), false);
    QCOMPARE(settings.value("username").toString(), QString());
    QCOMPARE(settings.value("userpassword").toString(), QString());
    settings.endGroup();
    // The fields keep what they last held on the next showing.
    LoginHelper::type(dialog, "kept@x.example", "kept");
    // The same object again, hidden by the sign-in. Showing it must not reload the fields, or the
    // empty saved name would replace what was typed.
    dialog.show();
    QCOMPARE(dialog.findChild<QLineEdit*>("name_edit")->text(), QStringLiteral("kept@x.example"));
    QVERIFY(!dialog.findChild<QCheckBox*>("remeber_me")->isChecked());
}

void TestNetLogin::linksOpenBrowser()
{
    m_urls.opened.clear();
    TevkLoginWin dialog;
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("forgetpassword"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("signup"), Qt::LeftButton);
    QCOMPARE(m_urls.opened.size(), 2);
    // Only the end of the path is compared, so the test does not depend on the host or on what
    // comes before it.
    QVERIFY(m_urls.opened.at(0).path().endsWith("/customer/account/forgotpassword/"));
    QVERIFY(m_urls.opened.at(1).path().endsWith("/customer/account/create/"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_fake.requests().size(), 0);
}

void TestNetLogin::closeButton()
{
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    dialog.onLogin_clicked();
    // A new dialog already has result 0. Signing in first makes it 1, so the 0 after the click
    // proves that the close button sets it.
    QCOMPARE(dialog.result(), 1);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("m_pBtnAboutusClose"), Qt::LeftButton);
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!dialog.isVisible());
}

void TestNetLogin::closeWhileWaitingSignsNobodyIn()
{
    // The user closes the dialog while the service has not answered.
    silenceService();
    QSignalSpy closed(&m_fake, &TevkFakeHttpService::connectionClosed);
    TevkLoginWin dialog;
    dialog.show();
    LoginHelper::type(dialog, kEmail, kPassword);
    // Ticked so that an email saved too early would show up in the search of the settings below.
    dialog.findChild<QCheckBox*>()->setChecked(true);
    // Fires inside onLogin_clicked(), so the click reaches a dialog that is in the middle of its
    // request.
    QTimer::singleShot(
        500, this, [&] { QTest::mouseClick(dialog.findChild<QPushButton*>("m_pBtnAboutusClose"), Qt::LeftButton); });
    QElapsedTimer clock;
    clock.start();
    dialog.onLogin_clicked();
    // The wait ends with the close, not with the time-out, and the request is given up.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(TevkMessageCollection::getInstance()->userName(), QString());
    QVERIFY(closed.count() > 0 || closed.wait(2000));
    QVERIFY(m_fake.requests().first().closedByClient);
    QSettings settings("TEVK", "Tevk Desktop");
    // Every key of every group is searched, so the email is found wherever it might have been put.
    for (const QString& key : settings.allKeys())
        QVERIFY2(!settings.value(key).toString().contains(kEmail), qPrintable(key));
}

void TestNetLogin::destroyedWhileWaiting()
{
    // The window that owns the dialog closes while the service is silent.
    silenceService();
    QSignalSpy closed(&m_fake, &TevkFakeHttpService::connectionClosed);
    // On the heap, because it is deleted while its own onLogin_clicked() is still running.
    auto* dialog = new TevkLoginWin;
    dialog->show();
    LoginHelper::type(*dialog, kEmail, kPassword);
    // Turns null when the dialog is destroyed, which can be asked without touching the freed
    // object.
    QPointer<TevkLoginWin> watch(dialog);
    // The timer's context is the test, not the dialog, and the lambda holds a copy of the pointer.
    QTimer::singleShot(500, this, [dialog] { delete dialog; });
    QElapsedTimer clock;
    clock.start();
    dialog->onLogin_clicked(); // returns into a dialog that no longer exists and must not touch it
    QVERIFY(watch.isNull());
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(TevkMessageCollection::getInstance()->userName(), QString());
    QVERIFY(closed.count() > 0 || closed.wait(2000));
}

void TestNetLogin::defaultSizeAndFrame()
{
    TevkLoginWin dialog;
    // The size for a locale other than Spanish, where the dialog is 360 by 400 with wider buttons.
    QCOMPARE(dialog.size(), QSize(308, 363));
    QCOMPARE(dialog.findChild<QPushButton*>("forgetpassword")->size(), QSize(120, 22));
    QCOMPARE(dialog.findChild<QPushButton*>("signin")->size(), QSize(100, 28));
    // Qt::Window is 0x1, FramelessWindowHint 0x800 and WindowSystemMenuHint 0x2000; together
    // 0x2801. The mask hides whatever other flags are set.
    QCOMPARE(int(dialog.windowFlags() & (Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)), 0x2801);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // This format has no transparency, so pixel() returns a full alpha, as qRgb() does, and the
    // two can be compared directly.
    const QImage img = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The band is 40 high here: blue on its last row, white below.
    QCOMPARE(img.pixel(150, 39), qRgb(0, 161, 222));
    QCOMPARE(img.pixel(150, 30), qRgb(0, 161, 222));
    // The grey frame is one of the outermost pixels: in a picture of 308 by 363 the last column is
    // 307 and the last row 362.
    QCOMPARE(img.pixel(0, 200), qRgb(189, 189, 189));
    QCOMPARE(img.pixel(307, 200), qRgb(189, 189, 189));
    QCOMPARE(img.pixel(150, 362), qRgb(189, 189, 189));
    QCOMPARE(img.pixel(14, 45), qRgb(255, 255, 255));
}

// The .moc include after this line is needed because classes with Q_OBJECT are declared in this
// .cpp; without it the test does not link.
TEVK_TEST_MAIN(TestNetLogin)
#include "tst_net_login.moc"
