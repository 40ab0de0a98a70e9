#pragma once

#include "TabelItem.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include "CommitWidget.h"
#include "DownLoadBtnUI.h"
class DownloadPurchasedImgThread;

namespace TevkStore {
class BuyedModel;
}

// A purchased model in the library: its picture (fetched on a thread of its own), name, download
// cell, purchase time, printer type, author and rating cell. The row copies what it shows from
// the purchase record, which the user object may replace at any reply.
class PurchasedItem : public TabelItem
{
    Q_OBJECT
public:
    explicit PurchasedItem(const TevkStore::BuyedModel& model);
    ~PurchasedItem() override;

    // Makes the folder when missing and hands it to the download cell.
    void setSaveFilePath(const QString& folder);
    void setFileUrl(const QString& url, int licence, const QString& name);
    // Empty values keep the defaults ("00-00-00 00:00:00", "Unknown", empty).
    void setTime(const QString& time);
    void setAuthor(const QString& author);
    void setPrintType(const QString& type);
    QString getTime() const { return m_time; }
    QString getAuthor() const { return m_author; }
    QString getPrintType() const { return m_printType; }
    int entityId() const { return m_entityId; }

    // Null once the table has disposed of the cell.
    DownLoadBtnUI* pBtnDownload() const { return m_pBtnDownload; }
    CommitWidget* getPWidgetCommit() const { return m_pWidgetCommit; }
    QString getFilePath() const;
    bool isDownloading() const;

    // Starts fetching the picture.
    void setImgPath(const QString& url);

signals:
    void sig_startPrint(int kind);

public slots:
    void onCommit();
    void slot_setPixmap(const QImage& image);

private:
    QPointer<DownLoadBtnUI> m_pBtnDownload;
    QPointer<CommitWidget> m_pWidgetCommit;
    QPointer<DownloadPurchasedImgThread> m_imgThread;
    int m_entityId = 0;
    QString m_saveFilePath;
    QString m_filePath; // the job path, kept when the table has disposed of the cell
    QString m_time = QStringLiteral("00-00-00 00:00:00");
    QString m_author = QStringLiteral("Unknown");
    QString m_printType;
};
