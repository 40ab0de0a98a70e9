/*
 * Fills one grid tile from a model and turns clicks on it into store requests. Each displayModel
 * overload copies its model; replaceModel takes the copy over and starts the picture through
 * setModelImg. The picture goes from the network reply to requireFinished, on to decodePicture on
 * a pool thread and back to showPicture, where a generation number drops results that a newer
 * request or dropTransfers has overtaken. Heart clicks change the view at once; parseDataResult
 * finds the matching reply by its request number and undoes the change on a refusal.
 */
#include "ShowModelDetailUI.h"

#include "TevkCloudAddress.h"
#include "TevkPictureLimits.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreFavoriteModel.h"
#include "TevkStoreImpl.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreTevkModel.h"
#include "TevkStoreUser.h"
#include "WaitWidget.h"
#include "ui_ShowModelDetailUI.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent>

namespace {
const char* const kPlaceholder = ":/img/image/logo_old.png";

struct Decoded
{
    QImage image;
    bool ok = false;
};

// Runs on a pool thread. The decoder scales a large picture down to the box as it decodes, so a
// photo of a few thousand pixels a side never exists at full size for a tile of a few hundred.
Decoded decodePicture(const QByteArray& body, QSize box)
{
    Decoded out;
    const QImage image = TevkPictureLimits::decode(body, box);
    if (image.isNull())
        return out;
    // Fits the picture into the box with its proportions kept: 800 x 400 in a box of 200 x 200
    // becomes 200 x 100.
    out.image = image.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    out.ok = true;
    return out;
}
} // namespace

ShowModelDetailUI::ShowModelDetailUI(ModelView* view, QWidget* parent)
    : QWidget(parent ? parent : view), ui(new Ui::ShowModelDetailUI), m_pView(view)
{
    ui->setupUi(this);
    ui->m_pLabelShowImg->setPixmap(QPixmap(kPlaceholder));
    // One manager for every tile: one network thread and one set of kept-alive connections, not
    // one per tile.
    static QNetworkAccessManager* const shared = new QNetworkAccessManager(QCoreApplication::instance());
    m_pManager = shared;
    ui->m_pLabelShowImg->installEventFilter(this);
    ui->m_pLabelModelName->installEventFilter(this);
    ui->m_pBtnDeleteFromShopingcart->hide();
    ui->m_pWidgetDeleteFromCar->hide();
    // Paired with unRegisterDelegate in the destructor; a tile left registered would be called
    // after its end.
    TevkStore::ModelController::getInstance()->registerDelegate(this);
    ui->rowButtons->setSpacing(16);
}

ShowModelDetailUI::~ShowModelDetailUI()
{
    // The shared manager outlives the tile: its transfers end with it.
    abortReplies();
    TevkStore::ModelController::getInstance()->unRegisterDelegate(this);
    delete m_pModel;
    delete ui;
}

QString ShowModelDetailUI::priceText(float price)
{
    if (price == 0.0f)
        return tr("Free");
    // Six significant digits hide the float's rounding: 19.99f is about 19.98999977 as a double
    // and still prints as "$19.99". Trailing zeros are dropped, so 12.5 gives "$12.5".
    return tr("$%1").arg(QString::number(double(price), 'g', 6));
}

void ShowModelDetailUI::SetshowModelType(int type)
{
    m_type = type;
    const bool cart = type == ShopCar;
    ui->m_pBtnFavorite->setVisible(!cart);
    ui->m_pBtnAddCar->setVisible(!cart);
    ui->m_pCheckBoxIsbuy->setVisible(cart);
    // Shows or hides the surrounding widget by mode; the delete button itself is switched by the
    // displayModel overloads according to the kind of model.
    ui->m_pWidgetDeleteFromCar->setVisible(cart);
}

// Takes ownership of copy. The callers build it before the old model is deleted here, so even the
// tile's own current model may be passed to displayModel.
void ShowModelDetailUI::replaceModel(TevkStore::TevkModel* copy)
{
    delete m_pModel;
    m_pModel = copy;
    setModelImg(copy->showImg());
    ui->m_pLabelModelName->setText(copy->name());
    setModelPrice(copy->price());
}

void ShowModelDetailUI::displayModel(TevkStore::TevkModel* model)
{
    replaceModel(
        new TevkStore::TevkModel(model->entity_id(), model->name(), model->sku(), model->showImg(), model->price()));
    ui->m_pBtnFavorite->setChecked(false);
    ui->m_pBtnDeleteFromShopingcart->hide();
}

void ShowModelDetailUI::displayModel(TevkStore::CarModel* model)
{
    replaceModel(new TevkStore::CarModel(model->entity_id(), model->name(), model->sku(), model->showImg(),
                                         model->price(), model->itemId(), model->getProduct_id(), model->ModelNum(),
                                         false));
    ui->m_pBtnFavorite->setChecked(false);
    ui->m_pCheckBoxIsbuy->setChecked(false);
    ui->m_pBtnDeleteFromShopingcart->show();
}

