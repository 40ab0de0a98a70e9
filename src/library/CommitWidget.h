#pragma once

#include <QWidget>

class QPushButton;

// The rating cell of a purchased row: a "Comment" button centred in the cell.
class CommitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CommitWidget(QWidget* parent = nullptr);

    QPushButton* button() const { return m_pLibraryBtnCommit; }

signals:
    void sig_commit();

private slots:
    void on_m_pLibraryBtnCommit_clicked();

private:
    QPushButton* m_pLibraryBtnCommit = nullptr;
};
