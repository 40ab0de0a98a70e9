// The store page: its three parts handed to the reply dispatcher and wired to each other, the
// remembered sign-in (settings group, keyring password, a clear-text password moved out of the
// settings) and the messages, shown only while the page is on screen. Runs inside a D-Bus session
// of its own with a headless keyring; where that cannot start, the keyring rows skip.
#include "ModelDetailWidget.h"
#include "ModelView.h"
#include "StoreWidget.h"
#include "StoreWindowHost.h"
#include "TevkCloudAddress.h"
#include "TevkCredentialStore.h"
#include "TevkFakeHttpService.h"
#include "TevkKeyringSession.h"
#include "TevkMessageBox.h"
#include "TevkSharedConstants.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreModelController.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"
#include "TitleUI.h"
#include "WaitWidget.h"
#include "helper_store.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace {
// Builds a StoreWidget in a bare window against a fake HTTP service and checks what it sets going
// by itself: handing its parts to the ModelController singleton, signing in from stored
// credentials and showing messages. Credentials are read while the widget is being constructed, so
// settings and keyring have to be filled before that. Message boxes never wait for a user: a hook
// answers them and records their texts in m_boxes. Settings, user and dispatcher outlive the page,
// so init() and cleanup() clear the stored sign-in around each test.
class Host : public StoreWindowHost
{
public:
    QWidget* window = nullptr;
    QSize mainWindowSize() const override { return QSize(1200, 830); }
    QWidget* mainWindow() const override { return window; }
    void registerSizeDelegate(SizeDelegate*) override {}
    void unRegisterSizeDelegate(SizeDelegate*) override {}
};

// Names the application's own settings, so the tests write where the store page reads. QSettings
// cannot be copied; returning it by value works because the object is built directly in the
// caller's variable.
QSettings appSettings()
{
    return QSettings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
}

QByteArray settingsFileBytes()
{
    QSettings settings = appSettings();
    // Writes out pending changes first, since the file is read directly and would otherwise lag
    // behind what has been set.
    settings.sync();
    QFile file(settings.fileName());
    // A file that cannot be opened gives an empty array, in which no text is found. A check that
    // something is absent therefore needs another one beside it that finds something present.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray kEmptyListing = R"({"code":1,"msg":"","total":0,"data":[]})";
} // namespace

class TestNetStorePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void startsWithTheGridAndHandsOverItsParts();
    void autoSignIn_data();
    void autoSignIn();
    void clearTextPasswordLeavesTheSettings();
    void messages_data();
    void messages();
    void messageWhileHiddenIsNotKeptForLater();
    void addedFavouriteReachesGridAndDetailPage();
    void dispatcherForgetsAPageThatIsGone();

private:
    static void forgetSignIn();

    TevkFakeHttpService m_service;
    Host m_host;
    QWidget* m_window = nullptr;
    // Decided once in initTestCase(). When false, tests that need a stored password skip that part
    // and the others run as usual.
    bool m_keyring = false;
    QStringList m_boxes; // title|text of each box, answered at once
};

void TestNetStorePage::initTestCase()
{
    // Being inside the session is not enough: a trial write shows whether the keyring really takes
    // a password. The order matters, as the store is not touched at all outside the session.
    m_keyring = TevkKeyringSession::inside() && TevkCredentialStore::writePassword("probe", "probe", 10000);
    if (m_keyring)
        TevkCredentialStore::removePassword("probe");
    QVERIFY(m_service.start());
    TevkCloudAddress::setBase(m_service.baseAddress());
    m_service.setAnswer(
        "POST", "/customer/login",
        {200,
         R"({"code":1,"msg":"","data":{"customer_id":9,"email":"bo@tevk3d.example","firstname":"Bo","token":"t"}})"});
    m_service.setAnswer("POST", "/product/category", {200, kEmptyListing});
    m_service.setAnswer("POST", "/wishlist/index", {200, kEmptyListing});
    StoreWindowHost::install(&m_host);
    // Joins the texts of the labels and then of the buttons with bars, as in "Error|Out of
    // stock|OK", leaving out empty ones. The returned 1 is the answer given in place of a click.
    TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
        QStringList texts;
        for (QLabel* label : box.findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        for (QPushButton* button : box.findChildren<QPushButton*>())
            if (!button->text().isEmpty() && !button->isHidden())
                texts << button->text();
        m_boxes << texts.join('|');
        return 1;
    });
}

