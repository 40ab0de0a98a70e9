/*
 * Shows one uploaded model in a dialog whose content arrives in steps. init stores a clone,
 * showEvent asks the service for the details by the model's id and starts the carousel timer, and
 * httpRequireResult parses the answer into the clone, fills the fields and starts one download per
 * picture. Thumbnails and full pictures sit in one list that the downloads, the carousel and the
 * mouse handling share. Because replies can outlast the dialog, the destructor has to unregister
 * the delegate and detach the downloads before it deletes widgets.
 */
#include "ReviewDetailUI.h"

#include "TevkLibraryPicture.h"
#include "TevkPictureLimits.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreLicense.h"
#include "TevkStoreUploadModel.h"
#include "ui_ReviewDetailUI.h"

#include <QCoreApplication>
#include <QEvent>
#include <QNetworkReply>
#include <QTimer>

namespace {
// Index into the picture list of the view that moved last. It starts at -1 so that the first
// forward step lands on picture 0.
int g_position = -1;

const char* const kFrame = "<html><body style=\"background-color: rgb(249, 249, 249); font-size:12px; color "
                           ":rgb(137,137,137);\">%1</body></html>";
} // namespace

ReviewDetailUI::ReviewDetailUI(QString title, QWidget* parent) : TevkDialog(title, parent), ui(new Ui_ReviewDetailUI)
{
    ui->setupUi(contentWidget());
    initWidget();
    initConn();
}

ReviewDetailUI::~ReviewDetailUI()
{
    // Pairs with the registration in initWidget, and comes first so that no result is delivered to
    // a dialog being taken apart.
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
    // Nobody is left to show them: the downloads stop, and each reply goes as it ends.
    for (const QPointer<QNetworkReply>& reply : qAsConst(m_pictureReplies)) {
        if (reply) {
            // abort emits finished at once. Without the disconnect the handler in addSmallImg
            // would remove entries from the list this loop is walking. The reply's own deleteLater
            // connection has the reply as receiver, so it stays and still frees it.
            reply->disconnect(this);
            reply->abort();
        }
    }
    // The labels and lines go while their layouts still exist; a deleted widget leaves its parent,
    // so it is not deleted a second time with the dialog.
    cleanImg();
    cleanOpinions();
    delete ui;
}

int ReviewDetailUI::carouselPosition()
{
    return g_position;
}

void ReviewDetailUI::setCarouselPosition(int position)
{
    g_position = position;
}

void ReviewDetailUI::initWidget()
{
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
    for (QPushButton* b : {ui->pushButton_icon1, ui->pushButton_icon2, ui->pushButton_icon3, ui->pushButton_icon4,
                           ui->pushButton_icon5, ui->pushButton_icon6})
        b->hide();
    // Texts of the service are shown as they are, never as markup.
    for (QLabel* l :
         {ui->m_pLabelModelName, ui->m_pLabelUploadDate, ui->m_pLabelResinTypeValue, ui->m_pLabelPrinterTypeValue})
        l->setTextFormat(Qt::PlainText);
}

void ReviewDetailUI::initConn()
{
    connect(ui->m_pBtnLastPixmap, &QPushButton::clicked, this, &ReviewDetailUI::on_m_pBtnLastPixmap_clicked);
    connect(ui->m_pBtnNextPixmap, &QPushButton::clicked, this, &ReviewDetailUI::on_m_pBtnNextPixmap_clicked);
}

void ReviewDetailUI::init(TevkStore::UploadModel* model)
{
    // With null, showEvent requests nothing and httpRequireResult ignores what comes in.
    m_pModel = model ? model->clone() : nullptr;
}

QList<QLabel*> ReviewDetailUI::thumbnails() const
{
    QList<QLabel*> out;
    for (const auto& p : m_pictures)
        out << p.first;
    return out;
}

void ReviewDetailUI::showEvent(QShowEvent* event)
{
    // The logo stands in until the carousel or a click on a thumbnail replaces it.
    ui->m_pLabelBigPixmap->setPixmap(QPixmap(QStringLiteral(":/img/image/logo_old.png")));
    if (m_pModel)
        TevkStore::HttpOper::getInstance()->requireUploadModelDetail(m_pModel->id());
    // One timer serves every showing; start on a running timer begins its three seconds again.
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, [this] { onChangeImg(); });
    }
    m_pTimer->start(3000);
    TevkDialog::showEvent(event);
}

