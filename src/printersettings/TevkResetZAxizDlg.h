#pragma once

#include "TevkCalibrationFrame.h"

#include <QPointer>

class TevkPrintProcessWid;
class Ui_TevkResetZAxizDlg;

// The second step of setting the Z zero: the printer has released its axis, the user presses the
// platform onto the screen, may lock or unlock an adjustable platform, and confirms. Every action
// is one user command through the printer's panel; nothing comes back to this dialog.
class TevkResetZAxizDlg : public TevkCalibrationFrame
{
    Q_OBJECT
public:
    TevkResetZAxizDlg(TevkPrintProcessWid* panel, QWidget* parent);
    ~TevkResetZAxizDlg() override;

    // Routes the commands through the panel; without a panel tells the user, closes and
    // returns false.
    bool setSN(QString serialNumber);
    QString serialNumber() const { return m_serialNumber; }

signals:
    void sendUserCommand(int userCommand);

private slots:
    void on_lock_clicked();
    void on_unlock_clicked();
    void on_ok_clicked();
    void on_m_pMessageboxBtnNo_clicked();

private:
    Ui_TevkResetZAxizDlg* ui;
    QString m_serialNumber;
    QPointer<TevkPrintProcessWid> m_panel;
};
