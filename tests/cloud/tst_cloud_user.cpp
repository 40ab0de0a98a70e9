// The signed-in user, the cart and the store records the reply parsers fill.
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreComment.h"
#include "TevkStoreCommentModel.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"
#include "TevkTestEnv.h"

#include <QApplication>
#include <QSignalSpy>

using namespace TevkStore;

namespace {
// Notes every call, and what the user's cart was when it came.
class Listener : public User::UserDelegate
{
public:
    // The log is borrowed, so the caller's QStringList must outlive the listener. Tests declare
    // the log first, which makes it the last to be destroyed.
    explicit Listener(QStringList* log, QString name) : m_log(log), m_name(std::move(name)) {}
    void userLogin() override
    {
        m_log->append(m_name + ":in");
        // Read during the callback, not afterwards, so a test can tell whether the cart was
        // already in place when the news arrived.
        cartAtLogin = User::getInstance().pUserCar();
    }
    void userLogout() override { m_log->append(m_name + ":out"); }
    BuyCar* cartAtLogin = nullptr;

private:
    // Shared between listeners: two of them writing to one list is what makes the order of their
    // calls visible.
    QStringList* m_log;
    QString m_name;
};

class CartWatcher : public BuyCar::IDelegate
{
public:
    // Keeps the code together with the cart's size at that moment. An entry {3, 2} means code 3
    // arrived while the cart held two lines.
    void cartChanged(int code, QList<CarModel*> lines) override { calls.append(qMakePair(code, lines.size())); }
    QList<QPair<int, int>> calls;
};

// Counts live records of one kind through its destructor.
int g_liveModels = 0;
class CountedModel : public TevkModel
{
public:
    explicit CountedModel(int id) : TevkModel(id, "n", "s", "i", 1.0f) { ++g_liveModels; }
    ~CountedModel() override { --g_liveModels; }
};

// Lines made here differ in nothing but itemId, the value the cart tests remove by. The object is
// on the heap, and whoever takes it out of a cart has to delete it.
CarModel* line(int itemId)
{
    return new CarModel(1, "n", "s", "i", 2.0f, itemId, 3, 1, false);
}

// A reply that passes every sign-in check. Tests rely on customer 42, quote 7, token "t" and the
// empty pic_path, so changing a value here means changing their expectations too.
const QByteArray kSignIn = R"({"code":1,"msg":"ok","data":{"customer_id":42,"email":"a@b.c","firstname":"Ann",)"
                           R"("lastname":"Lee","token":"t","jwt":"j","quote_id":7,"pic_path":""}})";
} // namespace

class TestCloudUser : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, and again before each row of a data-driven one.
    void init();
    void newUserIsSignedOut();
    void signInInstallsCustomerAndCart();
    void sameCustomerAgainChangesNothing();
    void signInNeedsNamesAndAWholeId_data();
    void signInNeedsNamesAndAWholeId();
    void logoutTellsInOrderAndKeepsEmail();
    void delegateTwiceHearsTwice();
    void newCartReplacesOldBeforeAnyoneHears();
    void failedRepliesEmitState();
    void userMessage_data();
    void userMessage();
    void cartRemovesTheFirstOfTwin();
    void cartClearTellsNobody();
    void cartFromAnotherCopiesOnlyTheQuote();
    void favouritesRemoveWithoutDeleting();
    void summarySettersKeepNonEmpty();
    void reviewsListNewestFirst();
    void modelManagerDeletesOnlyWhatItHolds();
    void uploadRecordDefaultsAndLevel();
};

void TestCloudUser::init()
{
    // User is a singleton, so state would leak between tests. With customer 42 still signed in,
    // the next kSignIn would count as a repeat and notify nobody.
    User::getInstance().clear();
}

void TestCloudUser::newUserIsSignedOut()
{
    const User& user = User::getInstance();
    QCOMPARE(user.customer_id(), -1);
    QVERIFY(!user.pUserCar());
    QVERIFY(user.vFavoriteModelList().isEmpty());
    QVERIFY(user.vBuyedModel().isEmpty());
    QVERIFY(user.getPUploadModlesList().isEmpty());
    QCOMPARE(user.balance(), 0.0);
}

