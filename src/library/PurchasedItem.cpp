/*
 * Joins a purchased model's texts to two cell widgets made with the row, one for download and one
 * for rating. File data goes through the download cell, which works out the job path; the row
 * keeps a copy for when the table has disposed of that cell. The picture comes from a thread and
 * reaches the row as a queued signal.
 */
#include "PurchasedItem.h"

#include "CommitDialog.h"
#include "CommitWidget.h"
#include "DownLoadBtnUI.h"
#include "DownloadPurchasedImgThread.h"
#include "LibraryUI.h"
#include "TevkDialogPlacement.h"
#include "TevkStoreBuyedModel.h"

#include <QDir>
#include <QFileInfo>

PurchasedItem::PurchasedItem(const TevkStore::BuyedModel& model)
    : m_pBtnDownload(new DownLoadBtnUI), m_pWidgetCommit(new CommitWidget), m_entityId(model.entity_id())
{
    setName(model.name());
    connect(m_pBtnDownload, &DownLoadBtnUI::sig_startPrint, this, &PurchasedItem::sig_startPrint);
    connect(m_pWidgetCommit, &CommitWidget::sig_commit, this, &PurchasedItem::onCommit);
}

PurchasedItem::~PurchasedItem()
{
    if (m_imgThread)
        m_imgThread->release();
    disposeCell(m_pBtnDownload);
    disposeCell(m_pWidgetCommit);
}

void PurchasedItem::setSaveFilePath(const QString& folder)
{
    m_saveFilePath = folder;
    // mkdir makes one level, so the parent folder has to exist already.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    if (m_pBtnDownload)
        m_pBtnDownload->setSaveFilePath(folder);
}

void PurchasedItem::setFileUrl(const QString& url, int licence, const QString& name)
{
    if (!m_pBtnDownload)
        return;
    m_pBtnDownload->setLicenseContents(licence);
    m_pBtnDownload->setKStlFileUrl(url);
    m_pBtnDownload->setDownfileName(name);
    // Read last, after the cell has its licence, address and name; getFilePath falls back on this
    // copy.
    m_filePath = m_pBtnDownload->getFilePath();
}

void PurchasedItem::setTime(const QString& time)
{
    if (!time.isEmpty())
        m_time = time;
}

void PurchasedItem::setAuthor(const QString& author)
{
    if (!author.isEmpty())
        m_author = author;
}

void PurchasedItem::setPrintType(const QString& type)
{
    if (!type.isEmpty())
        m_printType = type;
}

QString PurchasedItem::getFilePath() const
{
    return m_pBtnDownload ? m_pBtnDownload->getFilePath() : m_filePath;
}

bool PurchasedItem::isDownloading() const
{
    return m_pBtnDownload && m_pBtnDownload->getIsDownloading();
}

void PurchasedItem::setImgPath(const QString& url)
{
    // One fetch per row: an earlier thread is released before the pointer moves on.
    if (m_imgThread)
        m_imgThread->release();
    m_imgThread = new DownloadPurchasedImgThread(url);
    // Queued, so the slot runs in the row's own thread, where a QPixmap may be made.
    connect(m_imgThread, &DownloadPurchasedImgThread::sig_setPixmap, this, &PurchasedItem::slot_setPixmap,
            Qt::QueuedConnection);
    m_imgThread->start();
}

void PurchasedItem::slot_setPixmap(const QImage& image)
{
    // A null image leaves the present picture in place.
    if (!image.isNull())
        setImg(QPixmap::fromImage(image));
}

void PurchasedItem::onCommit()
{
    CommitDialog dialog(m_entityId, nullptr);
    TevkDialogPlacement::placeOnShow(&dialog, LibraryUI::boxParent());
    dialog.exec();
}