void ShowModelDetailUI::displayModel(TevkStore::FavoriteModel* model)
{
    replaceModel(new TevkStore::FavoriteModel(model->entity_id(), model->name(), model->sku(), model->showImg(),
                                              model->price()));
    ui->m_pBtnFavorite->setChecked(true);
    ui->m_pBtnDeleteFromShopingcart->hide();
}

void ShowModelDetailUI::setModleIsFavorite(bool isFavorite)
{
    ui->m_pBtnFavorite->setChecked(isFavorite);
}

// A change of state makes the check box emit toggled, so this also runs
// on_m_pCheckBoxIsbuy_toggled. The tile must already hold its cart line by then, as the slot
// writes the tick to that line.
void ShowModelDetailUI::setSelected(bool selected)
{
    ui->m_pCheckBoxIsbuy->setChecked(selected);
}

void ShowModelDetailUI::resetModelImg()
{
    ui->m_pLabelShowImg->setPixmap(QPixmap(kPlaceholder));
}

void ShowModelDetailUI::abortReplies()
{
    // abort() emits finished at once. Emptying the list and disconnecting the tile first keeps
    // requireFinished from running in the middle of this loop.
    const QList<QNetworkReply*> replies = m_replies;
    m_replies.clear();
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ShowModelDetailUI::dropTransfers()
{
    // A decode still running for the old picture is recognised as stale by its generation.
    ++m_pictureGeneration;
    abortReplies();
}

void ShowModelDetailUI::dropPicture()
{
    dropTransfers();
    resetModelImg();
}

void ShowModelDetailUI::setModelPrice(float price)
{
    ui->m_pLabelPrice->setText(priceText(price));
}

void ShowModelDetailUI::setModelImg(const QString& url)
{
    resetModelImg();
    // Raised before the address is checked, so a refused or empty address also makes an older
    // picture still on its way stale.
    const quint64 generation = ++m_pictureGeneration;
    const QUrl address(url, QUrl::TolerantMode);
    if (url.isEmpty() || !TevkCloudAddress::isAcceptable(address)) {
        emit pictureSettled(false);
        return;
    }
    QNetworkReply* reply = m_pManager->get(TevkStore::Impl::makeRequest(address, QByteArray()));
    // Travels with the reply, because m_pictureGeneration may have moved on by the time it
    // finishes.
    reply->setProperty("generation", generation);
    // A body past the limit is cut off as it streams in, not after it has all been held.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is -1 while the length is unknown, so the bytes received are compared too.
        if (received > TevkPictureLimits::maxBytes() || total > TevkPictureLimits::maxBytes()) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { requireFinished(reply); });
    m_replies.append(reply);
}

// Ends one picture transfer: a failed or oversized one settles on the placeholder, a good one goes
// to the decoder. The reply is released with deleteLater because its own signal is still being
// delivered.
void ShowModelDetailUI::requireFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // Has to be worked out before the removal. With A and B outstanding, A finishing first is not
    // the last entry and is dropped. If B finishes first, A becomes the last entry and may be
    // decoded, but showPicture turns it away for its lower generation.
    const bool newest = !m_replies.isEmpty() && m_replies.last() == reply;
    m_replies.removeOne(reply);
    if (!newest)
        return;
    const quint64 generation = reply->property("generation").toULongLong();
    if (reply->error() != QNetworkReply::NoError || reply->property("tooLarge").toBool()) {
        emit pictureSettled(false);
        return;
    }
    const QByteArray body = reply->readAll();
    // Measures the body itself, so the limit does not rest on progress signals alone.
    if (body.size() > TevkPictureLimits::maxBytes()) {
        emit pictureSettled(false);
        return;
    }
    // Child of the tile, so a tile destroyed during the decode takes the watcher along and
    // showPicture is not called. The pool thread works on its own copies of the body and the size
    // and touches no widget.
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, generation] {
        const Decoded decoded = watcher->result();
        watcher->deleteLater();
        showPicture(generation, decoded.image, decoded.ok);
    });
    // Set only after the connection above, so that a decode finishing quickly cannot be missed.
    watcher->setFuture(QtConcurrent::run(decodePicture, body, ui->m_pLabelShowImg->size()));
}

void ShowModelDetailUI::showPicture(quint64 generation, const QImage& image, bool decoded)
{
    // A newer picture was asked for while this one was decoded.
    if (generation != m_pictureGeneration)
        return;
    if (decoded)
        ui->m_pLabelShowImg->setPixmap(QPixmap::fromImage(image));
    emit pictureSettled(decoded);
}

QWidget* ShowModelDetailUI::overlayAnchor() const
{
    QWidget* parent = parentWidget();
    // Two levels up when there are two, otherwise the direct parent, which may be null.
    return parent && parent->parentWidget() ? parent->parentWidget() : parent;
}

