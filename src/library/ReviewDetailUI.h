#pragma once

#include "TevkDialog.h"
#include "TevkStoreHttpOper.h"

#include <QList>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QTimer;
class QNetworkReply;
class Ui_ReviewDetailUI;

namespace TevkStore {
class UploadModel;
}

// The modal details of a model the user uploaded: fetched afresh when shown, with a picture
// carousel over a thumbnail strip, the print information, the licence with its icons and deed,
// and the reviewers' comments. It only displays.
class ReviewDetailUI : public TevkDialog, public TevkStore::HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    ReviewDetailUI(QString title, QWidget* parent = nullptr);
    ~ReviewDetailUI() override;

    void init(TevkStore::UploadModel* model);
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& body) override;

    void displayModel(TevkStore::UploadModel* model);
    void displayLicenseInfo(TevkStore::UploadModel* model);
    void addSmallImg(const QString& url);
    void cleanImg();
    void cleanOpinions();

    // Print time as hours:minutes:seconds; hours go past 24 rather than wrap to a wrong time.
    static QString printTimeText(const QString& seconds);
    static QString resinText(const QString& millilitres);
    // Dollars and cents, as the store writes an amount it charges: a large price keeps its cents
    // and never turns into an exponent.
    static QString priceText(float price);
    // The carousel position, one for the process: every details view continues where the last
    // one stopped.
    static int carouselPosition();
    static void setCarouselPosition(int position);

    Ui_ReviewDetailUI* form() const { return ui; }
    QList<QLabel*> thumbnails() const;
    QTimer* carouselTimer() const { return m_pTimer; }

public slots:
    void onChangeImg(bool next);
    void onChangeImg() { onChangeImg(true); }
    void on_m_pBtnNextPixmap_clicked() { onChangeImg(true); }
    void on_m_pBtnLastPixmap_clicked() { onChangeImg(false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initWidget();
    void initConn();
    void showBig(const QPixmap& picture);

    Ui_ReviewDetailUI* ui = nullptr;
    // A copy: the page's list deletes its models on every reload, also while this is open.
    std::unique_ptr<TevkStore::UploadModel> m_pModel;
    // Thumbnails in strip order with their full pictures.
    QList<QPair<QLabel*, QPixmap>> m_pictures;
    // The thumbnails still on the way; stopped when the dialog goes.
    QList<QPointer<QNetworkReply>> m_pictureReplies;
    QList<QPair<QLabel*, QFrame*>> m_comments;
    QTimer* m_pTimer = nullptr;
};
