/*
 * Shows a sign-in dialog, posts the typed e-mail and password to the cloud service as JSON, and
 * closes itself once the service accepts them. The widgets are built once at construction, and
 * showing the dialog refills them from the settings and the keyring. A sign-in waits in a nested
 * event loop, so the window stays responsive and can be closed or even destroyed during the wait.
 * m_busy, m_wait and m_cancelled carry that state between the waiting call, the close button and
 * the destructor. Callers read the outcome from m_result, which must be set before close().
 */
#include "TevkLoginWin.h"

#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkMessageCollection.h"
#include "TevkShadowPainter.h"
#include "TevkSharedConstants.h"
#include "TevkStoreUser.h"
#include "TevkTextButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcLogin, "tevk.login")

const char* const kIsRemember = "isRemeber";
const char* const kUserName = "username";
const char* const kUserPassword = "userpassword";

// Tests the system locale, not the loaded translation. The underscore demands a territory after
// the language, so "es_MX" matches and "en_US" does not. Matching systems get a larger dialog and
// wider buttons.
bool spanishSizes()
{
    return QLocale::system().name().startsWith(QLatin1String("es_"));
}

QSettings appSettings()
{
    // QSettings cannot be copied, so this must stay an unnamed temporary built directly in the
    // caller's variable; returning a named local would not compile.
    return QSettings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
}
} // namespace

TevkLoginWin::TevkLoginWin(QWidget* parent) : TevkFramelessDialog(parent, 40)
{
    init();
}

QString TevkLoginWin::settingsGroup()
{
    return QStringLiteral("USERINFO");
}

void TevkLoginWin::init()
{
    TevkFramelessFrame::setUp(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(233, 233, 233));
    setPalette(pal);
    setContentsMargins(0, 0, 0, 0);
    const bool es = spanishSizes();
    setFixedSize(es ? QSize(360, 400) : QSize(308, 363));

    m_manager = new QNetworkAccessManager(this);

    m_title = new QLabel(tr("Login"), this);
    m_title->setObjectName(QStringLiteral("title_label"));
    m_title->setStyleSheet(QStringLiteral("color:white"));
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("m_pBtnAboutusClose"));
    m_close->setFixedSize(15, 15);

    // The page alone is managed by a layout. The title, the close button and the page itself are
    // placed by hand in resizeEvent.
    m_page = new QWidget(this);
    auto* layout = new QVBoxLayout(m_page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel(m_page);
    logo->setPixmap(QPixmap(QStringLiteral(":/image/logwin_logo")));
    logo->setFixedSize(78, 62);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(25);

    m_name = new QLineEdit(m_page);
    m_name->setObjectName(QStringLiteral("name_edit"));
    // The field takes its size from the image. An image that fails to load measures 0 by 0 and
    // would leave the field without any area.
    m_name->setFixedSize(QImage(QStringLiteral(":/image/logwin_nameedit.png")).size());
    m_name->setTextMargins(25, 0, 0, 0);
    m_name->setPlaceholderText(tr("E-mail"));
    layout->addWidget(m_name, 0, Qt::AlignHCenter);
    layout->addSpacing(10);

    m_password = new QLineEdit(m_page);
    m_password->setObjectName(QStringLiteral("password_edit"));
    m_password->setFixedSize(QImage(QStringLiteral(":/image/logwin_password.png")).size());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setTextMargins(25, 0, 0, 0);
    m_password->setPlaceholderText(tr("Password"));
    layout->addWidget(m_password, 0, Qt::AlignHCenter);

    m_remember = new QCheckBox(tr("Remember Me"), m_page);
    m_remember->setObjectName(QStringLiteral("remeber_me"));
    // The stretch factor of 100 sends the column's spare height to this row, since the other items
    // have a factor of 0.
    layout->addWidget(m_remember, 100, Qt::AlignHCenter);
    layout->addSpacing(10);

    m_message = new QLabel(m_page);
    m_message->setObjectName(QStringLiteral("message_label"));
    m_message->setStyleSheet(QStringLiteral("color:red"));
    layout->addWidget(m_message, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    m_forget = new TevkTextButton(m_page);
    m_forget->setObjectName(QStringLiteral("forgetpassword"));
    m_forget->setText(tr("Forgot Password?"));
    m_forget->setFixedSize(es ? QSize(150, 22) : QSize(120, 22));
    m_signIn = new TevkTextButton(m_page);
    m_signIn->setObjectName(QStringLiteral("signin"));
    m_signIn->setText(tr("Sign in"));
    m_signIn->setDefault(true);
    m_signIn->setFixedSize(es ? QSize(110, 28) : QSize(100, 28));
    row->addWidget(m_forget);
    row->addWidget(m_signIn);
    layout->addLayout(row);
    layout->setAlignment(row, Qt::AlignHCenter);
    layout->addSpacing(5);
    m_signUp = new TevkTextButton(m_page);
    m_signUp->setObjectName(QStringLiteral("signup"));
    m_signUp->setText(tr("Sign up"));
    m_signUp->setFixedSize(es ? QSize(110, 22) : QSize(100, 22));
    layout->addWidget(m_signUp, 0, Qt::AlignHCenter);
    layout->addStretch();
    for (QPushButton* b : {m_forget, m_signIn, m_signUp})
        b->setCursor(Qt::PointingHandCursor);

    connect(m_signIn, &QPushButton::clicked, this, &TevkLoginWin::onLogin_clicked);
    connect(m_signUp, &QPushButton::clicked, this, &TevkLoginWin::onSign_clicked);
    connect(m_forget, &QPushButton::clicked, this, &TevkLoginWin::onForgetpassword_clicked);
    connect(m_close, &QPushButton::clicked, this, &TevkLoginWin::onClose_clicked);
    m_result = 0;
    showAnimation(true);
}

// Fades the whole window in or out over 500 ms. The group is created on the first call and reused
// afterwards, so calling this again reverses or restarts the same animation.
void TevkLoginWin::showAnimation(bool in)
{
    if (!m_animation) {
        m_animation = new QParallelAnimationGroup(this);
        auto* fade = new QPropertyAnimation(this, "windowOpacity", m_animation);
        fade->setDuration(500);
        fade->setEasingCurve(QEasingCurve::OutQuad);
        m_animation->addAnimation(fade);
    }
    // The cast relies on the fade being the first animation in the group.
    auto* fade = static_cast<QPropertyAnimation*>(m_animation->animationAt(0));
    // start() does nothing on a running animation, so a fade in progress has to be stopped before
    // it can run with the new values.
    m_animation->stop();
    fade->setStartValue(in ? 0.0 : 1.0);
    fade->setEndValue(in ? 1.0 : 0.0);
    m_animation->start();
}

void TevkLoginWin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_signIn->setEnabled(true);
    QSettings settings = appSettings();
    settings.beginGroup(settingsGroup());
    // The fields stay as they are when neither key was ever stored, or when the remember flag is
    // missing or false; a missing value reads as false.
    if (!settings.contains(kUserName) && !settings.contains(kUserPassword))
        return;
    if (!settings.value(kIsRemember).toBool())
        return;
    const QString name = settings.value(kUserName).toString();
    m_name->setText(name);
    // Only the keyring holds the password; without one the field stays as it is.
    const QString password = name.isEmpty() ? QString() : TevkCredentialStore::readPassword(name);
    if (!password.isEmpty())
        m_password->setText(password);
    m_remember->setChecked(true);
}

