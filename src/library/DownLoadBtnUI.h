#pragma once

#include "TevkJobDownload.h"
#include "TevkStoreUser.h"

#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;

// The download cell of a purchased row: a Download button, a progress bar with a cancel button
// while the job file is fetched, or a Print button once the job is on disk. Pressing Download asks
// for the model's licence (sig_click); the download starts when the user agrees (on_stareDownload).
// An interrupted download resumes from its partial file; a cancel deletes it; a sign-out keeps it.
class DownLoadBtnUI : public QWidget, public TevkStore::User::UserDelegate
{
    Q_OBJECT
public:
    enum class State
    {
        Ready,       // the Download button
        Waiting,     // Download pressed, the licence not yet agreed to
        Downloading, // the progress bar
        Downloaded,  // the Print button
    };

    explicit DownLoadBtnUI(QWidget* parent = nullptr);
    ~DownLoadBtnUI() override;

    // Set-up, in this order: the folder, the licence, the address, then the name.
    void setSaveFilePath(const QString& folder);
    void setLicenseContents(int licence) { m_licence = licence; }
    void setKStlFileUrl(const QString& url) { m_url = url; }
    // Derives the file name from the model name and the address; shows the Print button when the
    // job is already on disk.
    void setDownfileName(const QString& modelName);

    QString getFilePath() const { return m_finalPath; }
    QString partialFilePath() const { return TevkJobDownload::partialPath(m_finalPath); }
    bool getIsDownloading() const { return m_downloading; }
    bool isRequested() const { return m_requested; }
    State state() const;
    int licence() const { return m_licence; }
    TevkJobDownload* download() const { return m_download; }
    QPushButton* downloadButton() const { return m_pBtnDownLoad; }
    QPushButton* printButton() const { return m_pBtnPrint; }
    QPushButton* cancelButton() const { return m_pBtnCancelDownload; }
    QProgressBar* progressBar() const { return m_pProgress; }

    // Forgets a Download press whose licence window was closed or replaced.
    void clearRequest();

    void userLogout() override;

signals:
    void sig_downLoad();
    // Download pressed: the licence of the model, for the licence window.
    void sig_click(int licence);
    // Print pressed: 0, the job kind of downloaded purchased jobs.
    void sig_startPrint(int kind);

public slots:
    // The licence was agreed to: starts when this cell asked.
    void on_stareDownload();

private slots:
    void on_m_pBtnDownLoad_clicked();
    void on_m_pBtnPrint_clicked();
    void on_m_pBtnCancelDownload_clicked();

private:
    void showPage(QWidget* page);
    void onProgress(qint64 done, qint64 total);
    void onFinished(TevkJobDownload::Outcome outcome, const QString& error);

    QWidget* m_UpWidget = nullptr;
    QWidget* m_MidWidget = nullptr;
    QWidget* m_BottomWidget = nullptr;
    QPushButton* m_pBtnDownLoad = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QPushButton* m_pBtnCancelDownload = nullptr;
    QPushButton* m_pBtnPrint = nullptr;
    TevkJobDownload* m_download = nullptr;

    bool m_requested = false;
    bool m_downloading = false;
    QString m_url;
    QString m_saveFolder;
    QString m_fileName;
    QString m_finalPath;
    int m_licence = 0;
};
