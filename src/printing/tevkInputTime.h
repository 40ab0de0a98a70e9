#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class TevkLineEdit;
class TevkPushButton;
class TevkTextButton;

// Asks how many seconds a maintenance action of the printer panel shall last. exec() returns the
// duration (1 to 99) when the user confirmed a number and 0 for every kind of cancel, so the
// caller needs nothing but the result.
class tevkInputTime : public QDialog
{
    Q_OBJECT
public:
    tevkInputTime(QWidget* parent, QString title, QString prompt, QString emptyMessage);

    TevkLineEdit* valueEdit() const { return m_pValueEdit; }
    TevkTextButton* okButton() const { return m_pOkButton; }
    TevkTextButton* cancelButton() const { return m_pCancelButton; }
    TevkPushButton* closeButton() const { return m_pCloseButton; }

public slots:
    void confirm();
    void cancle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_prompt;
    QString m_emptyMessage;
    int m_value = 10; // seconds
    TevkPushButton* m_pCloseButton = nullptr;
    QLabel* m_pTitleLabel = nullptr;
    QLabel* m_pPromptLabel = nullptr;
    QLabel* m_pTimeLabel = nullptr;
    TevkLineEdit* m_pValueEdit = nullptr;
    TevkTextButton* m_pOkButton = nullptr;
    TevkTextButton* m_pCancelButton = nullptr;
};
