#pragma once

#include <QDialog>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

// A small modal progress dialog with a Cancel button, which rejects it.
class TevkLoadingBar : public QDialog
{
    Q_OBJECT
public:
    explicit TevkLoadingBar(QWidget* parent = nullptr);
    // The bool has no effect.
    TevkLoadingBar(int min, int max, bool, QWidget* parent = nullptr);
    ~TevkLoadingBar() override;

    // The bool has no effect.
    void SetupUI(bool);
    void SetupConnections();

public slots:
    void setMax(int max);
    void setMin(int min);
    void setValue(int val);
    void setDescription(QString str);
    // Large totals (byte counts over 2 GiB) are scaled down together with the done part, so that
    // the bar still shows the true fraction.
    void setProgress(qlonglong fraction, qlonglong total);
    void useCancelButton(bool use);
    int GetValue();

private:
    QHBoxLayout* m_layout = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
