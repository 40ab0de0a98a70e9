#pragma once

#include <QWidget>

class QPushButton;

// The print cell of a local or history job row: one picture button, centred in the cell.
class ButtonUI : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonUI(QWidget* parent = nullptr);

    void setBtnText(const QString& text);
    QPushButton* button() const { return m_pBtnPrint; }

signals:
    // 1: the job kind of local and history jobs.
    void sig_startPrint(int kind);

private slots:
    void on_m_pBtnPrint_clicked();

private:
    QPushButton* m_pBtnPrint = nullptr;
};