void TestNetStorePage::cleanupTestCase()
{
    StoreWindowHost::install(nullptr);
    TevkMessageBox::setAnswerHook(nullptr);
}

void TestNetStorePage::init()
{
    forgetSignIn();
    // The address lives in the same settings; nothing may go anywhere but the fake.
    TevkCloudAddress::setBase(m_service.baseAddress());
    m_window = new QWidget;
    m_window->resize(1200, 830);
    // Set before any page is built, since the host is asked for the main window and each test has
    // a new one.
    m_host.window = m_window;
    m_boxes.clear();
    m_service.clearRequests();
}

void TestNetStorePage::cleanup()
{
    // The pages are children of the window and go with it; no test deletes its page by itself.
    delete m_window;
    m_window = nullptr;
    WaitWidget::getInstance()->hide();
    TevkStore::User::getInstance().clear();
    forgetSignIn();
}

// Removing a group's name removes all keys below it. USERINFO is included because autoSignIn
// writes it as a decoy.
void TestNetStorePage::forgetSignIn()
{
    QSettings settings = appSettings();
    settings.remove(TevkSharedConstants::SETTINGS_STORE_GROUP);
    settings.remove("USERINFO");
}

void TestNetStorePage::startsWithTheGridAndHandsOverItsParts()
{
    auto* page = new StoreWidget(m_window);
    TevkStore::ModelController* dispatcher = TevkStore::ModelController::getInstance();
    QCOMPARE(dispatcher->pModelView(), page->modelView());
    QCOMPARE(dispatcher->pModelDetail(), page->modelDetail());
    QCOMPARE(dispatcher->getPTitleUI(), page->titleUI());
    QCOMPARE(page->objectName(), QStringLiteral("m_pWidgetMainStore"));
    QCOMPARE(page->titleUI()->height(), 46);
    QVERIFY(!page->styleSheet().isEmpty());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(page->modelView()->isVisible());
    // The page starts on the grid, with the detail page in place but hidden.
    QVERIFY(!page->modelDetail()->isVisible());
    // Shown, the grid asks for its first page; the reply goes through the dispatcher to it.
    QTRY_COMPARE(requestsTo(m_service, "/product/category").size(), 1);
    // The wait widget going away shows that the reply has been handled, so the check for message
    // boxes after it is not made too early.
    QTRY_VERIFY(!WaitWidget::getInstance()->isVisible());
    QVERIFY(m_boxes.isEmpty());
    // A category chosen in the title bar reaches the grid.
    m_service.clearRequests();
    emit page->titleUI()->sig_ModelChanged(17);
    QCOMPARE(page->modelView()->currentPage(), 1);
}

void TestNetStorePage::autoSignIn_data()
{
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clearText"); // in the settings; null: no key
    QTest::addColumn<QString>("keyring");   // in the keyring under name; null: nothing
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("password"); // the one the fake must receive
    // A null string and an empty one mean different things in these rows: null leaves the entry
    // out, while "" is a value that is stored. That is why the row with an empty name and password
    // still expects a login, sent with two empty fields.
    QTest::newRow("no group") << false << true << "" << QString() << QString() << false << "";
    QTest::newRow("flag off") << true << false << "bo@tevk3d.example" << QString() << "pw" << false << "";
    QTest::newRow("flag with empty name and password") << true << true << ""
                                                       << "" << QString() << true << "";
    QTest::newRow("flag and the keyring's password")
        << true << true << "bo@tevk3d.example" << QString() << "pä ss ✓" << true << "pä ss ✓";
    QTest::newRow("flag and a clear-text password") << true << true << "bo@tevk3d.example"
                                                    << "old secret" << QString() << true << "old secret";
}

