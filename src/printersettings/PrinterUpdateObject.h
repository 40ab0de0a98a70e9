#pragma once

#include "TevkPanelUpdateObject.h"
#include "TevkPrinterCommandTypes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class SendFileThread;
class TevkDefaltProgressHandler;
class TevkPrintProcessWid;

// Carries a firmware image from the web to one printer: downloads it into the temporary folder
// (following at most three redirects, each to an address the cloud client would send to), hashes
// it while it arrives, announces size and MD5 to the printer in the 40-byte header record, and
// when the printer accepts the header streams the file through SendFileThread. Anything short of
// a whole image from where the service said ends with sig_hasError() before a chunk goes out.
class PrinterUpdateObject : public QObject, public TevkPanelUpdateObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRedirects = 3;
    static constexpr int kHeaderBytes = 40;

    // The pause before each download start (1000 ms); tests shorten it.
    static void setStartPauseMs(int ms);

    PrinterUpdateObject(QString url, TevkPrintProcessWid* panel, QObject* parent = nullptr);
    ~PrinterUpdateObject() override;

    void stopTransfer() override;

    void initDownfile();
    void initWidget();
    void initConn();

    // The firmware file's name: the last path segment of the address, decoded, with separators
    // and leading dots taken out; empty when nothing is left.
    static QString fileNameOf(const QUrl& url);
    // The header record for a file of `size` bytes with the MD5 text `md5`.
    static QByteArray headerRecord(quint32 size, const QByteArray& md5);

    QString downloadAddress() const { return m_url; }
    QString fileName() const { return m_fileName; }
    QString firmwarePath() const;
    QString tempPath() const;
    QString md5() const { return m_md5; }
    TevkDefaltProgressHandler* progress() const { return m_pProgress; }
    bool transferRunning() const;

signals:
    void sig_setThreadRunning(bool running);
    void sig_hasError();

public slots:
    void httpFinished();
    void onDownError(QNetworkReply::NetworkError code);
    void httpReadyRead();
    void updateDataReadProgress(qint64 received, qint64 total);
    void handleUpdateCommand(UPDATE_COMMAND commtype, void* data, int dataSize);
    void sendfileprogress(qint64 read);
    void onRedirected(QUrl url);
    void on_m_pBtnCancelUpdate_clicked();
    QByteArray getFileMD5(QString filename);

private:
    void startRequest();
    void fail(const QString& title, const QString& text);
    // The download's two failure boxes: a fault on the way (network, server, a cut or oversized
    // body) and one with the file itself (no folder, a write or rename refused, an empty body).
    void failDownload();
    void failFile();
    void dropReply();

    QString m_url;
    QString m_fileName;
    QString m_md5;
    qint64 m_counted = 0;    // bytes written to the temporary file
    qint64 m_progressed = 0; // bytes received as reported, then also bytes transferred
    qint64 m_scale = 0;      // twice the announced size
    qint64 m_announced = -1; // Content-Length of the final reply, -1 when none
    TevkPrintProcessWid* m_pPanel;
    TevkDefaltProgressHandler* m_pProgress = nullptr;
    QPointer<QNetworkReply> m_pReply;
    // Each update downloads into a folder of its own: two printers updated at once from images of
    // the same name must not share a file. It goes, with what is left in it, with this object.
    QTemporaryDir m_folder;
    QFile m_tempFile;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
    int m_redirects = 0;
    bool m_failed = false;
    bool m_announcedHeader = false;
    SendFileThread* m_pThread = nullptr;
};
