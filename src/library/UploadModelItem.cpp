/*
 * Shows a row at once with the logo as its picture, while a thread started in the constructor gets
 * the model's own picture and passes it back through a queued signal.
 */
#include "UploadModelItem.h"

#include "DownloadPurchasedImgThread.h"
#include "TevkStoreUploadModel.h"
#include "UploadModelStateUI.h"

UploadModelItem::UploadModelItem(TevkStore::UploadModel* model, QObject* parent)
    : m_pUploadModel(model), m_time(model->createTime())
{
    setParent(parent);
    setName(model->modelName());
    setImg(QPixmap(QStringLiteral(":/img/image/logo.png")));
    m_pWidgetUploadModelState = new UploadModelStateUI(model->Level());
    m_imgThread = new DownloadPurchasedImgThread(model->imgs());
    // Queued, so the slot runs in the row's thread, where a QPixmap may be made.
    connect(m_imgThread, &DownloadPurchasedImgThread::sig_setPixmap, this, &UploadModelItem::slot_setPixmap,
            Qt::QueuedConnection);
    m_imgThread->start();
}

UploadModelItem::~UploadModelItem()
{
    // The thread ends on its own within its time-out and deletes itself; it no longer delivers.
    if (m_imgThread)
        m_imgThread->release();
    disposeCell(m_pWidgetUploadModelState);
}

void UploadModelItem::slot_setPixmap(const QImage& image)
{
    // A null image leaves the logo in place.
    if (!image.isNull())
        setImg(QPixmap::fromImage(image));
}
