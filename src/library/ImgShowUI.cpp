/*
 * Shows one picture, either from local bytes that it also uploads or from an address that it
 * downloads. The tile does not delete itself or change the cover: it emits a signal, and its owner
 * talks to the service and sets the cover mark. Both wishes refer to the address in m_imgUrl,
 * which a tile uploaded from disk receives only afterwards, through setImgUrlPath() without a
 * fetch.
 */
#include "ImgShowUI.h"

#include "TevkLibraryPicture.h"
#include "TevkPictureLimits.h"
#include "TevkStoreHttpOper.h"
#include "ui_ImgShowUI.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>

ImgShowUI::ImgShowUI(QWidget* parent) : QWidget(parent), ui(new Ui_ImgShowUI)
{
    ui->setupUi(this);
    initWidget();
    connect(m_pBtnDelete, &QPushButton::clicked, this, &ImgShowUI::sig_deletePicture);
}

ImgShowUI::~ImgShowUI()
{
    // Nobody is left to show the picture: the download stops, and the reply goes as it ends.
    if (m_pictureReply) {
        // abort() emits finished(), so the tile is disconnected first, or the handler would paint
        // a label that is being torn down. The reply's connection to its own deleteLater() remains
        // and frees it.
        m_pictureReply->disconnect(this);
        m_pictureReply->abort();
    }
    delete ui;
}

QLabel* ImgShowUI::pictureLabel() const
{
    return ui->label;
}

void ImgShowUI::initWidget()
{
    TevkLibraryPicture::show(ui->label, QImage(QStringLiteral(":/img/image/logo.png")));

    m_pBtnDelete = new QPushButton(this);
    m_pBtnDelete->setObjectName(QStringLiteral("imgShowDeleteButton"));
    m_pBtnDelete->setFlat(true);
    m_pBtnDelete->setFixedSize(13, 13);
    m_pBtnDelete->move(0, 0);
    m_pBtnDelete->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/img/image/pic_delete.png); border-radius: 6px;}"));
    m_pBtnDelete->raise();

    m_pLabelCover = new QLabel(tr("Cover"), this);
    m_pLabelCover->setObjectName(QStringLiteral("imgShowCoverLabel"));
    m_pLabelCover->setAlignment(Qt::AlignCenter);
    m_pLabelCover->setStyleSheet(QStringLiteral("background-color: rgb(0, 163, 224); font-size: 9px;"));
    m_pLabelCover->setGeometry(0, 32, ui->label->width(), 11);
    m_pLabelCover->hide();
    ui->m_pProgressBarDownloadPro->hide();
}

QNetworkReply* ImgShowUI::setImgFilePath(int modelId, const QString& path)
{
    QFile file(path);
    QByteArray bytes;
    // The extra byte leaves a file over the limit longer than maxBytes(), instead of cut to look
    // like one that just fits. If the file cannot be opened, the call goes on with no bytes.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(TevkPictureLimits::maxBytes() + 1);
    return setImgFilePath(modelId, path, bytes);
}

QNetworkReply* ImgShowUI::setImgFilePath(int modelId, const QString& path, const QByteArray& bytes)
{
    m_localPath = path;
    TevkLibraryPicture::show(ui->label, TevkPictureLimits::decode(bytes, ui->label->size()));
    // The same bytes are shown and sent. The reply is returned because the caller has to handle
    // its end and delete it; the tile only follows its progress.
    QNetworkReply* reply = TevkStore::HttpOper::getInstance()->requireUploadModelUpdatePic(modelId, path, bytes);
    connect(reply, &QNetworkReply::uploadProgress, this, &ImgShowUI::onUploadProgress);
    return reply;
}

void ImgShowUI::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    QProgressBar* bar = ui->m_pProgressBarDownloadPro;
    bar->show();
    // The bar counts in int: scale both ends alike so that a large file cannot overflow it.
    int shift = 0;
    // For 3000000000 bytes one shift is enough: the maximum becomes 1500000000, which fits an int.
    while ((bytesTotal >> shift) > INT_MAX)
        ++shift;
    bar->setMaximum(int(bytesTotal >> shift));
    bar->setValue(int(bytesSent >> shift));
    // Compares the unscaled counts, since after the shift the last few bytes could already look
    // like the end.
    if (bytesSent == bytesTotal)
        bar->hide();
}

void ImgShowUI::setImgUrlPath(const QString& url, bool fetch)
{
    m_imgUrl = url;
    if (!fetch)
        return;
    QNetworkReply* reply = TevkStore::HttpOper::getInstance()->requireImageFromServer(url);
    TevkLibraryPicture::limit(reply);
    m_pictureReply = reply;
    // The reply is deleted when it ends, whether or not the tile is still there.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    // The tile is the context: a tile destroyed before the answer is never touched by it.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // No error check comes first: whatever body arrived goes to the decoder, and its result is
        // shown.
        TevkLibraryPicture::show(ui->label, TevkPictureLimits::decode(reply->readAll(), ui->label->size()));
    });
}

void ImgShowUI::setIsMainPicture(bool isMain)
{
    // Marks this tile only; it does not know the others and leaves their marks alone.
    m_isMainPicture = isMain;
    m_pLabelCover->setVisible(isMain);
}

void ImgShowUI::mousePressEvent(QMouseEvent* event)
{
    // Both the event position and the label's geometry are in the tile's coordinates, so they can
    // be compared directly.
    if (event->button() == Qt::RightButton && ui->label->geometry().contains(event->pos())) {
        QMenu menu;
        const QPoint at = QCursor::pos();
        menu.setGeometry(at.x(), at.y(), 50, 20);
        // The action belongs to the tile, not to the menu. It goes with a tile destroyed while the
        // menu is open; otherwise it is deleted below, or one more would remain after each right
        // click.
        auto* action = new QAction(tr("Set as Cover"), this);
        menu.addAction(action);
        QPointer<ImgShowUI> self(this);
        connect(action, &QAction::triggered, this, [this] { emit sig_setMainPic(m_imgUrl); });
        menu.exec(at);
        // The menu's loop may have outlived the tile (its owner rebuilt the row meanwhile).
        if (!self)
            return;
        delete action;
    }
    QWidget::mousePressEvent(event);
}

void ImgShowUI::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}