void ReviewDetailUI::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& body)
{
    // Results of other requests may arrive here too, so the type is checked before the body is
    // parsed.
    if (type != TevkStore::HttpOper::UploadModelDetail || !m_pModel)
        return;
    // Parsing writes into the clone itself; when it fails the dialog keeps showing what it had.
    if (!TevkStore::JsonParse::getInstance()->parseUploadModelDetail(body, m_pModel.get()))
        return;
    displayModel(m_pModel.get());
    // Runs after the texts are set; each call adds its thumbnail at once and returns without
    // waiting for the download.
    for (const QString& address : m_pModel->imglist())
        addSmallImg(address);
    for (TevkStore::UploadModel::Suggestion* s : m_pModel->suggestions()) {
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("m_pLabelResinConsumption"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setText(s->getContent());
        auto* line = new QFrame;
        line->setObjectName(QStringLiteral("m_pLine2ModelDetailWidget"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        ui->m_pScrollAreaWidgetReview->layout()->addWidget(label);
        ui->m_pScrollAreaWidgetReview->layout()->addWidget(line);
        // Adding them to the layout gave both widgets a parent; the pair is kept so that
        // cleanOpinions can remove a comment with its line.
        m_comments.append({label, line});
    }
}

QString ReviewDetailUI::resinText(const QString& millilitres)
{
    // Text that is not a number converts to 0 and shows as 0.00mL; "12.5" shows as 12.50mL.
    return tr("%1mL").arg(QString::number(millilitres.toDouble(), 'f', 2));
}

QString ReviewDetailUI::priceText(float price)
{
    return tr("$%1").arg(QString::number(double(price), 'f', 2));
}

QString ReviewDetailUI::printTimeText(const QString& seconds)
{
    // Negative values and text that is not a whole number count as 0. For example, 90061 seconds
    // give 25 hours, 1501 % 60 = 1 minute and 1 second, shown as 25:01:01.
    const qint64 total = qMax<qint64>(0, seconds.toLongLong());
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

void ReviewDetailUI::displayModel(TevkStore::UploadModel* model)
{
    ui->m_pLabelModelName->setText(model->modelName());
    ui->m_pLabelUploadDate->setText(model->createTime());
    ui->m_pLabelModelPrice->setText(priceText(model->modelPrice()));
    ui->m_pplainTextEditSummaryContent->appendPlainText(model->modelDesc());
    ui->m_pLabelResinTypeValue->setText(model->resinType());
    ui->m_pLabelPrinterTypeValue->setText(model->printerType());
    ui->m_pLabelResinConsumptionValue->setText(resinText(model->resionConsumption()));
    const TevkStore::ModelSize size = model->modelSize();
    ui->m_pLabelDimensionValue->setText(
        tr("%1*%2*%3mm").arg(size.getWidth()).arg(size.getLength()).arg(size.getHeight()));
    ui->m_pLabelPrinterTimeValue->setText(printTimeText(model->printerTime()));
    displayLicenseInfo(model);
}

void ReviewDetailUI::displayLicenseInfo(TevkStore::UploadModel* model)
{
    // Licence icons are numbered from 1, the array from 0, so icon 1 is icons[0]. The numbers must
    // stay within 1 to 6, as the index is not checked.
    QPushButton* icons[] = {ui->pushButton_icon1, ui->pushButton_icon2, ui->pushButton_icon3,
                            ui->pushButton_icon4, ui->pushButton_icon5, ui->pushButton_icon6};
    // Hidden first, since an earlier call may have shown icons that this licence does not have.
    for (QPushButton* b : icons)
        b->hide();
    const int number = model->getLicenseContents();
    ui->textBrowser_License->clear();
    if (number == TevkStoreLicense::kUnknown) {
        ui->textBrowser_License->setHtml(QString::fromLatin1(kFrame).arg(tr("Unknown")));
        return;
    }
    for (int icon : TevkStoreLicense::icons(number))
        icons[icon - 1]->show();
    // The title is looked up in the LicenseShowUI context, so its translations have to be kept
    // under that name and not under this class.
    const QString title = TevkStoreLicense::isListed(number)
                              ? QCoreApplication::translate("LicenseShowUI", TevkStoreLicense::sourceName(number))
                              : QString();
    // Both values go into markup, so quotes and angle brackets in them are escaped to keep the tag
    // whole.
    const QString link = QStringLiteral("<a href= \"%1\">%2</a>")
                             .arg(TevkStoreLicense::deedUrl(number).toHtmlEscaped(), title.toHtmlEscaped());
    const QString sentence = tr("This production is licensed under the ") + link + QLatin1Char(' ') + tr("license");
    ui->textBrowser_License->setHtml(QString::fromLatin1(kFrame).arg(sentence));
}

void ReviewDetailUI::addSmallImg(const QString& url)
{
    // The thumbnail takes its place in the strip now, so the strip and the carousel keep the
    // list's order (the cover first) whatever order the downloads finish in.
    auto* label = new QLabel;
    label->setMaximumSize(70, 70);
    label->resize(70, 70);
    label->installEventFilter(this);
    // Starts with a null pixmap, which marks a picture that has not arrived; onChangeImg passes
    // over such entries without touching the big picture.
    m_pictures.append({label, QPixmap()});
    ui->m_pscrollAreaWidgetContentsSmallPixmap->layout()->addWidget(label);

    QNetworkReply* reply = TevkStore::HttpOper::getInstance()->requireImageFromServer(url);
    TevkLibraryPicture::limit(reply);
    m_pictureReplies.append(reply);
    // The reply is deleted when it ends, whether or not the dialog is still there.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The dialog is the context object, so the handler is dropped with it. deleteLater was
    // connected first but acts only once control is back in the event loop, so the body can still
    // be read here.
    connect(reply, &QNetworkReply::finished, this, [this, reply, label] {
        m_pictureReplies.removeAll(reply);
        const QByteArray body = reply->readAll();
        // The label is looked up by address and used only after a match, because cleanImg may have
        // deleted it while the download ran.
        for (auto& p : m_pictures) {
            if (p.first != label)
                continue;
            // The full picture is kept for the big view and the thumbnail gets a scaled copy. Data
            // that does not decode leaves the pixmap null and the thumbnail blank.
            p.second = QPixmap::fromImage(TevkPictureLimits::decode(body));
            if (!p.second.isNull())
                label->setPixmap(p.second.scaled(QSize(70, 70), Qt::KeepAspectRatio, Qt::FastTransformation));
            return;
        }
    });
}

void ReviewDetailUI::cleanImg()
{
    for (auto& p : m_pictures)
        delete p.first;
    m_pictures.clear();
}

void ReviewDetailUI::cleanOpinions()
{
    for (auto& c : m_comments) {
        delete c.first;
        delete c.second;
    }
    m_comments.clear();
}

void ReviewDetailUI::showBig(const QPixmap& picture)
{
    // A null picture empties the big label, which is what a click on a thumbnail still loading
    // does.
    if (picture.isNull()) {
        ui->m_pLabelBigPixmap->setPixmap(QPixmap());
        return;
    }
    ui->m_pLabelBigPixmap->setPixmap(
        picture.scaled(ui->m_pLabelBigPixmap->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void ReviewDetailUI::onChangeImg(bool next)
{
    const int count = m_pictures.size();
    if (count == 0)
        return;
    // A position left by an earlier view with more pictures is past this list's end: from there,
    // forward starts over and back shows the last picture.
    if (g_position >= count)
        g_position = count;
    // With three pictures, forward from 2 wraps to 0 and back from 0 wraps to 2. A stored 7 is
    // first cut to 3, from where forward gives 0 and back gives 2. From the initial -1, back also
    // gives 2.
    if (next)
        g_position = g_position + 1 >= count ? 0 : g_position + 1;
    else
        g_position = g_position <= 0 ? count - 1 : g_position - 1;
    const QPixmap& picture = m_pictures.at(g_position).second;
    // The position has moved even when this picture is not there yet; the previous one stays
    // visible until a later step.
    if (!picture.isNull())
        showBig(picture);
}

bool ReviewDetailUI::eventFilter(QObject* watched, QEvent* event)
{
    for (const auto& p : qAsConst(m_pictures)) {
        if (p.first != watched)
            continue;
        // Entering draws a border and leaving takes it away; a press shows the full picture
        // without moving the carousel position.
        if (event->type() == QEvent::Enter)
            p.first->setStyleSheet(tr("border-width:2px;") + tr("border-style:solid;") + tr("border-radius:3px;") +
                                   tr("border-color:rgb(40,176,228);"));
        else if (event->type() == QEvent::Leave)
            p.first->setStyleSheet(tr("border-width:0px;") + tr("border-style:solid;") + tr("border-radius:0px;"));
        else if (event->type() == QEvent::MouseButtonPress)
            showBig(p.second);
        break;
    }
    // The event is passed on in each case, so the thumbnail still gets its normal handling.
    return TevkDialog::eventFilter(watched, event);
}
