#pragma once

#include "TevkStoreHttpOper.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace TevkStore {
class DetailModel;
class Comment;
} // namespace TevkStore
class CommentWidget;
class DownloadImg;
class PageWidget;
class QLabel;
class QPushButton;
class QScrollArea;
class QTextBrowser;
class QTimer;

// The store's page of one model: a picture carousel with thumbnails, the author, score, price,
// summary and print data, the licence, the wish-list and cart buttons, and the reviews page by
// page. The reply dispatcher fills it and shows it in place of the grid. Thumbnails and review
// rows are pooled and reused from one model to the next. The operations the dispatcher calls are
// virtual so that a test can watch them.
class ModelDetailWidget : public QWidget, public TevkStore::HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    explicit ModelDetailWidget(QWidget* parent = nullptr);
    ~ModelDetailWidget() override;

    // Takes ownership of the record, destroying the previous one.
    virtual void displayModel(TevkStore::DetailModel* model, bool isFavorite);
    // The review count of the model; the pager gets one page per ten, the last one partial.
    virtual void setCommitTotal(int total);
    // One page of reviews; an empty list shows none.
    virtual void displayComment(QList<TevkStore::Comment*> comments);
    // Checks the first score stars; anything outside 1 to 5 checks none.
    void displayModelScore(int score);

    // Handles the wish-list replies (8 and 9) for the heart; every other type is left alone.
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;

    TevkStore::DetailModel* model() const { return m_model; }
    int commitTotal() const { return m_commitTotal; }
    bool isFavorite() const { return m_favorite; }
    int pictureIndex() const { return m_pictureIndex; }
    // The review page last asked for (1 for a new model).
    int reviewPage() const { return m_reviewPage; }
    QVector<QLabel*> shownThumbnails() const { return m_shownThumbnails; }
    QVector<CommentWidget*> commentRows() const { return m_commentRows; }
    PageWidget* pager() const { return m_pPager; }
    QTimer* carouselTimer() const { return m_pTimer; }

    // The texts the page writes, each from the service's value.
    static QString priceText(float price);
    // Whole seconds as hh:mm:ss; the hours do not wrap at a day. Text that is not a whole
    // number of seconds, or a negative one, counts as 0.
    static QString printTimeText(const QString& seconds);
    // Millilitres with two decimals; text that is not a number counts as 0.
    static QString resinText(const QString& millilitres);
    // The pager's page count for a review count.
    static int reviewPages(int total);
    // Reviews are asked for by the 1-based number of the first review of a page of ten.
    static int reviewStart(int page);
    static int reviewsPerPage() { return 10; }
    static int carouselPeriodMs() { return 3000; }

signals:
    void sig_addFavorite(int entityId);
    void sig_delFavorite(int entityId);
    // A fetched picture was put on a label (for tests and the benchmark).
    void pictureShown(QLabel* label);

public slots:
    void onChangeImg();
    void onLastComment(int current, int total);
    void onNextComment(int current, int total);
    void onJumpPage(int current, int total);
    void onSetLabelImg(QLabel* label, QPixmap pixmap);
    static void roundPixmap(QLabel* label, QPixmap pixmap, int radius);
    void addFavorite(bool isTrue);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_m_pBtnNextPixmap_clicked();
    void on_m_pBtnLastPixmap_clicked();
    void on_m_pBtnAddFavorite_clicked();
    void on_m_pBtnAddModelToShopCar_clicked();

private:
    void buildForm();
    void initWidget();
    void initConn();
    void cleanCommentWidget();
    void displayAuthorInfo();
    void displayPrinterInfo(bool isFavorite);
    void displayImg();
    void displayLicenseInfo();
    void requestComments(int page);
    void startLoader(QLabel* label, const QString& url);
    void showLarge(QLabel* thumbnail);
    void setHeart(bool favorite);
    int heartCount() const;

    QWidget* m_pScrollAreaWidgetComment = nullptr; // the reviews container
    TevkStore::DetailModel* m_model = nullptr;
    QVector<CommentWidget*> m_commentRows;
    bool m_favorite = false;
    QTimer* m_pTimer = nullptr;
    QVector<QLabel*> m_thumbnailPool;
    QVector<QLabel*> m_shownThumbnails;
    QMap<QLabel*, QPointer<DownloadImg>> m_loaders; // the newest loader of each label
    int m_pictureIndex = 0;
    int m_commitTotal = 0;
    int m_reviewPage = 1;
    PageWidget* m_pPager = nullptr;

    // The form.
    QScrollArea* m_pScrollAreaModelDetail = nullptr;
    QLabel* m_pLabelBigPixmap = nullptr;
    QPushButton* m_pBtnLastPixmap = nullptr;
    QPushButton* m_pBtnNextPixmap = nullptr;
    QScrollArea* m_pScrollAreaSmallPixmap = nullptr;
    QWidget* m_pSmallPixmapContents = nullptr;
    QLabel* m_pLabelAuthorImg = nullptr;
    QLabel* m_pLabelAuthorName = nullptr;
    QLabel* m_pLabelUploadDate = nullptr;
    QVector<QPushButton*> m_stars;
    QLabel* m_pLabelDownloadNum = nullptr;
    QLabel* m_pLabelModelPrice = nullptr;
    QLabel* m_pLabelSummaryContent = nullptr;
    QLabel* m_pLabelPrinterTypeValue = nullptr;
    QLabel* m_pLabelResinTypeValue = nullptr;
    QLabel* m_pLabelResinConsumptionValue = nullptr;
    QLabel* m_pLabelDimensionValue = nullptr;
    QLabel* m_pLabelPrinterTimeValue = nullptr;
    QVector<QPushButton*> m_licenseIcons;
    QTextBrowser* m_pTextBrowserLicense = nullptr;
    QPushButton* m_pBtnAddFavorite = nullptr;
    QPushButton* m_pBtnAddModelToShopCar = nullptr;
    QLabel* m_pLabelCommentTitle = nullptr;
    QScrollArea* m_pScrollAreaComment = nullptr;
    QWidget* m_pWidgetPage = nullptr;
};
