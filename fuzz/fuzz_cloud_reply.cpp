// libFuzzer target: a cloud service reply through its parser. The first input byte picks the
// parser, the rest is the body. Every record a parser builds is read back in full, so a dangling
// or half-built record shows; the lists are the process-wide ones the program uses.
#include "FuzzQuiet.h"
#include "TevkCloudAddress.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreBuyedModel.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreComment.h"
#include "TevkStoreCommentModel.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TevkStoreUploadModel.h"
#include "TevkStoreUser.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

using namespace TevkStore;

namespace {
// Every touch adds what it read here, and nothing checks the total. Being unsigned, it wraps round
// on overflow, which is well defined.
unsigned g_sum = 0;

// Reads each UTF-16 unit of the text, so the whole buffer is visited; an empty string adds
// nothing.
void touch(const QString& text)
{
    for (QChar c : text)
        g_sum += c.unicode();
}

// Favourite, bought, cart and detail records come through here as their base type. The pointer is
// used unchecked, so a null entry in one of the lists crashes the run at this point.
void touch(const TevkModel* m)
{
    g_sum += unsigned(m->entity_id()) + unsigned(m->getScore()) + unsigned(m->getLicenseContents());
    touch(m->name());
    touch(m->sku());
    touch(m->showImg());
}

void touch(const ModelSummary& s)
{
    touch(s.glue_quantity());
    touch(s.model_print_time());
    touch(s.publish_time());
    g_sum += unsigned(s.model_size().getHeight() + s.model_size().getWidth());
}

// Runs after whichever parser was picked, because the lists belong to singletons and not to one
// call. Upload records have no touch overload, so two of their fields are read directly.
void touchLists()
{
    const User& user = User::getInstance();
    for (const TevkModel* m : ModelManager::getInstance()->model_list())
        touch(m);
    for (const Comment* c : CommentModel::getInstance()->getComment_list()) {
        touch(c->review_id());
        g_sum += unsigned(c->score());
    }
    for (const FavoriteModel* m : user.vFavoriteModelList())
        touch(m);
    for (const BuyedModel* m : user.vBuyedModel()) {
        touch(m);
        touch(m->summary());
    }
    for (const UploadModel* m : user.getPUploadModlesList()) {
        touch(m->resionConsumption());
        g_sum += unsigned(m->Level());
    }
    // The user may have no cart, so the pointer is tested before its list is walked.
    if (user.pUserCar()) {
        for (const CarModel* c : user.pUserCar()->getV_CarModelList())
            touch(c);
    }
}

// Returns a value only so that it can initialise a static in the entry point, which makes it run
// once.
int init()
{
    FuzzQuiet::silence();
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so these are
    // static like the application itself.
    static int argc = 1;
    static char name[] = "fuzz_cloud_reply";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Payment links are checked against these.
    TevkCloudAddress::setPaymentApiBase(QStringLiteral("https://api.pay.example"));
    TevkCloudAddress::setPaymentWebBase(QStringLiteral("https://www.pay.example"));
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up on the first input, before any parser runs; later inputs skip it.
    static const int ready = init();
    (void)ready;
    // Without a selector byte there is no data[0], and size - 1 would wrap to a huge length.
    if (size < 1)
        return 0;
    // An input of one byte gives an empty body, which still goes to the chosen parser.
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    JsonParse* p = JsonParse::getInstance();
    int total = 0;
    QString a, b, c;
    double balance = 0;
    float subtotal = 0;
    // Built anew for each input, so nothing of an earlier detail reply is left in it.
    DetailModel detail(-1, QString(), QString(), QString(), -1.0f, -1, QString());
    UploadModel upload;
    // Remainders 0 to 38 have their own case and 39 falls to the default: byte 47 picks case 7,
    // byte 79 the default. Changing the divisor or renumbering cases makes saved inputs reach
    // other parsers.
    switch (data[0] % 40) {
    case 0:
        p->parseCreateUser(body);
        break;
    case 1:
        p->parseUserLogin(body);
        break;
    case 2:
        p->parseWelcomImg(body, a, b, c);
        break;
    case 3:
        p->parseRecommendModelList(body, total);
        break;
    case 4:
        p->parseAllModelList(body, total);
        break;
    case 5:
        p->parseDiffTypeModel(body, total);
        break;
    case 6:
        p->parseSearchModel(body, total);
        break;
    case 7:
        // The detail record is read back only when the parser reports success.
        if (p->parseModelDetail(body, &detail)) {
            touch(&detail);
            touch(detail.getSummary());
            for (const QString& img : detail.imgList())
                touch(img);
        }
        break;
    case 8:
        p->parseFreeModel(body);
        break;
    case 9:
        p->parseBuyedModelList(body, total);
        break;
    case 10:
        p->parseFavoriteList(body, total);
        break;
    case 11:
        p->parseAddFavoriteList(body);
        break;
    case 12:
        p->parseDeleFavoriteList(body);
        break;
    case 13:
        p->parseCommentList(body, total);
        break;
    case 14:
        p->parseAddComment(body);
        break;
    case 15:
        p->parseUpdateComment(body);
        break;
    case 16:
        p->parseShopCarList(body, total);
        break;
    case 17:
        p->parseAddModelToShopCar(body);
        break;
    case 18:
        p->parseUpdateModelToShopCar(body);
        break;
    case 19:
        p->parseDeleModelFromShopCar(body);
        break;
    case 20:
        p->parseAllShopCarModelPrice(body, subtotal);
        break;
    case 21:
        p->parseClearShopCar(body);
        break;
    case 22:
        p->parsePaymentOrder(body, a);
        break;
    case 23:
        p->parseCommitOrder(body);
        break;
    case 24:
        p->parseToken(body, a);
        break;
    case 25:
        p->parsePayment(body, a, b, c, 12.5);
        break;
    case 26:
        p->parseExecutePayment(body, QStringLiteral("PAY-1"), 12.5);
        break;
    case 27:
        p->parseCheckPayment(body);
        break;
    case 28:
        p->paraseBalanceInfo(body, balance);
        break;
    case 29:
        p->paraseBalancePayment(body);
        break;
    case 30:
        p->parseUpdateVersion(body, a, b);
        break;
    case 31:
        p->parseCompareUserPrinter(body);
        break;
    case 32:
        p->parseRegisterPrinterMonitor(body, a, b);
        break;
    case 33:
        p->parseUploadModelIndex(body, total);
        break;
    case 34:
        if (p->parseUploadModelDetail(body, &upload)) {
            for (const QString& img : upload.imglist())
                touch(img);
            for (const UploadModel::Suggestion* s : upload.suggestions())
                touch(s->getContent());
        }
        break;
    case 35:
        p->parseUploadModelUpdatePic(body, a);
        break;
    case 36:
        p->parseUploadModelDelete(body);
        break;
    case 37:
        // Takes text instead of bytes; fromUtf8 puts replacement characters where the body is not
        // valid UTF-8.
        User::getInstance().receiveUserMsg(QString::fromUtf8(body));
        break;
    case 38:
        // Logs in straight after a logout, where case 1 starts from what clear() left after the
        // previous input.
        User::getInstance().Logout();
        p->parseUserLogin(body);
        break;
    default:
        p->hasSuccess(body);
        break;
    }
    // Read after every parser, whether it succeeded or not; strings the chosen case did not use
    // are still empty.
    touch(p->getMsg());
    touch(a);
    touch(b);
    touch(c);
    g_sum += unsigned(total) + unsigned(balance) + unsigned(subtotal);
    // Has to come before the clearing below, which would leave no records to read back.
    touchLists();
    // Every input starts from nothing, so memory that stays is memory a parse lost, not a cart that
    // an add-to-cart reply lengthened by design.
    User::getInstance().clear();
    ModelManager::getInstance()->clearAllModel();
    CommentModel::getInstance()->clear();
    return 0;
}