// Goes through isLogSuccessful, which takes the raw reply and hands its msg back through the
// second argument. The other sign-in tests call the parser directly.
void TestCloudUser::signInInstallsCustomerAndCart()
{
    QStringList log;
    Listener a(&log, "A");
    Listener b(&log, "B");
    User& user = User::getInstance();
    user.registerDelegate(&a);
    user.registerDelegate(&b);
    QSignalSpy success(&user, &User::sig_logIsSuccess);
    QString message;
    QVERIFY(user.isLogSuccessful(kSignIn, message));
    QCOMPARE(message, QStringLiteral("ok"));
    QCOMPARE(success.size(), 1);
    QCOMPARE(user.customer_id(), 42);
    QCOMPARE(user.getUserPicture(), QString());
    QVERIFY(user.pUserCar());
    // The reply's quote_id becomes the id of a new, empty cart; the sign-in reply itself carries
    // no cart lines.
    QCOMPARE(user.pUserCar()->quote_id(), 7);
    QVERIFY(user.pUserCar()->getV_CarModelList().isEmpty());
    QCOMPARE(log, (QStringList{"A:in", "B:in"}));
    user.unRegisterDelegate(&a);
    user.unRegisterDelegate(&b);
}

void TestCloudUser::sameCustomerAgainChangesNothing()
{
    QStringList log;
    Listener a(&log, "A");
    User& user = User::getInstance();
    // The first sign-in happens before the listener is registered, so anything in the log must
    // come from the second one.
    QVERIFY(JsonParse::getInstance()->parseUserLogin(kSignIn));
    BuyCar* cart = user.pUserCar();
    // A marker: the reply carries token "t", so if the repeated sign-in were applied, "changed"
    // would be overwritten.
    user.setToken("changed");
    user.registerDelegate(&a);
    QVERIFY(JsonParse::getInstance()->parseUserLogin(kSignIn));
    // Compares pointers: the very same cart object has to survive, not just one with an equal
    // quote id.
    QCOMPARE(user.pUserCar(), cart);
    QCOMPARE(user.token(), QStringLiteral("changed"));
    QVERIFY(log.isEmpty());
    user.unRegisterDelegate(&a);
}

void TestCloudUser::signInNeedsNamesAndAWholeId_data()
{
    // Rows hold just the data part of a reply; the test wraps it in an envelope with code 1, so a
    // refusal can only come from the data.
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty first name") << QByteArray(R"({"customer_id":42,"email":"a","firstname":"","lastname":"L"})");
    QTest::newRow("no last name") << QByteArray(R"({"customer_id":42,"email":"a","firstname":"F"})");
    QTest::newRow("no e-mail") << QByteArray(R"({"customer_id":42,"firstname":"F","lastname":"L"})");
    QTest::newRow("id as text") << QByteArray(R"({"customer_id":"42","email":"a","firstname":"F","lastname":"L"})");
    // Zero is the boundary: the smallest id that can sign in is 1.
    QTest::newRow("id 0") << QByteArray(R"({"customer_id":0,"email":"a","firstname":"F","lastname":"L"})");
    // -1 is also what customer_id() gives when nobody is signed in.
    QTest::newRow("id negative") << QByteArray(R"({"customer_id":-1,"email":"a","firstname":"F","lastname":"L"})");
    // Must be refused, not cut down to customer 4.
    QTest::newRow("id fraction") << QByteArray(R"({"customer_id":4.5,"email":"a","firstname":"F","lastname":"L"})");
    QTest::newRow("data an array") << QByteArray(R"([{"customer_id":42,"email":"a","firstname":"F","lastname":"L"}])");
}

void TestCloudUser::signInNeedsNamesAndAWholeId()
{
    QFETCH(QByteArray, data);
    QStringList log;
    Listener a(&log, "A");
    User::getInstance().registerDelegate(&a);
    QVERIFY(!JsonParse::getInstance()->parseUserLogin(R"({"code":1,"msg":"m","data":)" + data + "}"));
    // The msg is stored even though the data was refused, so the caller still has a text to show.
    QCOMPARE(JsonParse::getInstance()->getMsg(), QStringLiteral("m"));
    QCOMPARE(User::getInstance().customer_id(), -1);
    QVERIFY(!User::getInstance().pUserCar());
    QVERIFY(log.isEmpty());
    User::getInstance().unRegisterDelegate(&a);
}