// Reports a failed attempt and leaves the dialog open for another try.
void TevkLoginWin::fail(const QString& message)
{
    m_message->setText(message);
    m_result = 0;
}

void TevkLoginWin::onLogin_clicked()
{
    // The Enter key calls this slot directly, so disabling the button is not enough to stop a
    // second sign-in from starting inside the first one's wait.
    if (m_busy)
        return;
    m_message->clear();
    const QString email = m_name->text();
    const QString password = m_password->text();
    if (email.isEmpty() || password.isEmpty()) {
        fail(tr("Please enter email or password."));
        return;
    }
    const QString connectionText = tr("Failed to connect to server.Please try again later.");
    const QUrl address = TevkCloudAddress::endpoint(QStringLiteral("/customer/login"));
    if (address.isEmpty()) {
        qCWarning(lcLogin) << "sign-in: the service address is refused (not https)";
        fail(connectionText);
        return;
    }
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QJsonObject body;
    body.insert(QStringLiteral("email"), QString::fromLatin1(email.toLocal8Bit().toBase64()));
    body.insert(QStringLiteral("password"), QString::fromLatin1(password.toLocal8Bit().toBase64()));

    // The reply stays the manager's: should the dialog go while it waits, the manager takes the
    // reply with it. Otherwise it goes when this call ends.
    QPointer<QNetworkReply> reply = m_manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Runs on each return below. If the manager has already deleted the reply, the pointer is null
    // and the delete has no effect.
    const auto release = qScopeGuard([&reply] { delete reply.data(); });
    // A request that failed at once ends here, before the busy state and the cursor are set, so
    // there is nothing to undo.
    if (reply->error() != QNetworkReply::NoError) {
        fail(connectionText);
        return;
    }

    m_busy = true;
    m_cancelled = false;
    m_signIn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QPointer<TevkLoginWin> self(this);
    QEventLoop loop;
    // Lets the close button and the destructor end the wait. The loop lives on this call's stack,
    // so the pointer must be cleared before the call returns.
    m_wait = &loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the guard is a promise to the user.
    timer.setTimerType(Qt::PreciseTimer);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(kTimeoutMs);
    // If the reply had already finished, its signal would be gone and the loop would sit out the
    // full 7 seconds.
    if (!reply->isFinished())
        loop.exec();
    // The override cursor belongs to the application, so it is restored even when the dialog no
    // longer exists.
    QApplication::restoreOverrideCursor();
    // The dialog was destroyed while it waited (its window closed): nothing of it is left to
    // touch, and nobody is signed in.
    if (!self)
        return;
    m_wait = nullptr;
    // An unfinished reply means that the timer or the close button ended the wait. Both cases
    // abort it, and m_cancelled tells them apart below.
    const bool timedOut = !reply->isFinished();
    if (timedOut)
        reply->abort();
    m_signIn->setEnabled(true);
    m_busy = false;
    // Closed while waiting: the user gave up on this sign-in, so whatever the service answers,
    // nobody is signed in and nothing is remembered.
    if (m_cancelled) {
        qCInfo(lcLogin) << "sign-in: closed by the user before the service answered";
        return;
    }

    // A silent or unreachable service is not a wrong password.
    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers connection and proxy errors below ContentAccessDenied (201). A refused connection
    // (1) counts as transport failure, while an authentication error (204) is an answer and goes
    // on to isLogSuccessful.
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    if (timedOut || transportFailed) {
        qCWarning(lcLogin) << "sign-in: no answer from the service:"
                           << (timedOut ? QStringLiteral("time-out") : reply->errorString());
        fail(connectionText);
        return;
    }

    QString message;
    if (!TevkStore::User::getInstance().isLogSuccessful(reply->readAll(), message)) {
        qCDebug(lcLogin) << "ERROR--->" << reply->errorString();
        fail(tr("Invalid email or password."));
        return;
    }
    m_result = 1;
    TevkMessageCollection::getInstance()->setUserName(email);
    remeberPassword(m_remember->isChecked());
    close();
}

