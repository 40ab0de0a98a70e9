#pragma once

#include "TevkStoreHttpOper.h"

#include <QDialog>

class QLabel;
class QMovie;
class QPushButton;
class QTextEdit;

// Rates a purchased model with one to five stars and a comment, posted to the cloud service as
// a review. Opens with five stars; an empty comment posts nothing; a refusal keeps the dialog
// open with its text and stars, a success closes it after the service's message.
class CommitDialog : public QDialog, public TevkStore::HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    // entityId: the store's id of the model reviewed.
    explicit CommitDialog(int entityId, QWidget* parent = nullptr);
    ~CommitDialog() override;

    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;

    int rate() const { return m_rate; }
    void setRate(int rate) { m_rate = rate; }
    QPushButton* starButton(int n) const { return m_stars[n - 1]; }
    QPushButton* postButton() const { return m_pBtnCommitComment; }
    QTextEdit* textEdit() const { return m_pTextEditView; }
    QLabel* waitingLabel() const { return m_pLabelWaiting; }

signals:
    void sig_setRate(int rate);

public slots:
    void onsetRate(int rate);

private slots:
    void on_m_pBtnCommitComment_clicked();
    void on_m_pBtnCloseDialog_clicked();

private:
    int m_entityId = 0;
    int m_rate = 5;
    QPushButton* m_stars[5] = {};
    QTextEdit* m_pTextEditView = nullptr;
    QLabel* m_pLabelWaiting = nullptr;
    QPushButton* m_pBtnCommitComment = nullptr;
    QMovie* m_movie = nullptr;
};