void TestNetStorePage::autoSignIn()
{
    QFETCH(bool, group);
    QFETCH(bool, flag);
    QFETCH(QString, name);
    QFETCH(QString, clearText);
    QFETCH(QString, keyring);
    QFETCH(bool, sent);
    QFETCH(QString, password);
    if (!keyring.isNull() && !m_keyring)
        QSKIP("no headless keyring");
    if (!keyring.isNull())
        QVERIFY(TevkCredentialStore::writePassword(name, keyring));
    // Everything is written before the page is built, because the page looks for the sign-in once,
    // in its constructor.
    QSettings settings = appSettings();
    if (group) {
        settings.beginGroup(TevkSharedConstants::SETTINGS_STORE_GROUP);
        settings.setValue(TevkSharedConstants::SETTINGS_USER_NAME, name);
        settings.setValue(TevkSharedConstants::SETTINGS_AUTO_LOGIN, flag);
        if (!clearText.isNull())
            settings.setValue(TevkSharedConstants::SETTINGS_PASS_WORD, clearText);
        settings.endGroup();
    } else {
        // Another group with the same keys is not the store's.
        settings.beginGroup("USERINFO");
        settings.setValue(TevkSharedConstants::SETTINGS_AUTO_LOGIN, true);
        settings.endGroup();
    }
    settings.sync();

    QElapsedTimer clock;
    clock.start();
    new StoreWidget(m_window);
    // The constructor waits for the login, so it has to come back within the login's own time
    // limit. The extra second leaves room for building the page.
    QVERIFY(clock.elapsed() < TevkStore::User::autoLoginTimeoutMs() + 1000);
    const QList<TevkFakeHttpService::Request> logins = requestsTo(m_service, "/customer/login");
    // Asked without waiting, which works because the login has been sent, or passed over, by the
    // time the constructor returns.
    QCOMPARE(logins.size(), sent ? 1 : 0);
    if (sent) {
        const auto form = TevkFakeHttpService::formMap(logins.first().body);
        // Name and password travel as base64 of their UTF-8 bytes. The password with the umlaut
        // and the tick mark has 7 characters but 10 bytes (2 for the umlaut, 3 for the tick), so
        // an encoding by way of Latin-1 would give another string and fail.
        QCOMPARE(form.value("email"), QString::fromLatin1(name.toUtf8().toBase64()));
        QCOMPARE(form.value("password"), QString::fromLatin1(password.toUtf8().toBase64()));
    }
    // The next row uses the same name and expects its password to come from the settings, so this
    // one must not be left in the keyring.
    if (!keyring.isNull())
        TevkCredentialStore::removePassword(name);
}

void TestNetStorePage::clearTextPasswordLeavesTheSettings()
{
    const QString secret = QStringLiteral("never-on-disk-7");
    QSettings settings = appSettings();
    settings.beginGroup(TevkSharedConstants::SETTINGS_STORE_GROUP);
    settings.setValue(TevkSharedConstants::SETTINGS_USER_NAME, "ann@tevk3d.example");
    settings.setValue(TevkSharedConstants::SETTINGS_PASS_WORD, secret);
    // With automatic sign-in off there is no login to trigger the move, so the password has to
    // leave the settings merely because the page was built.
    settings.setValue(TevkSharedConstants::SETTINGS_AUTO_LOGIN, false);
    settings.endGroup();
    settings.sync();
    // Proves that the secret can be found in the file as plain bytes. Without this, its absence
    // later on could be due to the way the file stores text.
    QVERIFY(settingsFileBytes().contains(secret.toUtf8()));

    new StoreWidget(m_window);
    const QByteArray file = settingsFileBytes();
    QVERIFY(!file.contains(secret.toUtf8()));
    QVERIFY(!file.contains(TevkSharedConstants::SETTINGS_PASS_WORD.toUtf8()));
    // The name has to stay. It also shows that the file was really read, which the two checks for
    // absence above cannot tell.
    QVERIFY(file.contains("ann@tevk3d.example"));
    QVERIFY(requestsTo(m_service, "/customer/login").isEmpty());
    if (!m_keyring)
        QSKIP("no headless keyring: the password is only checked gone from the settings");
    // Gone from the settings must not mean lost: the same password has to be readable from the
    // keyring under the user's name.
    QCOMPARE(TevkCredentialStore::readPassword("ann@tevk3d.example"), secret);
    TevkCredentialStore::removePassword("ann@tevk3d.example");
}

