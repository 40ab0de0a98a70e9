/*
 * Writes the calls that reach the store's title bar, grid and detail page into one shared string
 * list, so that a test can compare their order across pages. The grid's overrides only log and set
 * m_modelType, while those of the title bar and detail page log and then run the base class.
 * RecordedStorePages hands the pages to the model controller and takes them back; the other
 * helpers read recorded requests, labels, pixmaps and cloud results.
 */
#include "helper_store.h"

#include "TevkStoreDetailModel.h"
#include "TevkStoreUser.h"

#include <QLabel>

void RecordingTitle::updateUI(TevkStore::HttpOper::OperType type)
{
    // Logged before the base class runs, so entries that its work causes come after this one.
    m_log->append(QStringLiteral("title.updateUI(%1)").arg(int(type)));
    TitleUI::updateUI(type);
}

void RecordingView::displayTevkModel(const QList<TevkStore::TevkModel*>& models)
{
    m_log->append(QStringLiteral("view.models(%1)").arg(models.size()));
    m_modelType = MainListing;
}

void RecordingView::displayDiffModel(const QList<TevkStore::TevkModel*>& models)
{
    m_log->append(QStringLiteral("view.category(%1)").arg(models.size()));
    m_modelType = CategoryListing;
}

void RecordingView::displayFavoriteModel(const QList<TevkStore::FavoriteModel*>& models)
{
    m_log->append(QStringLiteral("view.wishes(%1)").arg(models.size()));
    m_modelType = WishList;
}

void RecordingView::displayShopCarModel(const QList<TevkStore::CarModel*>& models)
{
    m_log->append(QStringLiteral("view.cart(%1)").arg(models.size()));
    m_modelType = ShopCar;
}

void RecordingDetail::displayModel(TevkStore::DetailModel* model, bool favourite)
{
    // The model is read for its id before the base class sees it, so it must not be null here.
    m_log->append(QStringLiteral("detail.model(%1,%2)").arg(model->entity_id()).arg(favourite ? "fav" : "plain"));
    ModelDetailWidget::displayModel(model, favourite);
}

void RecordingDetail::setCommitTotal(int total)
{
    m_log->append(QStringLiteral("detail.total(%1)").arg(total));
    ModelDetailWidget::setCommitTotal(total);
}

void RecordingDetail::displayComment(QList<TevkStore::Comment*> comments)
{
    m_log->append(QStringLiteral("detail.comments(%1)").arg(comments.size()));
    ModelDetailWidget::displayComment(comments);
}

RecordedStorePages::RecordedStorePages(QStringList* log)
    : host(new QWidget), title(new RecordingTitle(log)), view(new RecordingView(log)), detail(new RecordingDetail(log))
{
    // The host owns the three pages from here on: deleting it deletes them too.
    for (QWidget* page : {static_cast<QWidget*>(title), static_cast<QWidget*>(view), static_cast<QWidget*>(detail)})
        page->setParent(host);
    // Showing a parent also shows its children, except those hidden explicitly before.
    detail->hide();
    host->show();
    TevkStore::ModelController* controller = TevkStore::ModelController::getInstance();
    controller->setPModelView(view);
    controller->setPModelDetail(detail);
    controller->setPTitleUI(title);
}

RecordedStorePages::~RecordedStorePages()
{
    TevkStore::ModelController* controller = TevkStore::ModelController::getInstance();
    controller->setPModelView(nullptr);
    controller->setPModelDetail(nullptr);
    controller->setPTitleUI(nullptr);
    delete host;
}

bool AnsweringSignIn::signIn()
{
    ++asked;
    // A refusal is counted too, but leaves the signed-in customer as it was.
    if (accept)
        TevkStore::User::getInstance().setCustomer_id(42);
    return accept;
}

QList<TevkFakeHttpService::Request> requestsTo(const TevkFakeHttpService& service, const QByteArray& path)
{
    QList<TevkFakeHttpService::Request> found;
    for (const TevkFakeHttpService::Request& r : service.requests())
        if (r.path == path)
            found << r;
    return found;
}

QString labelTexts(const QWidget& box)
{
    QStringList texts;
    for (QLabel* label : box.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join('|');
}

QColor centre(const QLabel* label)
{
    // A label without a pixmap gives a null image, hence the invalid colour. An image 16 pixels
    // wide is read at column 8.
    const QImage image = label->pixmap(Qt::ReturnByValue).toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

ResultRecorder::ResultRecorder()
{
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
}

ResultRecorder::~ResultRecorder()
{
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
}

void ResultRecorder::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray&)
{
    types.append(type);
}