bool ShowModelDetailUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->m_pLabelShowImg || watched == ui->m_pLabelModelName) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_pModel) {
                WaitWidget::getInstance()->setVisible(true);
                TevkStore::HttpOper::getInstance()->requireModelDetail(TevkStore::User::getInstance().customer_id(),
                                                                       m_pModel->entity_id(), m_pModel->sku());
            }
            break;
        case QEvent::MouseButtonRelease:
            break;
        case QEvent::Enter:
            setCursor(Qt::PointingHandCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShowModelDetailUI::on_m_pBtnFavorite_clicked(bool checked)
{
    if (!m_pModel)
        return;
    if (!TevkStore::SignInPrompt::ensureSignedIn()) {
        // The click has already flipped the heart. setChecked does not emit clicked, so putting it
        // back does not run this slot again.
        ui->m_pBtnFavorite->setChecked(!checked);
        return;
    }
    const int customer = TevkStore::User::getInstance().customer_id();
    TevkStore::HttpOper* op = TevkStore::HttpOper::getInstance();
    // Kept apart from m_pModel, since the tile may show another design when the answer comes.
    m_heartEntity = m_pModel->entity_id();
    if (checked) {
        WaitWidget::getInstance()->setVisible(true);
        m_pView->addFavoritModelID(m_pModel->entity_id());
        op->requireAddFavoriteList(customer, m_pModel->entity_id(), m_pModel->sku());
        // Read right after sending, before another request is made. A second click overwrites the
        // number, and the first click's reply then no longer matches.
        m_heartRequest = op->lastRequest();
    } else {
        WaitWidget::getInstance()->showbysize(overlayAnchor(), QString());
        op->requireDeleFavoriteList(customer, m_pModel->entity_id());
        m_heartRequest = op->lastRequest();
        if (m_type == WishList)
            hide();
        m_pView->delFavoritModel(m_pModel->entity_id());
    }
}

void ShowModelDetailUI::on_m_pBtnAddCar_clicked()
{
    if (!m_pModel || !TevkStore::SignInPrompt::ensureSignedIn())
        return;
    const TevkStore::User& user = TevkStore::User::getInstance();
    // 0 stands in while the user has no cart.
    const int quote = user.pUserCar() ? user.pUserCar()->quote_id() : 0;
    WaitWidget::getInstance()->showbysize(overlayAnchor(), QString());
    TevkStore::HttpOper::getInstance()->requireAddModelToShopCar(user.token(), QString::number(quote), m_pModel->sku(),
                                                                 1);
}

void ShowModelDetailUI::on_m_pBtnDeleteFromShopingcart_clicked()
{
    // Null both for a tile without a model and for a model that is no cart line; only cart lines
    // have an item id.
    auto* line = dynamic_cast<TevkStore::CarModel*>(m_pModel);
    if (!line)
        return;
    WaitWidget::getInstance()->showbysize(overlayAnchor(), QString());
    TevkStore::HttpOper::getInstance()->requireDeleModelFromShopCar(TevkStore::User::getInstance().token(),
                                                                    line->itemId());
}

void ShowModelDetailUI::parseDataResult(TevkStore::HttpOper::OperType type, bool ok)
{
    // A refused removal is reported once, by the dispatcher with the service's message; a box
    // per tile would say the same thing as often as the page has tiles.
    if (type == TevkStore::HttpOper::DeleModelFromShopCar && ok)
        hide();
    if (type != TevkStore::HttpOper::AddFavoriteList && type != TevkStore::HttpOper::DeleFavoriteList)
        return;
    // Replies to other tiles' requests arrive here too; 0 means this tile waits for none.
    if (m_heartRequest == 0 || TevkStore::HttpOper::getInstance()->currentResultRequest() != m_heartRequest)
        return;
    m_heartRequest = 0;
    if (ok)
        return;
    // The heart changed at the click; a refusal puts it back as the service still has it.
    const bool wasFavorite = type == TevkStore::HttpOper::DeleFavoriteList;
    if (wasFavorite)
        m_pView->addFavoritModelID(m_heartEntity);
    else
        m_pView->delFavoritModel(m_heartEntity);
    // The view is corrected for the design that was clicked, but the heart only if the tile still
    // shows it. If 7 was clicked and the tile now shows 9, the view is put right for 7 and the
    // heart of 9 stays.
    if (m_pModel && m_pModel->entity_id() == m_heartEntity) {
        setModleIsFavorite(wasFavorite);
        if (wasFavorite && m_type == WishList)
            show();
    }
}

void ShowModelDetailUI::on_m_pCheckBoxIsbuy_toggled(bool checked)
{
    TevkStore::BuyCar* car = TevkStore::User::getInstance().pUserCar();
    auto* line = dynamic_cast<TevkStore::CarModel*>(m_pModel);
    if (!car || !line)
        return;
    // The tick stands for this cart line only: the same design may sit in several lines, and
    // each one the customer did not tick must stay out of the payment.
    for (TevkStore::CarModel* entry : car->getV_CarModelList()) {
        if (entry->itemId() == line->itemId()) {
            // The tile holds only a copy, so the tick goes to the entry in the user's cart, and
            // that entry is what the signal carries.
            entry->setB_isBuy(checked);
            emit sig_appendBuyItem(checked, entry);
        }
    }
}
