/*
 * Shows one store model with its picture carousel, author, print data, licence and reviews, and
 * sends the wish list and cart requests for it. displayModel() is the entry point: it clears the
 * page, takes ownership of the model, asks for the first page of reviews and fills each block from
 * the model. Pictures arrive later through DownloadImg loaders, and m_loaders remembers which
 * loader currently speaks for which label, so a late picture of an earlier model is dropped.
 * Thumbnails and review rows are pooled: they are hidden and refilled, not destroyed, when the
 * content changes. Answers to wish list requests come in through httpRequireResult(), which
 * updates the heart and its counter.
 */
#include "ModelDetailWidget.h"

#include "CommentWidget.h"
#include "DownloadImg.h"
#include "PageWidget.h"
#include "TevkStoreBuyCar.h"
#include "TevkStoreComment.h"
#include "TevkStoreDetailModel.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreLicense.h"
#include "TevkStoreSignInPrompt.h"
#include "TevkStoreUser.h"
#include "TevkUtils.h"
#include "WaitWidget.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const kPlaceholder = ":/img/image/logo_old.png";
const char* const kHeartEmpty = ":/img/image/favorite.png";
const char* const kHeartFull = ":/img/image/favorite_hover.png";
const char* const kDefaultHead = ":/img/image/defaultHeadImg.png";
// Serves as the fixed size of the big label, the download bound for thumbnails and the bound in
// showLarge(). A thumbnail therefore already holds all the detail the big label can show, and
// changing the value changes all three together.
const QSize kBigPicture(300, 300);
const char* const kLicenseHtml = "<html><body style=\"background-color: rgb(255, 255, 255); font-size:12px; color "
                                 ":rgb(137,137,137);\">%1</body></html>";

// The object name is what an id selector in a style sheet matches, so renaming a label can
// silently drop its styling.
QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The name is converted to a QString of its own before the call returns, so callers may pass a
// temporary buffer, as the loops over stars and licence icons do.
QPushButton* flatButton(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setFlat(true);
    return b;
}

// A block of the print information: a 20 x 20 picture label beside its title.
QHBoxLayout* blockTitle(QWidget* parent, const char* pictureName, QLabel* title)
{
    // The row is made without a parent; it gets one when the caller adds it to another layout. The
    // trailing stretch keeps picture and title together on the left.
    auto* row = new QHBoxLayout;
    auto* picture = label(parent, pictureName);
    picture->setFixedSize(20, 20);
    row->addWidget(picture);
    row->addWidget(title);
    row->addStretch(1);
    return row;
}
} // namespace

ModelDetailWidget::ModelDetailWidget(QWidget* parent) : QWidget(parent)
{
    // Has no parent until initWidget() hands it to the review scroll area, which owns it from then
    // on.
    m_pScrollAreaWidgetComment = new QWidget;
    m_pScrollAreaWidgetComment->setObjectName(QStringLiteral("m_pScrollAreaWidgetComment"));
    setStyleSheet(TevkUtils::loadStyleSheet(QStringLiteral(":/qss/qss/store.qss")));
    // The order matters: initWidget() puts layouts and icons on widgets that buildForm() creates,
    // and initConn() connects the pager that initWidget() creates.
    buildForm();
    initWidget();
    initConn();
}

ModelDetailWidget::~ModelDetailWidget()
{
    // Pairs with the registration in initWidget(); without it an answer could be delivered to a
    // destroyed widget.
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
    // Pictures still coming for these labels have nowhere to go.
    for (auto it = m_loaders.begin(); it != m_loaders.end(); ++it)
        DownloadImg::dropQueued(it.value());
    delete m_model;
}