void TestCloudUser::logoutTellsInOrderAndKeepsEmail()
{
    QStringList log;
    Listener a(&log, "A");
    Listener b(&log, "B");
    User& user = User::getInstance();
    // Signed in before the listeners register, which keeps "in" entries out of the log checked
    // below.
    QVERIFY(JsonParse::getInstance()->parseUserLogin(kSignIn));
    user.registerDelegate(&a);
    user.registerDelegate(&b);
    QSignalSpy message(&user, &User::sendUserMsg);
    user.Logout();
    QCOMPARE(log, (QStringList{"A:out", "B:out"}));
    QCOMPARE(user.customer_id(), -1);
    QCOMPARE(user.email(), QStringLiteral("a@b.c"));
    // Logging out leaves a cart object in place, whereas clear() leaves the pointer null.
    QVERIFY(user.pUserCar());
    QCOMPARE(message.size(), 1);
    // Compared as exact text, so key order, spacing and the quotes around 0 all matter.
    QCOMPARE(message.first().first().toString(), QStringLiteral(R"({"state":"0","user_msg":{}})"));
    // Signed out, the same customer signing in again counts as new.
    log.clear();
    QVERIFY(JsonParse::getInstance()->parseUserLogin(kSignIn));
    QCOMPARE(log, (QStringList{"A:in", "B:in"}));
    user.unRegisterDelegate(&a);
    user.unRegisterDelegate(&b);
}

// Registration does not filter duplicates, and one unregister call removes one entry. The log
// therefore grows by two for the first cart and by one for the second.
void TestCloudUser::delegateTwiceHearsTwice()
{
    QStringList log;
    User& user = User::getInstance();
    {
        // The inner block ends the listener's life early, while the log outside it stays readable
        // for the last check.
        Listener a(&log, "A");
        user.registerDelegate(&a);
        user.registerDelegate(&a);
        // Setting a cart is enough to trigger userLogin; no reply has to be parsed.
        user.setPUserCar(new BuyCar(1));
        QCOMPARE(log.size(), 2);
        user.unRegisterDelegate(&a);
        log.clear();
        user.setPUserCar(new BuyCar(2));
        QCOMPARE(log.size(), 1);
        // a goes out of scope still registered once: its destructor takes it out.
    }
    user.setPUserCar(new BuyCar(3));
    // Still the single entry from cart 2: cart 3 found nobody to tell.
    QCOMPARE(log.size(), 1);
}

void TestCloudUser::newCartReplacesOldBeforeAnyoneHears()
{
    QStringList log;
    Listener a(&log, "A");
    User& user = User::getInstance();
    // The old cart is given a line so that a filled cart, not an empty one, is replaced.
    user.setPUserCar(new BuyCar(1));
    user.pUserCar()->addModel(line(5));
    user.registerDelegate(&a);
    auto* fresh = new BuyCar(2);
    user.setPUserCar(fresh);
    // Had the listeners been told before the swap, the pointer noted in the callback would be the
    // old cart.
    QCOMPARE(a.cartAtLogin, fresh);
    user.unRegisterDelegate(&a);
}

void TestCloudUser::failedRepliesEmitState()
{
    User& user = User::getInstance();
    QSignalSpy state(&user, &User::sig_UserState);
    // Four replies, two signals: the failed account creation and the failed sign-in. A successful
    // creation and a failed model list emit no state.
    user.httpRequireResult(HttpOper::CreateNewUser, R"({"code":0,"msg":"taken"})");
    user.httpRequireResult(HttpOper::UserLogin, R"({"code":0,"msg":"wrong"})");
    user.httpRequireResult(HttpOper::CreateNewUser, R"({"code":1,"msg":"made"})");
    user.httpRequireResult(HttpOper::AllModelList, R"({"code":0})");
    QCOMPARE(state.size(), 2);
    QCOMPARE(state.at(0).first().value<UserState>(), CreateAccountFailed);
    QCOMPARE(state.at(1).first().value<UserState>(), SignInFailed);
    // Pins the numeric values, so reordering the enum shows up here.
    QCOMPARE(int(CreateAccountFailed), 3);
    QCOMPARE(int(SignInFailed), 1);
}

