#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QNetworkReply;
class QPushButton;
class Ui_ImgShowUI;

// One picture of a model in the picture row of the model form: a thumbnail of a local file (which
// it uploads as a new picture of the model, showing the progress) or of a picture already on the
// cloud service. It carries a "Cover" badge, a delete button and a right-click "Set as Cover";
// both only emit signals: the owner decides, and owns the tile.
class ImgShowUI : public QWidget
{
    Q_OBJECT
public:
    explicit ImgShowUI(QWidget* parent = nullptr);
    ~ImgShowUI() override;

    // Shows the local file and uploads it as a new picture of model modelId; the owner handles
    // the returned reply's result.
    QNetworkReply* setImgFilePath(int modelId, const QString& path);
    // The same with the file's bytes already read by the owner, so that what is shown and sent
    // is what the owner checked.
    QNetworkReply* setImgFilePath(int modelId, const QString& path, const QByteArray& bytes);
    // Records the picture's address; with fetch, also downloads and shows it.
    void setImgUrlPath(const QString& url, bool fetch);
    void setIsMainPicture(bool isMain);

    bool getIsMainPicture() const { return m_isMainPicture; }
    QString getImgFileURL() const { return m_imgUrl; }
    QString getImgFileLocPath() const { return m_localPath; }

    QLabel* pictureLabel() const;
    QPushButton* deleteButton() const { return m_pBtnDelete; }
    QLabel* coverBadge() const { return m_pLabelCover; }

signals:
    void sig_deletePicture();
    void sig_setMainPic(QString url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void initWidget();
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);

    Ui_ImgShowUI* ui = nullptr;
    QPushButton* m_pBtnDelete = nullptr;
    QLabel* m_pLabelCover = nullptr;
    bool m_isMainPicture = false;
    QString m_imgUrl;
    QString m_localPath;
    QPointer<QNetworkReply> m_pictureReply; // the picture being fetched; dropped with the tile
};