void ModelDetailWidget::buildForm()
{
    setObjectName(QStringLiteral("ModelDetailWidget"));
    resize(843, 607);
    setWindowTitle(QStringLiteral("Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pScrollAreaModelDetail = new QScrollArea(this);
    m_pScrollAreaModelDetail->setObjectName(QStringLiteral("m_pScrollAreaModelDetail"));
    m_pScrollAreaModelDetail->setFrameShape(QFrame::NoFrame);
    m_pScrollAreaModelDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollAreaModelDetail->setWidgetResizable(true);
    m_pScrollAreaModelDetail->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_pScrollAreaModelDetail);

    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("m_pWidgetModelDetailContents"));
    auto* centring = new QHBoxLayout(contents);
    // Equal stretches on both sides keep the column in the middle when the viewport is wider than
    // the content.
    centring->addStretch(1);
    auto* column = new QVBoxLayout;
    centring->addLayout(column);
    centring->addStretch(1);
    centring->setSizeConstraint(QLayout::SetMinimumSize);

    // At the top, the carousel and the model's information side by side.
    auto* top = new QHBoxLayout;
    top->setSpacing(75);
    auto* showImg = new QWidget(contents);
    showImg->setObjectName(QStringLiteral("m_pWidgetShowImg"));
    showImg->setMaximumWidth(450);
    auto* showColumn = new QVBoxLayout(showImg);
    auto* big = new QWidget(showImg);
    big->setObjectName(QStringLiteral("m_pWidgetBigPixmap"));
    auto* bigRow = new QHBoxLayout(big);
    m_pBtnLastPixmap = flatButton(big, "m_pBtnLastPixmap", QStringLiteral("<"));
    m_pBtnLastPixmap->setFixedWidth(40);
    m_pLabelBigPixmap = label(big, "m_pLabelBigPixmap");
    m_pLabelBigPixmap->setFixedSize(kBigPicture);
    m_pLabelBigPixmap->setAlignment(Qt::AlignCenter);
    m_pBtnNextPixmap = flatButton(big, "m_pBtnNextPixmap", QStringLiteral(">"));
    m_pBtnNextPixmap->setFixedWidth(40);
    bigRow->addWidget(m_pBtnLastPixmap);
    bigRow->addWidget(m_pLabelBigPixmap);
    bigRow->addWidget(m_pBtnNextPixmap);
    showColumn->addWidget(big);
    auto* small = new QWidget(showImg);
    small->setObjectName(QStringLiteral("m_pWidgetSmallPixmap"));
    small->setFixedHeight(80);
    auto* smallRow = new QHBoxLayout(small);
    smallRow->setContentsMargins(0, 0, 0, 0);
    m_pScrollAreaSmallPixmap = new QScrollArea(small);
    m_pScrollAreaSmallPixmap->setObjectName(QStringLiteral("m_pScrollAreaSmallPixmap"));
    m_pScrollAreaSmallPixmap->setFrameShape(QFrame::NoFrame);
    m_pScrollAreaSmallPixmap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScrollAreaSmallPixmap->setAlignment(Qt::AlignCenter);
    m_pScrollAreaSmallPixmap->setWidgetResizable(true);
    m_pSmallPixmapContents = new QWidget;
    m_pScrollAreaSmallPixmap->setWidget(m_pSmallPixmapContents);
    smallRow->addWidget(m_pScrollAreaSmallPixmap);
    showColumn->addWidget(small);
    top->addWidget(showImg);

    auto* info = new QWidget(contents);
    info->setObjectName(QStringLiteral("m_pWidgetPrinterInformation"));
    info->setMaximumWidth(450);
    auto* infoColumn = new QVBoxLayout(info);
    auto* author = new QWidget(info);
    author->setObjectName(QStringLiteral("m_pWidgetAuthorAndScore"));
    auto* authorGrid = new QGridLayout(author);
    m_pLabelAuthorImg = label(author, "m_pLabelAuthorImg");
    m_pLabelAuthorImg->setFixedSize(50, 50);
    // The pixmap is larger than the label on purpose: roundPixmap() gets the height 50 as radius
    // and makes a picture of up to 100 x 100, which the label scales down to 50 x 50 when
    // painting.
    m_pLabelAuthorImg->setScaledContents(true);
    authorGrid->addWidget(m_pLabelAuthorImg, 0, 0, 3, 1);
    m_pLabelAuthorName = label(author, "m_pLabelAuthorName");
    m_pLabelAuthorName->setWordWrap(true);
    // Texts that come with the model are shown as plain text here and in the labels below. With
    // the default format a QLabel would interpret markup found in such a text.
    m_pLabelAuthorName->setTextFormat(Qt::PlainText);
    m_pLabelUploadDate = label(author, "m_pLabelUploadDate");
    m_pLabelUploadDate->setTextFormat(Qt::PlainText);
    authorGrid->addWidget(m_pLabelAuthorName, 0, 1);
    authorGrid->addWidget(m_pLabelUploadDate, 1, 1);
    auto* starRow = new QHBoxLayout;
    for (int i = 1; i <= 5; ++i) {
        // The temporary behind qPrintable() lives until the end of this statement, which is long
        // enough because flatButton() copies the name.
        auto* star = flatButton(author, qPrintable(QStringLiteral("m_pBtnStar%1").arg(i)));
        star->setMaximumSize(16, 16);
        star->setCheckable(true);
        starRow->addWidget(star);
        // Appended from left to right, so index 0 is the first star; displayModelScore() relies on
        // this order.
        m_stars << star;
    }
    m_pLabelDownloadNum = label(author, "m_pLabelDownloadNum");
    starRow->addWidget(m_pLabelDownloadNum);
    authorGrid->addLayout(starRow, 2, 1);
    authorGrid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    m_pLabelModelPrice = label(author, "m_pLabelModelPrice", tr("Price"));
    m_pLabelModelPrice->setFixedSize(50, 25);
    m_pLabelModelPrice->setAlignment(Qt::AlignCenter);
    authorGrid->addWidget(m_pLabelModelPrice, 0, 3);
    infoColumn->addWidget(author);
    auto* line = new QFrame(info);
    line->setObjectName(QStringLiteral("m_pLine2ModelDetailWidget"));
    line->setFrameShape(QFrame::HLine);
    infoColumn->addWidget(line);

    auto* printer = new QWidget(info);
    printer->setObjectName(QStringLiteral("m_pWidgetPrinterInfor"));
    auto* printerColumn = new QVBoxLayout(printer);
    printerColumn->setSpacing(15);
    printerColumn->addLayout(
        blockTitle(printer, "m_pLabelSummaryTitleImg", label(printer, "m_pLabelSummaryTitle", tr("Summary"))));
    m_pLabelSummaryContent = label(printer, "m_pLabelSummaryContent");
    m_pLabelSummaryContent->setWordWrap(true);
    m_pLabelSummaryContent->setTextFormat(Qt::PlainText);
    printerColumn->addWidget(m_pLabelSummaryContent);
    printerColumn->addLayout(blockTitle(printer, "m_pLabelPrinterInfoTitleImg",
                                        label(printer, "m_pLabelPrinterInfoTitle", tr("Print Information"))));
    auto* pairs = new QGridLayout;
    // Each row holds the address of a member pointer, so the loop can create the value label and
    // store it in its member in one go. QT_TR_NOOP only marks the caption for translation; tr() in
    // the loop does the lookup. The value labels hold dummy text until displayPrinterInfo() fills
    // them.
    const struct
    {
        const char* text;
        const char* name;
        QLabel** value;
    } rows[] = {{QT_TR_NOOP("Printer Type:"), "m_pLabelPrinterTypeValue", &m_pLabelPrinterTypeValue},
                {QT_TR_NOOP("Resin Type:"), "m_pLabelResinTypeValue", &m_pLabelResinTypeValue},
                {QT_TR_NOOP("Resin Consumption:"), "m_pLabelResinConsumptionValue", &m_pLabelResinConsumptionValue},
                {QT_TR_NOOP("Dimension(W*D*H):"), "m_pLabelDimensionValue", &m_pLabelDimensionValue},
                {QT_TR_NOOP("Print Time:"), "m_pLabelPrinterTimeValue", &m_pLabelPrinterTimeValue}};
    int r = 0;
    for (const auto& row : rows) {
        pairs->addWidget(new QLabel(tr(row.text), printer), r, 0);
        *row.value = label(printer, row.name, QStringLiteral("TextLabel"));
        (*row.value)->setTextFormat(Qt::PlainText);
        pairs->addWidget(*row.value, r, 1);
        ++r;
    }
    printerColumn->addLayout(pairs);
    printerColumn->addLayout(
        blockTitle(printer, "m_pLabelModelLicenseImg", label(printer, "m_pLabelModelLicense", tr("License"))));
    auto* iconRow = new QHBoxLayout;
    // Icon numbers start at 1 while the list starts at 0, so icon n is found at m_licenseIcons[n -
    // 1]. displayLicenseInfo() depends on one button per number, in this order.
    for (int i = 1; i <= TevkStoreLicense::kIconCount; ++i) {
        auto* icon = flatButton(printer, qPrintable(QStringLiteral("pushButton_icon%1").arg(i)));
        icon->setFixedSize(30, 30);
        icon->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(TevkStoreLicense::iconPath(i)));
        iconRow->addWidget(icon);
        m_licenseIcons << icon;
    }
    iconRow->addStretch(1);
    printerColumn->addLayout(iconRow);
    m_pTextBrowserLicense = new QTextBrowser(printer);
    m_pTextBrowserLicense->setObjectName(QStringLiteral("textBrowser_License"));
    m_pTextBrowserLicense->setFrameShape(QFrame::NoFrame);
    m_pTextBrowserLicense->setMaximumHeight(90);
    // A click on the licence link opens the system's browser; otherwise the text browser would try
    // to load the address into itself.
    m_pTextBrowserLicense->setOpenExternalLinks(true);
    printerColumn->addWidget(m_pTextBrowserLicense);
    infoColumn->addWidget(printer);
    auto* buttons = new QHBoxLayout;
    m_pBtnAddFavorite = flatButton(info, "m_pBtnAddFavorite");
    m_pBtnAddFavorite->setFixedSize(120, 28);
    m_pBtnAddModelToShopCar = flatButton(info, "m_pBtnAddModelToShopCar", tr("Add"));
    m_pBtnAddModelToShopCar->setFixedSize(120, 28);
    buttons->addWidget(m_pBtnAddFavorite);
    buttons->addWidget(m_pBtnAddModelToShopCar);
    buttons->addStretch(1);
    infoColumn->addLayout(buttons);
    top->addWidget(info);
    column->addLayout(top);

    // Below them, the reviews.
    auto* commentTitleRow = new QHBoxLayout;
    auto* commentPicture = label(contents, "m_pLabelCommentTitleImg");
    commentPicture->setFixedSize(20, 20);
    m_pLabelCommentTitle = label(contents, "m_pLabelCommentTitle", tr("No Comments"));
    commentTitleRow->addWidget(commentPicture);
    commentTitleRow->addWidget(m_pLabelCommentTitle);
    commentTitleRow->addStretch(1);
    column->addLayout(commentTitleRow);
    m_pScrollAreaComment = new QScrollArea(contents);
    m_pScrollAreaComment->setObjectName(QStringLiteral("m_pScrollAreaComment"));
    m_pScrollAreaComment->setFrameShape(QFrame::NoFrame);
    m_pScrollAreaComment->setWidgetResizable(true);
    column->addWidget(m_pScrollAreaComment);

    // Last, the place of the pager.
    m_pWidgetPage = new QWidget(contents);
    m_pWidgetPage->setObjectName(QStringLiteral("m_pWidgetPage"));
    m_pWidgetPage->setMinimumSize(13, 13);
    column->addWidget(m_pWidgetPage);

    m_pScrollAreaModelDetail->setWidget(contents);
    // The buttons follow the names the slots carry.
    connect(m_pBtnNextPixmap, &QPushButton::clicked, this, &ModelDetailWidget::on_m_pBtnNextPixmap_clicked);
    connect(m_pBtnLastPixmap, &QPushButton::clicked, this, &ModelDetailWidget::on_m_pBtnLastPixmap_clicked);
    connect(m_pBtnAddFavorite, &QPushButton::clicked, this, &ModelDetailWidget::on_m_pBtnAddFavorite_clicked);
    connect(m_pBtnAddModelToShopCar, &QPushButton::clicked, this,
            &ModelDetailWidget::on_m_pBtnAddModelToShopCar_clicked);
}

