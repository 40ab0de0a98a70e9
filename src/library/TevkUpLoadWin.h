#pragma once

#include "TevkModelFormRules.h"

#include <QBuffer>
#include <QByteArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWidget>

#include <memory>

class QIODevice;
class TevkPrepareUpload;
class TevkUploadWorker;
class Ui_TevkUploadModelWin;

// The window in which a signed-in user describes the model just sliced and uploads it. Upload
// checks the form, asks the workspace for the project file (prepareSceneFile), takes three
// snapshots of the scene when the file is there (compressFile), has the job, the project and the
// pictures zipped on a thread of its own and posts the zip as one multipart form. The form stays
// locked from the press until the request is under way; every outcome unlocks it. What the user
// typed is cleared only after the service accepted the model. The workspace makes one window and
// keeps it: closing only hides it.
class TevkUpLoadWin : public QWidget
{
    Q_OBJECT
public:
    // A left press this far from the top, or nearer, drags the window.
    static constexpr int DragBandPx = 30;
    // The summary's plain text is cut to this many characters.
    static constexpr int MaxSummaryChars = TevkModelFormRules::MaxSummaryChars;

    explicit TevkUpLoadWin(QWidget* parent = nullptr);
    ~TevkUpLoadWin() override;

    // The window that the message boxes are placed over (the workspace); none when unset.
    void setMessageParent(QWidget* parent) { m_messageParent = parent; }
    // Where the project file and the zip are written; the temporary folder of the current printer
    // type unless set.
    void setTemporaryFolder(const QString& folder);
    QString temporaryFolder() const;
    // The project file that the running upload asked for; when idle, the one the next would.
    QString projectFilePath() const;

signals:
    void compressFromDevice(QMap<QString, QIODevice*> devices, QString compressedName, QByteArray mPrintInfo);
    void prepareSceneFile(QString fileName);

public slots:
    // The workspace wrote the project file.
    void compressFile();
    // The workspace could not write it; reason is shown.
    void onSceneFileFailed(QString reason);
    void onSliceNameChanged(QString name, QString type);

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void prepareTevk();
    void freebtn_clicked();
    void slotTextChanged();
    void onCloseBtnClicked();
    void onCompressFinished(QString compressedFiles, QByteArray mPrintInfo);
    void onCompressFailed(QString reason);
    void uploadInfo(QString zipFile, QByteArray mPrintInfo);
    void replyFinished(QNetworkReply* reply);
    void upLoadError(QNetworkReply::NetworkError errorCode);
    void OnUploadProgressOne(qlonglong bytesSent, qlonglong bytesTotal);
    void onCancelBtnClicked();

private:
    // Where an upload stands; the form is locked in every stage but Idle (and Waiting, where only
    // a second Upload stays refused).
    enum class Stage
    {
        Idle,
        Preparing, // waiting for the workspace's project file
        Packing,   // the zip is being written
        Sending,   // the body is being sent
        Waiting    // the body is sent, the reply not yet there
    };

    void init();
    void setChildrenEnable(bool enable);
    void drawShadow(QPainter& painter);
    void setProgress(const QString& text, int percent);
    // Ends an upload that went no further than the dialog: shows error, unlocks, removes the files.
    void abandon(const QString& error);
    void removeUploadFiles();
    // After an upload, the name field takes the name of a slice that finished during it.
    void takeNewerSlice();
    void showBox(bool success, const QString& title, const QString& text);

    std::unique_ptr<Ui_TevkUploadModelWin> ui;
    QNetworkAccessManager m_netManager;
    QString m_sliceName;     // base name of the job: names the project file and the zip
    QString m_jobFile;       // the job file as the slice announced it
    QString m_uploadProject; // the project file of the running upload, taken when it started
    QString m_uploadJob;     // the job file of the running upload, taken when it started
    QBuffer m_topViewBuffer;
    QBuffer m_frontViewBuffer;
    QBuffer m_allViewBuffer;
    QNetworkReply* m_pCurrentReply = nullptr;
    QThread m_compressThread;
    TevkUploadWorker* m_pUploadWorker = nullptr; // lives on m_compressThread
    std::unique_ptr<TevkPrepareUpload> m_pPrepareUpload;
    QPointer<QWidget> m_messageParent;
    QString m_folder;
    Stage m_stage = Stage::Idle;
    QString m_zipPath;   // of the running upload, removed when it ends
    QString m_packError; // why the worker could not pack
    QByteArray m_zipMd5; // of m_zipPath, as the worker read it back
    bool m_packCanceled = false;
    bool m_newerSlice = false; // a slice finished while the running upload was under way
};
