#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class DownloadImg;

// One row of the detail page's reviews: the reviewer's round picture, name, time and text. The
// texts are shown as plain text, exactly as the service sent them. The detail page pools rows
// and reuses them, emptying each with cleanInfo() before it fills it again.
class CommentWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommentWidget(QWidget* parent = nullptr);
    ~CommentWidget() override;

    void addAuthor(QString name);
    void addTime(QString time);
    void addContents(QString text);
    // Fetches the reviewer's picture in the background; only the newest fetch of a row counts.
    void addHeadImg(QString url);
    // Back to an empty row with the default picture.
    void cleanInfo();

    QLabel* headLabel() const { return m_pLabelCommentHeadImg; }

signals:
    // A fetched picture was put on the row (for tests and the benchmark).
    void headImageShown();

public slots:
    // Dropped when the row is not on screen at that moment.
    void onSetHeadImg(QLabel* label, QImage image);

private:
    QLabel* m_pLabelCommentHeadImg = nullptr;
    QLabel* m_pLabelCommentAuthor = nullptr;
    QLabel* m_pLabelCommentTime = nullptr;
    QLabel* m_pLabelCommentContent = nullptr;
    QPointer<DownloadImg> m_pLoader; // the newest loader started for this row
};