void TevkLoginWin::remeberPassword(bool remember)
{
    QSettings settings = appSettings();
    settings.beginGroup(settingsGroup());
    // Read before it is overwritten below, because the keyring entry is removed by the old name.
    const QString previous = settings.value(kUserName).toString();
    settings.setValue(kIsRemember, remember);
    // The password never goes to the settings; the key stays for the older readers of the group.
    settings.setValue(kUserPassword, QString());
    if (remember) {
        settings.setValue(kUserName, m_name->text());
        if (!TevkCredentialStore::writePassword(m_name->text(), m_password->text()))
            qCInfo(lcLogin) << "sign-in: no system keyring; the password is not remembered";
    } else {
        settings.setValue(kUserName, QString());
        if (!previous.isEmpty())
            TevkCredentialStore::removePassword(previous);
    }
}

void TevkLoginWin::onForgetpassword_clicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_FORGOT_PASSWORD));
}

void TevkLoginWin::onSign_clicked()
{
    QDesktopServices::openUrl(QUrl(TevkSharedConstants::URL_CREATE_ACCOUNT));
}

TevkLoginWin::~TevkLoginWin()
{
    // Destroyed inside its own sign-in's wait: that wait ends now.
    if (m_wait) {
        m_cancelled = true;
        // quit() only marks the loop to end. Its exec() returns after this destructor has
        // finished, which is why onLogin_clicked checks its guarded pointer before touching a
        // member.
        m_wait->quit();
    }
}

// During a wait this slot runs inside the nested loop, so the dialog closes first; then
// onLogin_clicked resumes, sees m_cancelled and returns without signing in.
void TevkLoginWin::onClose_clicked()
{
    m_result = 0;
    if (m_wait) {
        m_cancelled = true;
        m_wait->quit();
    }
    close();
}

// The base handler is not called, so QDialog's own default-button handling does not run, and Enter
// starts the sign-in from here.
void TevkLoginWin::keyPressEvent(QKeyEvent* event)
{
    // Every key is taken here: Escape does not close the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        onLogin_clicked();
    event->accept();
}

// Uses the child widgets without null checks, so init must have created them first. At 308 by 363
// the close button lands at x 273 and the page measures 258 by 303.
void TevkLoginWin::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_title->move(15, 10);
    m_close->move(width() - 35, 15);
    m_page->setGeometry(25, 40, width() - 50, height() - 60);
}