void TestCloudUser::userMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("customerId");
    // In this message the ids are text, the reverse of the sign-in reply, where "42" in quotes is
    // refused.
    QTest::newRow("signed in") << R"({"state":"1","user_msg":{"customer_Id":"9","email":"e","buyCar_Id":"4"}})" << 9;
    QTest::newRow("state as a number") << R"({"state":1,"user_msg":{"customer_Id":"9"}})" << -1;
    QTest::newRow("no customer") << R"({"state":"1","user_msg":{}})" << -1;
    QTest::newRow("customer id a number") << R"({"state":"1","user_msg":{"customer_Id":9}})" << -1;
    // The same text that Logout() sends; received while signed out, it leaves the user signed out.
    QTest::newRow("sign-out message") << R"({"state":"0","user_msg":{}})" << -1;
    QTest::newRow("not JSON") << "state=1" << -1;
}

void TestCloudUser::userMessage()
{
    QFETCH(QString, message);
    QFETCH(int, customerId);
    User::getInstance().receiveUserMsg(message);
    QCOMPARE(User::getInstance().customer_id(), customerId);
    // init() leaves the cart pointer null, so the cart is read just for the row that signs in.
    if (customerId > 0) {
        QCOMPARE(User::getInstance().pUserCar()->quote_id(), 4);
        QCOMPARE(User::getInstance().email(), QStringLiteral("e"));
    }
}

void TestCloudUser::cartRemovesTheFirstOfTwin()
{
    BuyCar cart(1);
    CartWatcher watcher;
    cart.registerDelegate(&watcher);
    QVERIFY(!cart.delModel(9)); // empty cart
    CarModel* four = line(4);
    CarModel* firstNine = line(9);
    CarModel* secondNine = line(9);
    QVERIFY(cart.addModel(four));
    QVERIFY(cart.addModel(firstNine));
    QVERIFY(cart.addModel(secondNine));
    QVERIFY(cart.delModel(9));
    // Both nines carry the same item id, so comparing pointers is what shows that the earlier one
    // went.
    QCOMPARE(cart.getV_CarModelList(), (QList<CarModel*>{four, secondNine}));
    QVERIFY(!cart.delModel(77));
    // Code 1 follows an add and code 3 a removal, with the size after the change: 1, 2, 3, then
    // back to 2. The two failed removals, on the empty cart and for item 77, leave no entry.
    QCOMPARE(watcher.calls, (QList<QPair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {3, 2}}));
    delete firstNine; // taken out, not deleted by the cart
}

void TestCloudUser::cartClearTellsNobody()
{
    BuyCar cart(1);
    CartWatcher watcher;
    // Added before the watcher registers, so any recorded call would have to come from
    // clearModel().
    cart.addModel(line(1));
    cart.registerDelegate(&watcher);
    cart.clearModel();
    QVERIFY(cart.getV_CarModelList().isEmpty());
    QVERIFY(watcher.calls.isEmpty());
    const CarModel ticked(1, "n", "s", "i", 2.0f, 1, 3, 1, true);
    QCOMPARE(ticked.getB_isBuy(), false); // not selected for purchase, whatever the other flags
}

void TestCloudUser::cartFromAnotherCopiesOnlyTheQuote()
{
    BuyCar other(12);
    other.addModel(line(1));
    BuyCar copy(&other);
    QCOMPARE(copy.quote_id(), 12);
    QVERIFY(copy.getV_CarModelList().isEmpty());
    BuyCar assigned(3);
    assigned.addModel(line(2));
    // Quote 3 becomes 12, while the target keeps its own line and takes none from the other cart.
    assigned = &other;
    QCOMPARE(assigned.quote_id(), 12);
    QCOMPARE(assigned.getV_CarModelList().size(), 1);
}

void TestCloudUser::favouritesRemoveWithoutDeleting()
{
    User& user = User::getInstance();
    auto* five = new FavoriteModel(5, "a", "s", "i", 1.0f);
    user.addModelToFavorite(five);
    QVERIFY(!user.delModeFromFavorite(6));
    QCOMPARE(user.vFavoriteModelList().size(), 1);
    QVERIFY(user.delModeFromFavorite(5));
    QVERIFY(user.vFavoriteModelList().isEmpty());
    QCOMPARE(five->entity_id(), 5); // still alive: the caller decides
    delete five;
}

