/*
 * Builds the dialog that asks for a Wi-Fi password and, where allowed, a fixed address. The slots
 * are wired by object name: typing decides whether Join is enabled, the two radio buttons switch
 * the address rows, and Join or Enter runs the last checks before done(Join). The caller starts it
 * with runModal() and reads the getters after a Join result. Password length is checked twice, in
 * characters while typing and in bytes on joining.
 */
#include "SetPassWordDlg.h"

#include "TevkMessageBox.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// One hook for all instances; its return value stands in for the result of exec().
SetPassWordDlg::ExecHook s_hook;
constexpr int kPasswordMin = 8;
constexpr int kPasswordMax = 63; // characters, and also bytes: the printer's field holds 64
} // namespace

void SetPassWordDlg::setExecHook(ExecHook hook)
{
    s_hook = std::move(hook);
}

SetPassWordDlg::SetPassWordDlg(QString ssid, QWidget* owner, QWidget* parent, bool allowManualIP) : QDialog(parent)
{
    // The window has no frame, so the title band built below supplies the title and the close
    // button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Dialog"));
    resize(320, 364);
    setMinimumSize(320, 180);
    // Optional: if the resource cannot be opened, the dialog simply keeps the default look.
    QFile style(QStringLiteral(":/qss/qss/printersetting.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* title = new QWidget(this);
    title->setObjectName(QStringLiteral("m_pWidgetWifiPasswordTitle"));
    title->setMaximumHeight(45);
    auto* titleRow = new QHBoxLayout(title);
    auto* titleLabel = new QLabel(tr("Join Wi-Fi Network"), title);
    titleLabel->setObjectName(QStringLiteral("m_pLabelTitleSetPWD"));
    m_pBtnSettingDialogClose = new QPushButton(title);
    m_pBtnSettingDialogClose->setObjectName(QStringLiteral("m_pBtnSettingDialogClose"));
    // The house title band: blue, white title, the close picture.
    title->setAttribute(Qt::WA_StyledBackground);
    title->setStyleSheet(QStringLiteral("QWidget#m_pWidgetWifiPasswordTitle{background-color: rgb(0,161,222);}"
                                        "QLabel{color: white; font: bold 16px \"Calibri\";}"
                                        "QPushButton{border: none; border-image: "
                                        "url(:/image/images/title_close.png);}"));
    m_pBtnSettingDialogClose->setFixedSize(20, 20);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_pBtnSettingDialogClose);
    outer->addWidget(title);

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    grid->addWidget(new QLabel(tr("  Network Name(SSID):"), this), row, 0);
    auto* name = new QLabel(ssid, this);
    name->setObjectName(QStringLiteral("m_pLableWifiName"));
    grid->addWidget(name, row++, 1);
    grid->addWidget(new QLabel(tr("  Password:"), this), row, 0);
    m_pLineEditPwd = new QLineEdit(this);
    m_pLineEditPwd->setObjectName(QStringLiteral("m_pLineEditPwd"));
    m_pLineEditPwd->setEchoMode(QLineEdit::Password);
    m_pBtnShowHidePwd = new QPushButton(this);
    m_pBtnShowHidePwd->setObjectName(QStringLiteral("m_pBtnShowHidePwd"));
    m_pBtnShowHidePwd->setCheckable(true);
    m_pBtnShowHidePwd->setStyleSheet(QStringLiteral("QPushButton{border: none; image: url(:/image/images/hidepwd.png);}"
                                                    "QPushButton:checked{image: url(:/image/images/showpwd.png);}"));
    m_pBtnShowHidePwd->setFixedSize(24, 20);
    auto* pwdRow = new QHBoxLayout;
    pwdRow->addWidget(m_pLineEditPwd);
    pwdRow->addWidget(m_pBtnShowHidePwd);
    grid->addLayout(pwdRow, row++, 1);
    m_pRBAutoIP = new QRadioButton(tr("Obtain an IP address automatically"), this);
    m_pRBAutoIP->setObjectName(QStringLiteral("m_pRBAutoIP"));
    grid->addWidget(m_pRBAutoIP, row++, 0, 1, 2);
    m_pRBManualIP = new QRadioButton(tr("Use the following IP address"), this);
    m_pRBManualIP->setObjectName(QStringLiteral("m_pRBManualIP"));
    grid->addWidget(m_pRBManualIP, row++, 0, 1, 2);
    row = m_rows.addTo(grid, row, this);
    for (int i = 0; i < TevkIpAddressRows::kTipCount; ++i)
        m_rows.tip(i)->setStyleSheet(QStringLiteral("color: red;"));
    auto* buttons = new QHBoxLayout;
    m_pBtnCancelJoinWifi = new QPushButton(tr("Cancel"), this);
    m_pBtnCancelJoinWifi->setObjectName(QStringLiteral("m_pBtnCancelJoinWifi"));
    m_pBtnJoinThisWifi = new QPushButton(tr("Join"), this);
    m_pBtnJoinThisWifi->setObjectName(QStringLiteral("m_pBtnJoinThisWifi"));
    m_pBtnCancelJoinWifi->setMinimumSize(70, 25);
    m_pBtnJoinThisWifi->setMinimumSize(70, 25);
    // With auto-default off on both buttons, QDialog does not pick one for Enter; keyPressEvent()
    // decides.
    m_pBtnJoinThisWifi->setAutoDefault(false);
    m_pBtnCancelJoinWifi->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(m_pBtnCancelJoinWifi);
    buttons->addWidget(m_pBtnJoinThisWifi);
    outer->addLayout(buttons);
    // Connects slots named on_<object name>_<signal> to the children carrying those names. The
    // object names set above are therefore part of the wiring: changing one without its slot
    // disconnects it. The call must come after the children exist and before the state changes
    // below, which rely on the slots.
    QMetaObject::connectSlotsByName(this);

    // textChanged has not fired for the empty field, so the initial state is set by hand.
    m_pBtnJoinThisWifi->setEnabled(false);
    m_pLineEditPwd->setFocus();
    m_pRBAutoIP->setChecked(true);
    on_m_pRBAutoIP_toggled(true);
    // Without its owner the dialog has nobody to answer to; rejecting it ends the modal loop.
    if (owner)
        connect(owner, &QObject::destroyed, this, &QDialog::reject);
    // The automatic button is already checked, so with manual addressing disallowed the user
    // cannot leave that choice and isAutoIP() stays true.
    m_pRBManualIP->setEnabled(allowManualIP);
}

SetPassWordDlg::~SetPassWordDlg() = default;

int SetPassWordDlg::runModal()
{
    if (s_hook)
        return s_hook(*this);
    return exec();
}

QString SetPassWordDlg::getPWD() const
{
    return m_pLineEditPwd->text();
}
QString SetPassWordDlg::getIPAdress() const
{
    return m_rows.text(0);
}
QString SetPassWordDlg::getMask() const
{
    return m_rows.text(1);
}
QString SetPassWordDlg::getGate() const
{
    return m_rows.text(2);
}
QString SetPassWordDlg::getDNS() const
{
    return m_rows.text(3);
}
QString SetPassWordDlg::getDNS1() const
{
    return m_rows.text(4);
}
bool SetPassWordDlg::isAutoIP() const
{
    return m_pRBAutoIP->isChecked();
}
QLineEdit* SetPassWordDlg::addressEdit(int index) const
{
    return m_rows.field(index);
}
QLabel* SetPassWordDlg::tipLabel(int index) const
{
    return m_rows.tip(index);
}

void SetPassWordDlg::on_m_pLineEditPwd_textChanged(QString text)
{
    // Lengths of 8 to 63 enable Join; 7 and 64 disable it. The size is in characters, so the byte
    // limit is left to the Join slot.
    m_pBtnJoinThisWifi->setEnabled(text.size() >= kPasswordMin && text.size() <= kPasswordMax);
}

void SetPassWordDlg::on_m_pBtnShowHidePwd_clicked(bool down)
{
    // The button is checkable, so the argument is its new checked state, not whether the mouse is
    // down.
    m_pLineEditPwd->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
}

void SetPassWordDlg::on_m_pBtnCancelJoinWifi_clicked()
{
    done(Cancelled);
}

void SetPassWordDlg::on_m_pBtnSettingDialogClose_clicked()
{
    done(Cancelled);
}

void SetPassWordDlg::on_m_pRBAutoIP_toggled(bool on)
{
    // A switch toggles both radio buttons, one off and one on. Only the one turned on acts: going
    // to manual, this slot gets false and returns, and the manual slot enables the rows.
    if (!on)
        return;
    m_rows.clearFields();
    m_rows.setFieldsEnabled(false);
}

void SetPassWordDlg::on_m_pRBManualIP_toggled(bool on)
{
    if (!on)
        return;
    m_rows.setFieldsEnabled(true);
}

void SetPassWordDlg::on_m_pBtnJoinThisWifi_clicked()
{
    // The record's field holds 63 bytes and a terminating zero in the local encoding, and its
    // writer cuts what does not fit: a cut password would fail to join with no hint why.
    if (getPWD().toLocal8Bit().size() > kPasswordMax) {
        TevkMessageBox::error(parentWidget(), QPoint(0, 0), tr("Wi-Fi Password"),
                              tr("The password is longer than the printer can keep. Please enter a password "
                                 "of at most 63 bytes."),
                              tr("OK"), this);
        return;
    }
    if (!isAutoIP()) {
        // Showing tips changes the height the layout needs, hence the resize before returning to
        // the user. The address and mask are compared as a pair only once the rows have passed on
        // their own.
        if (!m_rows.showInvalid()) {
            adjustSize();
            return;
        }
        if (!m_rows.addressInSubnet()) {
            TevkMessageBox::warning(parentWidget(), QPoint(0, 0), tr("Warning"),
                                    tr("The combination of IP address and subnet mask is invalid. Please enter a "
                                       "valid combination of IP address and subnet mask."),
                                    tr("OK"), this);
            return;
        }
    }
    // Tips from an earlier refused attempt may still be showing.
    m_rows.hideTips();
    adjustSize();
    done(Join);
}

void SetPassWordDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The keypad's Enter normally carries KeypadModifier, so that one is allowed. Enter with Ctrl,
    // Shift or Alt does not count and goes on to QDialog.
    const bool enter = (key == Qt::Key_Return && mods == Qt::NoModifier) ||
                       (key == Qt::Key_Enter && (mods == Qt::NoModifier || mods == Qt::KeypadModifier));
    if (enter) {
        // The Join slot does not check the minimum length itself, so Enter has to respect the
        // disabled button. The key is consumed either way.
        if (m_pBtnJoinThisWifi->isEnabled())
            on_m_pBtnJoinThisWifi_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}