void ModelDetailWidget::initWidget()
{
    // From here on httpRequireResult() can be called, also before a model is set, which is why it
    // checks m_model first.
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
    for (QPushButton* star : qAsConst(m_stars))
        star->setEnabled(false); // they only show the score
    m_pPager = new PageWidget;
    auto* pagerRow = new QHBoxLayout(m_pWidgetPage);
    pagerRow->setContentsMargins(0, 0, 0, 0);
    pagerRow->addWidget(m_pPager);
    auto* thumbnails = new QHBoxLayout(m_pSmallPixmapContents);
    thumbnails->setContentsMargins(0, 0, 0, 0);
    auto* comments = new QVBoxLayout(m_pScrollAreaWidgetComment);
    comments->setSpacing(2);
    // This expanding spacer must stay the last item of the layout: it pushes the rows to the top,
    // and displayComment() takes the last item off and puts it back on the assumption that it is
    // the spacer.
    comments->addItem(new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_pScrollAreaWidgetComment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pScrollAreaComment->setWidget(m_pScrollAreaWidgetComment);
    // The pager stays hidden until displayComment() receives at least one review.
    m_pWidgetPage->hide();
    roundPixmap(m_pLabelAuthorImg, QPixmap(kDefaultHead), m_pLabelAuthorImg->height());
    m_pBtnAddModelToShopCar->setIcon(QIcon(QStringLiteral(":/img/image/whiteshopcar.png")));
    m_pBtnAddFavorite->setIcon(QIcon(kHeartEmpty));
    for (QPushButton* icon : qAsConst(m_licenseIcons))
        icon->hide();
}

void ModelDetailWidget::initConn()
{
    connect(m_pPager, &PageWidget::sig_last, this, &ModelDetailWidget::onLastComment);
    connect(m_pPager, &PageWidget::sig_next, this, &ModelDetailWidget::onNextComment);
    connect(m_pPager, &PageWidget::sig_jumpPage, this, &ModelDetailWidget::onJumpPage);
}

// ---- texts

QString ModelDetailWidget::priceText(float price)
{
    // Anything up to a millionth counts as free, which absorbs float rounding around zero and also
    // covers negative prices.
    if (price <= 0.000001f)
        return tr("FREE");
    // Six significant digits hide the float's rounding error: 9.99f is about 9.98999977 as a
    // double and still prints as $9.99. Trailing zeros are dropped, so 12.5 gives $12.5, and from
    // a million upwards the 'g' format switches to an exponent.
    return QStringLiteral("$%1").arg(QString::number(double(price), 'g', 6));
}

QString ModelDetailWidget::printTimeText(const QString& seconds)
{
    bool ok = false;
    // Only a whole number is accepted. Empty text, "12.5" or a negative value end up as 00:00:00.
    qlonglong total = seconds.trimmed().toLongLong(&ok);
    if (!ok || total < 0)
        total = 0;
    // 3725 seconds give 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, so 01:02:05. Two
    // digits are a minimum width, not a limit: 360000 seconds show as 100:00:00.
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, QLatin1Char('0'))
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

QString ModelDetailWidget::resinText(const QString& millilitres)
{
    bool ok = false;
    double value = millilitres.trimmed().toDouble(&ok);
    // The conversion also accepts words such as "nan" and "inf" as valid numbers, so the finite
    // check is needed besides ok. Unusable text shows as 0.00mL and "7.5" as 7.50mL.
    if (!ok || !qIsFinite(value))
        value = 0.0;
    return QStringLiteral("%1mL").arg(value, 0, 'f', 2);
}

int ModelDetailWidget::reviewPages(int total)
{
    if (total <= 0)
        return 0;
    // Rounds up, so a partly filled last page counts. With ten reviews per page, 20 reviews give 2
    // pages and 21 give 3. Adding the remainder separately avoids the overflow that total + size -
    // 1 could cause near the largest int.
    return total / reviewsPerPage() + (total % reviewsPerPage() ? 1 : 0);
}

int ModelDetailWidget::reviewStart(int page)
{
    // Positions count from 1, not 0: with ten reviews per page, page 1 starts at 1 and page 3 at
    // 21. A page below 1 is treated as page 1.
    return reviewsPerPage() * (qMax(1, page) - 1) + 1;
}

// ---- the model

void ModelDetailWidget::displayModel(TevkStore::DetailModel* model, bool isFavorite)
{
    // All traces of the former model are removed before the null check below, so passing null
    // leaves a page without pictures, reviews or pager.
    m_pLabelCommentTitle->setText(tr("No Comments"));
    m_pWidgetPage->hide();
    cleanCommentWidget();
    for (QLabel* thumbnail : qAsConst(m_thumbnailPool))
        thumbnail->hide();
    // Empties only the list of shown thumbnails; the labels stay in m_thumbnailPool for
    // displayImg() to reuse. The index goes back to 0 with it, because it points into this list.
    m_shownThumbnails.clear();
    m_pictureIndex = 0;
    m_pLabelBigPixmap->clear();
    // The widget owns the model it is given and frees it when another one, or null, replaces it.
    // The comparison lets the same model be displayed again without deleting it first.
    if (model != m_model)
        delete m_model;
    m_model = model;
    if (!m_model)
        return;
    // Set before the request because setCommitTotal() moves the pager to m_reviewPage, which would
    // otherwise still be the page last read for the former model.
    m_reviewPage = 1;
    requestComments(1);
    displayAuthorInfo();
    displayPrinterInfo(isFavorite);
    displayImg();
    displayLicenseInfo();
    if (parentWidget())
        resize(parentWidget()->size());
}

void ModelDetailWidget::displayAuthorInfo()
{
    const TevkStore::ModelSummary summary = m_model->getSummary();
    m_pLabelAuthorName->setText(summary.user_information());
    m_pLabelUploadDate->setText(summary.publish_time());
    m_pLabelDownloadNum->setText(QStringLiteral("(%1)").arg(m_model->getDownloadNum()));
    displayModelScore(m_model->getScore());
    m_pLabelModelPrice->setText(priceText(m_model->price()));
    // Drawn before the download starts, so the former author's picture disappears at once and the
    // default head remains if the loader delivers nothing.
    roundPixmap(m_pLabelAuthorImg, QPixmap(kDefaultHead), m_pLabelAuthorImg->height());
    startLoader(m_pLabelAuthorImg, m_model->getAuthorImg());
}

void ModelDetailWidget::displayPrinterInfo(bool isFavorite)
{
    const TevkStore::ModelSummary summary = m_model->getSummary();
    m_pLabelSummaryContent->clear();
    m_pLabelSummaryContent->setText(m_model->description());
    m_pLabelPrinterTypeValue->setText(summary.printer_type());
    m_pLabelResinTypeValue->setText(summary.glue_information());
    m_pLabelResinConsumptionValue->setText(resinText(summary.glue_quantity()));
    const TevkStore::ModelSize size = summary.model_size();
    // The order width, length, height matches the caption W*D*H, with the length as its D.
    m_pLabelDimensionValue->setText(
        QStringLiteral("%1*%2*%3mm").arg(size.getWidth()).arg(size.getLength()).arg(size.getHeight()));
    m_pLabelPrinterTimeValue->setText(printTimeText(summary.model_print_time()));
    setHeart(isFavorite);
    // The button's text is the only place where this widget keeps the count; heartCount() reads it
    // back when a favourite is added or removed. Any other text in it would make the count 0.
    m_pBtnAddFavorite->setText(QStringLiteral("%1").arg(m_model->getWishNum()));
}

void ModelDetailWidget::displayModelScore(int score)
{
    // A score of 3 checks the stars at index 0, 1 and 2 and unchecks the rest. A score outside 1
    // to 5 leaves all of them unchecked instead of being clamped.
    for (int i = 0; i < m_stars.size(); ++i)
        m_stars[i]->setChecked(score >= 1 && score <= 5 && i < score);
}

void ModelDetailWidget::setHeart(bool favorite)
{
    // The flag does more than pick the icon: on the next click it decides whether the model is
    // added to the wish list or removed from it.
    m_favorite = favorite;
    m_pBtnAddFavorite->setIcon(QIcon(favorite ? kHeartFull : kHeartEmpty));
}

int ModelDetailWidget::heartCount() const
{
    return m_pBtnAddFavorite->text().toInt();
}

void ModelDetailWidget::displayImg()
{
    const QStringList addresses = m_model->imgList();
    for (int i = 0; i < addresses.size(); ++i) {
        QLabel* thumbnail = nullptr;
        // The pool only grows. With three pooled labels and five addresses, the first three labels
        // are reused and two are created; with two addresses, the third label stays hidden as
        // displayModel() left it.
        if (i < m_thumbnailPool.size()) {
            thumbnail = m_thumbnailPool[i];
        } else {
            thumbnail = new QLabel;
            thumbnail->setMaximumSize(70, 70);
            // The size hint of a label follows its pixmap, which can be 300 pixels wide. Ignoring
            // the hint lets the thumbnails share the strip's width, each up to 70 pixels.
            thumbnail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            thumbnail->setScaledContents(true);
            // Needed once per label, since pooled labels keep the filter; eventFilter() itself
            // skips those not shown at present.
            thumbnail->installEventFilter(this);
            m_thumbnailPool.append(thumbnail);
            m_pSmallPixmapContents->layout()->addWidget(thumbnail);
        }
        // Comes after the label has been put in the layout and so has a parent; a label without
        // one would open as a window of its own.
        thumbnail->setVisible(true);
        m_shownThumbnails.append(thumbnail);
        // Replaces what a reused label still holds from the former model, and remains if the
        // download yields no picture.
        thumbnail->setPixmap(QPixmap(kPlaceholder));
        startLoader(thumbnail, addresses[i]);
    }
}

void ModelDetailWidget::displayLicenseInfo()
{
    for (QPushButton* icon : qAsConst(m_licenseIcons))
        icon->hide();
    const int number = m_model->getLicenseContents();
    m_pTextBrowserLicense->clear();
    if (number == TevkStoreLicense::kUnknown) {
        m_pTextBrowserLicense->setHtml(QString::fromLatin1(kLicenseHtml).arg(tr("Unknown")));
        return;
    }
    for (int icon : TevkStoreLicense::icons(number))
        m_licenseIcons[icon - 1]->show();
    // The name is looked up in this class's translation context, so each licence name needs a
    // translation entry under ModelDetailWidget.
    const QString name = QCoreApplication::translate("ModelDetailWidget", TevkStoreLicense::sourceName(number));
    // Both values go in with a single arg() call. With two chained calls, a percent sign followed
    // by a digit in the address could be taken for a place marker by the second call.
    const QString link = QStringLiteral("<a href= \"%1\">%2</a>").arg(TevkStoreLicense::deedUrl(number), name);
    const QString sentence = tr("This production is licensed under the ") + link + QLatin1Char(' ') + tr("license");
    m_pTextBrowserLicense->setHtml(QString::fromLatin1(kLicenseHtml).arg(sentence));
}

// ---- pictures

void ModelDetailWidget::startLoader(QLabel* target, const QString& url)
{
    // An older fetch for this label that has not started yet is of a model no longer shown.
    DownloadImg::dropQueued(m_loaders.value(target));
    // Thumbnails are shown large at most at the big picture's size; the author as a circle of
    // twice the label's height.
    const QSize fit = target == m_pLabelAuthorImg ? QSize(2 * target->height(), 2 * target->height()) : kBigPicture;
    auto* loader = new DownloadImg(target, url, fit);
    // Replaces the entry of an older loader for this label. If that one is already running it is
    // left to finish, but its picture then fails the comparison in the lambda below. The entry
    // must be in place before the start, or the new loader would fail the same test.
    m_loaders.insert(target, loader);
    // Having this widget as context makes the lambda run on the widget's thread, where a QPixmap
    // may be made, and ends the connection when the widget is destroyed, so a loader still running
    // then calls nothing here.
    connect(loader, &DownloadImg::sig_downloadedImage, this, [this, loader](QLabel* label, QImage image) {
        // A later model has taken the label over.
        if (m_loaders.value(label) != loader)
            return;
        onSetLabelImg(label, QPixmap::fromImage(image));
    });
    loader->startLimited();
}

void ModelDetailWidget::onSetLabelImg(QLabel* target, QPixmap pixmap)
{
    if (!target)
        return;
    // Only the author label and pooled thumbnails take downloaded pictures. The big label gets its
    // picture from a thumbnail through showLarge().
    if (target == m_pLabelAuthorImg)
        roundPixmap(target, pixmap, target->height());
    else if (m_thumbnailPool.contains(target))
        target->setPixmap(pixmap);
    else
        return;
    emit pictureShown(target);
}

void ModelDetailWidget::roundPixmap(QLabel* target, QPixmap pixmap, int radius)
{
    if (!target || pixmap.isNull() || radius <= 0)
        return;
    // The radius is that of the resulting circle, so the picture may be up to twice as wide as the
    // value passed.
    const int d = 2 * radius;
    QBitmap mask(d, d);
    QPainter painter(&mask);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // In a mask white means transparent and black means opaque: the white fill hides everything,
    // and the black shape drawn next uncovers the circle.
    painter.fillRect(0, 0, d, d, Qt::white);
    painter.setBrush(QColor(0, 0, 0));
    // A corner radius is capped at half the side. For d = 100 the 99 becomes 50, which gives a
    // full circle; this holds up to d = 198, above which the result is a square with rounded
    // corners.
    painter.drawRoundedRect(0, 0, d, d, 99, 99);
    // The painter must be finished before the mask is copied below.
    painter.end();
    // For d = 100 a 200 x 100 picture becomes 100 x 50. A mask must have the size of its pixmap,
    // hence the crop below, which in this case keeps the upper half of the circle.
    QPixmap scaled = pixmap.scaled(d, d, Qt::KeepAspectRatio, Qt::FastTransformation);
    // A picture that is not square keeps its aspect; the mask covers what it covers.
    scaled.setMask(mask.copy(0, 0, scaled.width(), scaled.height()));
    target->setPixmap(scaled);
}

void ModelDetailWidget::showLarge(QLabel* thumbnail)
{
    // Returns the pixmap as stored, not as painted at thumbnail size, so the enlarged picture
    // keeps the downloaded resolution.
    const QPixmap picture = thumbnail->pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return;
    m_pLabelBigPixmap->setPixmap(picture.scaled(kBigPicture, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void ModelDetailWidget::onChangeImg()
{
    if (m_shownThumbnails.isEmpty())
        return;
    // Only a timer tick advances the index here. The button slots have moved it already before
    // calling this method, and a second step would skip a picture.
    if (sender() == m_pTimer)
        ++m_pictureIndex;
    // The two checks make the carousel wrap. With five pictures, stepping on from index 4 gives 5
    // and then 0, and stepping back from 0 gives -1 and then 4.
    if (m_pictureIndex >= m_shownThumbnails.size())
        m_pictureIndex = 0;
    if (m_pictureIndex < 0)
        m_pictureIndex = m_shownThumbnails.size() - 1;
    QLabel* thumbnail = m_shownThumbnails[m_pictureIndex];
    // The timer keeps running while the page is hidden; the index then moves on, but the big
    // picture is not redrawn.
    if (thumbnail->isVisible())
        showLarge(thumbnail);
}

void ModelDetailWidget::on_m_pBtnNextPixmap_clicked()
{
    if (m_shownThumbnails.isEmpty())
        return;
    // May run one past the end; onChangeImg() brings it back into range. The same goes for -1 in
    // the slot below.
    ++m_pictureIndex;
    onChangeImg();
}

void ModelDetailWidget::on_m_pBtnLastPixmap_clicked()
{
    if (m_shownThumbnails.isEmpty())
        return;
    --m_pictureIndex;
    onChangeImg();
}

bool ModelDetailWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* thumbnail = qobject_cast<QLabel*>(watched);
    // Pooled labels that the present model does not use are skipped, as are other watched objects.
    if (thumbnail && m_shownThumbnails.contains(thumbnail)) {
        switch (event->type()) {
        case QEvent::Enter:
            thumbnail->setStyleSheet(tr("border-width:2px;                                     "
                                        "border-style:solid;                                     "
                                        "border-radius:3px;                                     "
                                        "border-color:rgb(40,176,228);"));
            break;
        case QEvent::Leave:
            thumbnail->setStyleSheet(tr("border-width:0px;                                     "
                                        "border-style:solid;                                     "
                                        "border-radius:0px;"));
            break;
        case QEvent::MouseButtonPress:
            // Leaves m_pictureIndex alone, so the next tick continues from the carousel's own
            // position and not from the clicked picture.
            showLarge(thumbnail);
            break;
        default:
            break;
        }
    }
    // The events are only observed; the base class decides whether they go on to the thumbnail.
    return QWidget::eventFilter(watched, event);
}

// ---- reviews

void ModelDetailWidget::requestComments(int page)
{
    if (!m_model)
        return;
    TevkStore::HttpOper::getInstance()->requireCommentList(m_model->entity_id(), reviewStart(page), reviewsPerPage(),
                                                           m_model->sku());
}

void ModelDetailWidget::onLastComment(int current, int)
{
    // The pager reports the page it was on, so the step is taken here, not below page 1. The
    // target is stored before the request so that setCommitTotal() can show it in the pager; the
    // second argument is not used.
    m_reviewPage = qMax(1, current - 1);
    requestComments(m_reviewPage);
}

void ModelDetailWidget::onNextComment(int current, int)
{
    m_reviewPage = qMax(1, current + 1);
    requestComments(m_reviewPage);
}

void ModelDetailWidget::onJumpPage(int current, int)
{
    // Here the reported number is the target page itself, so no step is added.
    m_reviewPage = qMax(1, current);
    requestComments(m_reviewPage);
}

void ModelDetailWidget::setCommitTotal(int total)
{
    m_commitTotal = total;
    // If page 7 was asked for and the total now gives 5 pages, the pager shows 5. With no pages
    // its current page is left as it is.
    const int pages = reviewPages(total);
    m_pPager->setTotalPage(pages);
    // The pager shows the page of reviews that was asked for, not the first one.
    if (pages > 0)
        m_pPager->setCurrentPage(qMin(m_reviewPage, pages));
}

void ModelDetailWidget::cleanCommentWidget()
{
    for (CommentWidget* row : qAsConst(m_commentRows)) {
        // The rows stay in the list and in the layout, emptied, so displayComment() can refill
        // them.
        row->hide();
        row->cleanInfo();
    }
}

void ModelDetailWidget::displayComment(QList<TevkStore::Comment*> comments)
{
    cleanCommentWidget();
    m_pLabelCommentTitle->setText(comments.isEmpty() ? tr("No Comments") : tr("Comments"));
    m_pWidgetPage->setVisible(!comments.isEmpty());
    QLayout* layout = m_pScrollAreaWidgetComment->layout();
    // takeAt() hands the spacer over to this method, which must add it again after the rows;
    // otherwise it would leak and the rows would no longer be pushed to the top.
    QLayoutItem* stretch = layout->takeAt(layout->count() - 1);
    for (int i = 0; i < comments.size(); ++i) {
        CommentWidget* row = nullptr;
        if (i < m_commentRows.size()) {
            row = m_commentRows[i];
            // A reused row is taken out and appended again so that it has one place in the layout.
            // From A B C, two reviews lead to C A B: the hidden C comes first and the visible rows
            // keep the order of the reviews.
            layout->removeWidget(row);
        } else {
            row = new CommentWidget;
            m_commentRows.append(row);
        }
        layout->addWidget(row);
        // Shown only after the layout has given the row a parent, for the same reason as the
        // thumbnails.
        row->setVisible(true);
        const TevkStore::Comment* comment = comments[i];
        row->addAuthor(comment->nickname());
        row->addTime(comment->createdAt());
        row->addContents(comment->detail());
        row->addHeadImg(comment->userPicturePath());
        row->adjustSize();
    }
    if (stretch)
        layout->addItem(stretch);
    m_pScrollAreaWidgetComment->adjustSize();
}

void ModelDetailWidget::resizeEvent(QResizeEvent* event)
{
    // Hidden rows are included, as they may be reused later at the new width.
    for (CommentWidget* row : qAsConst(m_commentRows))
        row->adjustSize();
    m_pScrollAreaWidgetComment->adjustSize();
    QWidget::resizeEvent(event);
}

void ModelDetailWidget::showEvent(QShowEvent* event)
{
    // Stands in until the first tick of the timer, a click on an arrow or a press on a thumbnail
    // shows a picture.
    m_pLabelBigPixmap->setPixmap(QPixmap(kPlaceholder));
    // A fresh timer for each show event gives the first picture a full period. Deleting the old
    // one keeps a single timer running, the one onChangeImg() compares with sender().
    delete m_pTimer;
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &ModelDetailWidget::onChangeImg);
    m_pTimer->start(carouselPeriodMs());
    QWidget::showEvent(event);
}

// ---- wish list and cart

void ModelDetailWidget::on_m_pBtnAddFavorite_clicked()
{
    if (!m_model || !TevkStore::SignInPrompt::ensureSignedIn())
        return;
    WaitWidget::getInstance()->showbysize(parentWidget() ? parentWidget() : this, QString());
    const int customer = TevkStore::User::getInstance().customer_id();
    TevkStore::HttpOper* op = TevkStore::HttpOper::getInstance();
    // Only the request is sent here. The heart and the count change when the answer arrives, so a
    // failed request leaves them as they were.
    if (m_favorite)
        op->requireDeleFavoriteList(customer, m_model->entity_id());
    else
        op->requireAddFavoriteList(customer, m_model->entity_id(), m_model->sku());
}

void ModelDetailWidget::on_m_pBtnAddModelToShopCar_clicked()
{
    if (!m_model || !TevkStore::SignInPrompt::ensureSignedIn())
        return;
    const TevkStore::User& user = TevkStore::User::getInstance();
    // A user without a cart object is sent with quote number 0.
    const int quote = user.pUserCar() ? user.pUserCar()->quote_id() : 0;
    WaitWidget::getInstance()->showbysize(parentWidget() ? parentWidget() : this, QString());
    TevkStore::HttpOper::getInstance()->requireAddModelToShopCar(user.token(), QString::number(quote), m_model->sku(),
                                                                 1);
}

void ModelDetailWidget::addFavorite(bool isTrue)
{
    if (!isVisible() || !isTrue || !m_model)
        return;
    setHeart(true);
    // The count goes up here only; the AddFavoriteList branch of httpRequireResult() just fills
    // the heart. Raising it there as well would count one addition twice.
    m_pBtnAddFavorite->setText(QStringLiteral("%1").arg(heartCount() + 1));
    emit sig_addFavorite(m_model->entity_id());
}

void ModelDetailWidget::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data)
{
    if (!m_model)
        return;
    TevkStore::JsonParse* parse = TevkStore::JsonParse::getInstance();
    if (type == TevkStore::HttpOper::DeleFavoriteList) {
        // The answer is parsed even when the page is hidden, but it then changes nothing here and
        // no signal goes out. A refused removal keeps heart and count.
        if (!parse->parseDeleFavoriteList(data) || !isVisible())
            return;
        // Emitted before the heart and the count change, so a directly connected receiver still
        // finds the old state.
        emit sig_delFavorite(m_model->entity_id());
        setHeart(false);
        m_pBtnAddFavorite->setText(QStringLiteral("%1").arg(heartCount() - 1));
    } else if (type == TevkStore::HttpOper::AddFavoriteList) {
        // A refused addition leaves the heart empty: the model is not in the wish list.
        if (parse->parseAddFavoriteList(data))
            setHeart(true);
    }
}
