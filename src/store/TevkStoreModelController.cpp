/*
 * Dispatches each reply by its operation type. A case parses the reply with the shared JsonParse,
 * then takes the results from where they are kept (ModelManager, User, CommentModel or the
 * parser's message) and passes them to the grid, the detail page and the title bar. Some cases
 * start the next request, either directly, as in the payment chain, or by calling a title bar
 * handler as if its button had been clicked. Those handlers raise the busy overlay again, so the
 * overlay is hidden before they are called.
 */
#include "TevkStoreModelController.h"

#include "ModelDetailWidget.h"
#include "ModelView.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCommentModel.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreModelManager.h"
#include "TitleUI.h"
#include "WaitWidget.h"

namespace TevkStore {

// Created on the first call and never deleted, so its registration with HttpOper lasts as long as
// the process.
ModelController* ModelController::getInstance()
{
    static ModelController* const instance = new ModelController;
    return instance;
}

ModelController::ModelController()
{
    HttpOper::getInstance()->registerHttpDelegate(this);
}

ModelController::~ModelController()
{
    HttpOper::getInstance()->unRegisterHttpDelegate(this);
}

// A delegate added twice is told twice and has to be removed twice. The list does not own its
// entries, so a delegate must leave it before it is destroyed.
void ModelController::registerDelegate(ModelControllerDelegate* delegate)
{
    m_delegates.append(delegate);
}

void ModelController::unRegisterDelegate(ModelControllerDelegate* delegate)
{
    m_delegates.removeOne(delegate);
}

void ModelController::hideWait()
{
    WaitWidget::getInstance()->setVisible(false);
}

// Used for replies that fill the grid with a model list. The title bar picks its controls from the
// type.
void ModelController::showListPage(HttpOper::OperType type)
{
    hideWait();
    m_pModelView->setVisible(true);
    m_pModelDetail->setVisible(false);
    m_pTitleUI->updateUI(type);
}

// Does not filter by type: each delegate still registered at its turn hears the outcome.
void ModelController::notify(HttpOper::OperType type, bool ok)
{
    // A tile may come or go while it is told (a box's event loop); the walk keeps to the list as
    // it was, and skips a tile that is gone by the time its turn comes.
    const QList<ModelControllerDelegate*> delegates = m_delegates;
    for (ModelControllerDelegate* delegate : delegates) {
        if (m_delegates.contains(delegate))
            delegate->parseDataResult(type, ok);
    }
}

// Takes the message from the parser's last call, so no other parse may come between the failure
// and this. Checkout calls it too, for payment steps that fail without a message here.
void ModelController::parseError(HttpOper::OperType type)
{
    hideWait();
    emit sig_error(JsonParse::getInstance()->getMsg());
    notify(type, false);
}

// Needs the grid to be set; httpRequireResult() makes sure of that before it asks.
bool ModelController::wishListShowing() const
{
    return m_pModelView->getModelType() == WishList;
}

bool ModelController::cartShowing() const
{
    return m_pModelView->getModelType() == ShopCar;
}

void ModelController::httpRequireResult(HttpOper::OperType type, const QByteArray& reply)
{
    // Checked once here, so the cases and their helpers use the three pages without further tests.
    if (!m_pModelView || !m_pModelDetail || !m_pTitleUI)
        return;
    JsonParse* parse = JsonParse::getInstance();
    User& user = User::getInstance();

    switch (type) {
    // These replies differ in their parser, but on success the models are taken from ModelManager
    // alike.
    case HttpOper::RecommendModelList:
    case HttpOper::AllModelList:
    case HttpOper::SearchModel: {
        bool ok = false;
        if (type == HttpOper::RecommendModelList)
            ok = parse->parseRecommendModelList(reply, m_pModelView->totalModel());
        else if (type == HttpOper::AllModelList)
            ok = parse->parseAllModelList(reply, m_pModelView->totalModel());
        else
            ok = parse->parseSearchModel(reply, m_pModelView->totalModel());
        if (ok) {
            showListPage(type);
            m_pModelView->displayTevkModel(ModelManager::getInstance()->model_list());
            notify(type, true);
        } else {
            // A failed search is reported without calling the grid's parseDataError(), unlike the
            // two other lists.
            if (type != HttpOper::SearchModel)
                m_pModelView->parseDataError();
            parseError(type);
        }
        break;
    }
    case HttpOper::ModelDetail: {
        // Starts with placeholder values for the parser to fill. On success the pointer goes to
        // the detail page; on failure it is deleted here.
        auto* model = new DetailModel(-1, QString(), QString(), QString(), -1.0f, 0, QString());
        if (parse->parseModelDetail(reply, model)) {
            hideWait();
            m_pTitleUI->updateUI(type);
            // The heart's state comes from the grid, looked up by entity id. The page is filled
            // before it is shown.
            m_pModelDetail->displayModel(model, m_pModelView->isFavorite(model->entity_id()));
            m_pModelView->setVisible(false);
            m_pModelDetail->setVisible(true);
        } else {
            delete model;
            parseError(type);
        }
        break;
    }
    case HttpOper::FavoriteList:
        if (parse->parseFavoriteList(reply, m_pModelView->totalModel())) {
            hideWait();
            // With the detail page open, the favourites are refreshed behind it: neither the page
            // nor the title bar changes.
            if (!m_pModelDetail->isVisible()) {
                m_pModelDetail->setVisible(false);
                m_pModelView->setVisible(true);
                m_pTitleUI->updateUI(type);
            }
            if (wishListShowing())
                m_pModelView->hideModelWidget();
            m_pModelView->displayFavoriteModel(user.vFavoriteModelList());
        } else {
            m_pModelView->parseDataError();
            // With the return button on show, the failure passes without a message and only the
            // overlay goes.
            if (!m_pTitleUI->returnIsVisible())
                parseError(type);
            else
                hideWait();
            // Goes back to the list in both cases. It must follow the hiding above, because it
            // raises the overlay for its own request.
            m_pTitleUI->on_m_pBtnReturnLast_clicked();
        }
        break;
    case HttpOper::AddFavoriteList:
    case HttpOper::DeleFavoriteList: {
        hideWait();
        // A refusal emits no message; the tiles get it as ok = false from notify() below.
        const bool ok = type == HttpOper::AddFavoriteList ? parse->parseAddFavoriteList(reply)
                                                          : parse->parseDeleFavoriteList(reply);
        if (ok) {
            if (wishListShowing())
                m_pModelView->hideModelWidget();
            if (type == HttpOper::AddFavoriteList)
                emit sig_addFavoriter(true);
            else
                emit sig_delFavoriter(true);
        }
        // The tile that changed its heart at the click learns whether the change stands.
        notify(type, ok);
        break;
    }
    case HttpOper::CommentList: {
        int total = 0;
        const bool ok = parse->parseCommentList(reply, total);
        hideWait();
        // A failed reply counts as no comments: the total is 0 and the list empty, so comments
        // left in CommentModel from before are not shown.
        m_pModelDetail->setCommitTotal(ok ? total : 0);
        m_pModelDetail->displayComment(ok ? CommentModel::getInstance()->getComment_list() : QList<Comment*>());
        break;
    }
    case HttpOper::ShopCarList:
        hideWait();
        if (parse->parseShopCarList(reply, m_pModelView->totalModel())) {
            m_pModelView->setVisible(true);
            m_pModelDetail->setVisible(false);
            m_pTitleUI->updateUI(type);
            // Read after the parse, so that the lines are those of this reply; a user without a
            // cart gives an empty list.
            const QList<CarModel*> lines = user.pUserCar() ? user.pUserCar()->getV_CarModelList() : QList<CarModel*>();
            m_pModelView->displayShopCarModel(lines);
        } else {
            // The stored cart is dropped on failure. If the cart page is open the store returns to
            // the list without a message, otherwise the message is shown.
            user.clearBuycar();
            if (cartShowing())
                m_pTitleUI->on_m_pBtnReturnLast_clicked();
            else
                emit sig_error(parse->getMsg());
            notify(type, false);
        }
        break;
    case HttpOper::AddModelToShopCar:
        hideWait();
        // Read with the cart list's parser, but the page on show stays and the user just gets a
        // message.
        if (parse->parseShopCarList(reply, m_pModelView->totalModel())) {
            emit sig_success(parse->getMsg());
        } else {
            user.clearBuycar();
            emit sig_error(parse->getMsg());
            notify(type, false);
        }
        break;
    case HttpOper::DeleModelFromShopCar:
        if (parse->parseDeleModelFromShopCar(reply)) {
            hideWait();
            notify(type, true);
            // Loads the cart again as the cart button would, which raises the overlay; hence
            // hideWait() first.
            m_pTitleUI->on_m_pBtnMycar_clicked();
        } else {
            parseError(type);
        }
        break;
    case HttpOper::DiffTypeModel:
        if (parse->parseDiffTypeModel(reply, m_pModelView->totalModel())) {
            showListPage(type);
            m_pModelView->displayDiffModel(ModelManager::getInstance()->model_list());
        } else {
            // The title bar switches to its list controls even on failure, as it does on success.
            m_pTitleUI->updateUI(type);
            m_pModelView->parseDataError();
            parseError(type);
        }
        break;
    case HttpOper::PaymentOrder: {
        QString orderId;
        if (parse->parsePaymentOrder(reply, orderId)) {
            // The order id is kept in the grid for the payment that follows. The overlay stays up
            // until the balance reply.
            m_pModelView->setPaypalOrder(orderId);
            HttpOper::getInstance()->requireBalanceinfo(user.email(), user.jwt());
        } else {
            parseError(type);
        }
        break;
    }
    case HttpOper::GetPaypalToken: {
        QString token;
        // A good token is used at once to create the payment. A bad one clears the pending payment
        // without a message; Checkout, hearing the same reply, shows the failure if it began the
        // chain.
        if (parse->parseToken(reply, token)) {
            m_pModelView->setPaypalToken(token);
            HttpOper::getInstance()->requirePayment(m_pModelView->getPaypalPrice(), token);
        } else {
            m_pModelView->resetPaypalData();
        }
        break;
    }
    case HttpOper::Payment: {
        QString paymentId;
        QString approvalUrl;
        QString executeUrl;
        // The payment must be created for the sum the buyer is asked to pay, before the approval.
        if (parse->parsePayment(reply, paymentId, approvalUrl, executeUrl, m_pModelView->getPaypalPrice())) {
            // The ids and links must be stored first, since startPaypalTransaction() and the later
            // execution read them from the grid.
            m_pModelView->setPaypalPaymentID(paymentId);
            m_pModelView->setPaypalredirectURL(approvalUrl);
            m_pModelView->setPaypayExecuteURL(executeUrl);
            m_pModelView->startPaypalTransaction();
        } else {
            m_pModelView->resetPaypalData();
        }
        break;
    }
    case HttpOper::PaymentExecutePayment:
        // The execution must be of the payment this purchase created, for its amount.
        if (parse->parseExecutePayment(reply, m_pModelView->getPaymentID(), m_pModelView->getPaypalPrice()))
            HttpOper::getInstance()->requireCheckPayment(m_pModelView->getPaymentID(), m_pModelView->getOrderID());
        else
            m_pModelView->resetPaypalData();
        break;
    case HttpOper::CheckPayment:
        hideWait();
        if (parse->parseCheckPayment(reply))
            emit sig_success(parse->getMsg());
        else
            parseError(type);
        break;
    case HttpOper::BalancePayment:
        hideWait();
        // Read with the same parser as the payment check. The main page is refreshed on either
        // outcome.
        if (parse->parseCheckPayment(reply))
            emit sig_success(parse->getMsg());
        else
            parseError(type);
        m_pModelView->refreshMainPage();
        break;
    case HttpOper::Balanceinfo: {
        double balance = 0.0;
        if (parse->paraseBalanceInfo(reply, balance)) {
            hideWait();
            // Stored before the dialog is asked for, because Checkout::displaySelectPayMode()
            // reads the balance from User.
            user.setBalanceNum(balance);
            m_pModelView->displaySelectPayMode();
        } else {
            parseError(type);
        }
        break;
    }
    case HttpOper::BuyFreeModel:
        // After a free purchase the cart is loaded again, so the page shows what is left in it.
        if (parse->parseFreeModel(reply)) {
            hideWait();
            m_pModelView->hideModelWidget();
            emit sig_success(parse->getMsg());
            m_pTitleUI->on_m_pBtnMycar_clicked();
        } else {
            parseError(type);
        }
        break;
    default:
        break;
    }
}

} // namespace TevkStore
