/*
 * Turns button clicks into user commands for the printer's panel. setSN has to succeed before the
 * dialog runs, because it makes the connection that carries them. Lock and Unlock leave the dialog
 * open and can be repeated, while Ok sends the zero command and ends the run as accepted.
 */
#include "TevkResetZAxizDlg.h"

#include "TevkPrintProcessWid.h"
#include "ui_TevkResetZAxizDlg.h"

namespace {
// User commands of the panel's command worker.
constexpr int kLockTray = 20;
constexpr int kUnlockTray = 21;
constexpr int kSetZZero = 5;
} // namespace

TevkResetZAxizDlg::TevkResetZAxizDlg(TevkPrintProcessWid* panel, QWidget* parent)
    : TevkCalibrationFrame(parent, DragRule::Anywhere), ui(new Ui_TevkResetZAxizDlg), m_panel(panel)
{
    ui->setupUi(this);
    for (QPushButton* button : {ui->lock, ui->unlock, ui->m_pMessageboxBtnNo, ui->ok})
        button->setStyleSheet(buttonStyle());
    // Enter thus presses Ok, which sends the zero command.
    ui->ok->setDefault(true);
    applyWindowSetup();
}

TevkResetZAxizDlg::~TevkResetZAxizDlg()
{
    delete ui;
}

bool TevkResetZAxizDlg::setSN(QString serialNumber)
{
    m_serialNumber = serialNumber;
    if (!m_panel) {
        showNoPrinter(serialNumber);
        close();
        return false;
    }
    // Call setSN once per dialog: each success adds a connection, and a second one would send
    // every command twice.
    connect(this, &TevkResetZAxizDlg::sendUserCommand, m_panel.data(),
            qOverload<int>(&TevkPrintProcessWid::sendUserCommand));
    return true;
}

void TevkResetZAxizDlg::on_lock_clicked()
{
    emit sendUserCommand(kLockTray);
}

void TevkResetZAxizDlg::on_unlock_clicked()
{
    emit sendUserCommand(kUnlockTray);
}

void TevkResetZAxizDlg::on_ok_clicked()
{
    emit sendUserCommand(kSetZZero);
    accept();
}

// Ends the run with result 0 and without the zero command; a lock or unlock already sent is not
// undone.
void TevkResetZAxizDlg::on_m_pMessageboxBtnNo_clicked()
{
    close();
}