void TestCloudUser::summarySettersKeepNonEmpty()
{
    ModelSummary summary;
    QCOMPARE(summary.model_size().getHeight(), -1);
    QVERIFY(summary.publish_time().isNull());
    summary.setModel_name("Lamp");
    summary.setModel_name("");
    QCOMPARE(summary.model_name(), QStringLiteral("Lamp"));
    summary.setGlue_quantity("5");
    // A null string is ignored just like the empty one above.
    summary.setGlue_quantity(QString());
    QCOMPARE(summary.glue_quantity(), QStringLiteral("5"));
    summary.setPublish_time("2020");
    summary.setPublish_time("");
    // Unlike the name and glue quantity, the publish time does not hold on to "2020". QString
    // treats null and empty as equal, so either would pass.
    QCOMPARE(summary.publish_time(), QString());
    DetailModel detail(1, "n", "s", "i", 1.0f, 0, "d");
    detail.setSummary(summary);
    // Replacing the whole summary bypasses the setters' rule: the blank name does overwrite
    // "Lamp".
    detail.setSummary(ModelSummary());
    QCOMPARE(detail.getSummary().model_name(), QString());
}

void TestCloudUser::reviewsListNewestFirst()
{
    CommentModel* comments = CommentModel::getInstance();
    // Another singleton, which init() does not reset; clearing before and after keeps these
    // reviews out of other tests.
    comments->clear();
    for (const char* title : {"A", "B", "C"}) {
        auto* c = new Comment;
        c->setTitle(QString::fromLatin1(title));
        comments->addComment(c);
    }
    QStringList titles;
    for (const Comment* c : comments->getComment_list())
        titles << c->title();
    QCOMPARE(titles, (QStringList{"C", "B", "A"}));
    comments->clear();
}

void TestCloudUser::modelManagerDeletesOnlyWhatItHolds()
{
    ModelManager* manager = ModelManager::getInstance();
    manager->clearAllModel();
    QVERIFY(!manager->isContaint(5));
    auto* five = new CountedModel(5);
    auto* seven = new CountedModel(7);
    manager->addModel(five);
    manager->addModel(seven);
    QVERIFY(manager->isContaint(7));
    QVERIFY(!manager->isContaint(6));
    // Lives on the stack and is counted too, which brings the live count to 3 with five and seven.
    CountedModel outside(9);
    manager->removeModel(&outside); // not in the list: left alone (deleting it would free a stack object)
    QCOMPARE(g_liveModels, 3);
    // Held by the manager, so removing it also deletes it: 3 becomes 2.
    manager->removeModel(five);
    QCOMPARE(g_liveModels, 2);
    // Swapping in an empty list lets go of seven without deleting it, so clearAllModel() finds
    // nothing to delete. Seven and outside remain, hence 2.
    manager->setModel_list({});
    manager->clearAllModel();
    QCOMPARE(g_liveModels, 2); // the replaced list's models are not the manager's any more
    delete seven;
}

void TestCloudUser::uploadRecordDefaultsAndLevel()
{
    UploadModel model;
    QCOMPARE(model.id(), -1);
    QCOMPARE(model.initiatived(), -1);
    QCOMPARE(int(model.Level()), 0);
    QCOMPARE(model.getLicenseContents(), 1);
    QCOMPARE(model.modelPrice(), 0.0f);
    QCOMPARE(model.modelSize().getWidth(), -1);
    model.setLevel("in revise");
    QCOMPARE(int(model.Level()), 4);
    // Matching is case-sensitive, and an unknown word leaves the level as it was, here 4.
    model.setLevel("Pass");
    QCOMPARE(int(model.Level()), 4);
    // 0 is also the default, so the move to 4 beforehand is what makes this change visible.
    model.setLevel("pass");
    QCOMPARE(int(model.Level()), 0);
    // Cleaning a record with no suggestions has to work as well.
    model.cleanSuggestions();
    model.addSuggestion(new UploadModel::Suggestion);
    model.cleanSuggestions();
    QVERIFY(model.suggestions().isEmpty());
}

TEVK_TEST_MAIN(TestCloudUser)
#include "tst_cloud_user.moc"