// The flag picks the signal, and with it the title: Error for sig_error, Message for sig_success.
// An empty text opens no box even while the page is visible, and a hidden page opens none for any
// text.
void TestNetStorePage::messages_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("error shown") << true << true << "Out of stock" << QStringList{"Error|Out of stock|OK"};
    QTest::newRow("success shown") << true << false << "Added" << QStringList{"Message|Added|OK"};
    QTest::newRow("empty error") << true << true << "" << QStringList();
    QTest::newRow("empty success") << true << false << "" << QStringList();
    QTest::newRow("error while hidden") << false << true << "Out of stock" << QStringList();
    QTest::newRow("success while hidden") << false << false << "Added" << QStringList();
}

void TestNetStorePage::messages()
{
    QFETCH(bool, shown);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QFETCH(QStringList, boxes);
    auto* page = new StoreWidget(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(!WaitWidget::getInstance()->isVisible());
    // Only after the window is up and the first listing is done, so that the hidden rows hide a
    // page that had been working and not one that was never shown.
    page->setVisible(shown);
    TevkStore::ModelController* dispatcher = TevkStore::ModelController::getInstance();
    if (error)
        emit dispatcher->sig_error(text);
    else
        emit dispatcher->sig_success(text);
    // The hook answers the box while the signal is being delivered, so the record is complete when
    // the emit returns and needs no wait.
    QCOMPARE(m_boxes, boxes);
}

void TestNetStorePage::messageWhileHiddenIsNotKeptForLater()
{
    auto* page = new StoreWidget(m_window);
    // Hidden explicitly before the window is shown, as showing a parent also shows its children
    // unless they have been hidden themselves.
    page->hide();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    emit TevkStore::ModelController::getInstance()->sig_error("late");
    page->show();
    QTRY_VERIFY(!WaitWidget::getInstance()->isVisible());
    // Gives a message that had been queued for the show the time to open its box.
    QTest::qWait(50);
    QVERIFY(m_boxes.isEmpty());
}

void TestNetStorePage::addedFavouriteReachesGridAndDetailPage()
{
    auto* page = new StoreWidget(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(!WaitWidget::getInstance()->isVisible());
    // The dispatcher's part of a detail reply, by hand.
    auto* model = new TevkStore::DetailModel(9, "lamp", "SKU-9", QString(), 1.0f, 0, QString());
    // The button shows the number of wishes, so a starting value of 2 has to read 3 after the
    // addition.
    model->setWishNum(2);
    page->modelDetail()->displayModel(model, false);
    page->modelView()->hide();
    page->modelDetail()->show();
    // The signal carries only success and no id. That the grid learns of 9 shows that the id is
    // taken from the model on the detail page.
    emit TevkStore::ModelController::getInstance()->sig_addFavoriter(true);
    QVERIFY(page->modelView()->isFavorite(9));
    QCOMPARE(page->modelDetail()->findChild<QPushButton*>("m_pBtnAddFavorite")->text(), QStringLiteral("3"));
    // A removal the detail page saw reaches the grid too.
    emit page->modelDetail()->sig_delFavorite(9);
    QVERIFY(!page->modelView()->isFavorite(9));
}

void TestNetStorePage::dispatcherForgetsAPageThatIsGone()
{
    new StoreWidget(m_window);
    // Takes the page along as its child, while the dispatcher, a singleton, lives on. Its three
    // pointers must read as null from then on.
    delete m_window;
    // Keeps cleanup() from deleting the window a second time; deleting a null pointer does
    // nothing.
    m_window = nullptr;
    TevkStore::ModelController* dispatcher = TevkStore::ModelController::getInstance();
    QVERIFY(!dispatcher->pModelView());
    QVERIFY(!dispatcher->pModelDetail());
    QVERIFY(!dispatcher->getPTitleUI());
    // A late reply finds nothing to drive.
    TevkStore::HttpOper::getInstance()->NotifyDelegate(TevkStore::HttpOper::AllModelList, kEmptyListing);
}

int main(int argc, char** argv)
{
    // Comes first because it may start the program anew inside the session, and anything set up
    // earlier would be lost with the old process.
    TevkKeyringSession::enterOrReexec(argc, argv);
    // Done before the application object and the tests exist, so that no settings are opened
    // before the test has its own place for them.
    TevkTestEnv::isolate("TestNetStorePage");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestNetStorePage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    const int failed = QTest::qExec(&tc, argc, argv);
    // Runs after the last test, since the keyring is in use until then. The count of failed tests
    // is kept and returned as the exit code.
    TevkKeyringSession::removeHome();
    return failed;
}

#include "tst_net_store_page.moc"
