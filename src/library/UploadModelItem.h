#pragma once

#include "TabelItem.h"

#include <QImage>
#include <QPointer>
#include <QString>

class DownloadPurchasedImgThread;
class UploadModelStateUI;

namespace TevkStore {
class UploadModel;
}

// One row of the uploaded models list: picture, name, upload time and review state.
class UploadModelItem : public TabelItem
{
    Q_OBJECT
public:
    explicit UploadModelItem(TevkStore::UploadModel* model, QObject* parent = nullptr);
    ~UploadModelItem() override;

    TevkStore::UploadModel* model() const { return m_pUploadModel; }
    QString time() const { return m_time; }
    // Null once the table has disposed of the cell.
    UploadModelStateUI* pWidgetUploadModelState() const { return m_pWidgetUploadModelState; }

public slots:
    void slot_setPixmap(const QImage& image);

private:
    TevkStore::UploadModel* m_pUploadModel = nullptr;
    QString m_time;
    QPointer<UploadModelStateUI> m_pWidgetUploadModelState;
    // The thread deletes itself when it ends, possibly long before the row.
    QPointer<DownloadPurchasedImgThread> m_imgThread;
};
