/*
 * Shows the support sizes held in the TevkSupportParam singleton and writes the user's edits back
 * to it, telling listeners through signals. Construction has a fixed order: setupUi makes the
 * widgets and links slots by name, then initUI fills the mode list and ends in updateUIParam. That
 * refresh drops the three size-field connections, sets the fields and connects them again, so that
 * a refresh is not mistaken for an edit. The fields show diameters while the parameters and
 * signals carry radii, except for the head length, which is passed on as it stands.
 */
#include "TevkEditSupportUI.h"

#include "TevkSharedConstants.h"
#include "ui_TevkEditSupportUI.h"

#include <QDesktopServices>
#include <QUrl>

TevkEditSupportUI::TevkEditSupportUI(QWidget* parent) : QWidget(parent), ui(new Ui_EditSupportUI)
{
    // Has to come first: it creates the fields that initUI uses and makes the by-name connections
    // that byNameConnected starts out recording.
    ui->setupUi(this);
    initUI();
}

TevkEditSupportUI::~TevkEditSupportUI()
{
    // The form object is no child of the panel, so Qt does not free it; the widgets it points to
    // are children and go with the panel.
    delete ui;
}

QUrl TevkEditSupportUI::helpUrl()
{
    return QUrl(TevkSharedConstants::WEB_SITE + QStringLiteral("/en/support/edit-supports"));
}

void TevkEditSupportUI::initUI()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    const QMap<TevkSupportParam::EditMode, QString> modes = p->modelStyleMap();
    {
        // Filling the list selects its first item; the handler would announce a mode change.
        const QSignalBlocker blocker(ui->m_mode);
        // A QMap iterates in ascending key order, so the mode with the lowest value becomes the
        // first and selected item.
        for (auto it = modes.cbegin(); it != modes.cend(); ++it)
            ui->m_mode->addItem(it.value(), int(it.key()));
        ui->m_mode->setCurrentIndex(0);
    }
    // Set directly, because the blocked list did not run the mode handler.
    p->setEditModeStyle(TevkSupportParam::Normal);
    ui->m_pCBLittleSupport->setEnabled(false);
    updateUIParam();
}

void TevkEditSupportUI::connectSigSlot()
{
    if (!fieldConnections.isEmpty())
        return; // connected already: a second connection would send every signal twice
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    fieldConnections << connect(ui->m_TouchPointSize, valueChanged, this,
                                &TevkEditSupportUI::on_m_TouchPointSize_valueChanged)
                     << connect(ui->m_HeadLength, valueChanged, this, &TevkEditSupportUI::on_m_HeadLength_valueChanged)
                     << connect(ui->m_Diameter, valueChanged, this, &TevkEditSupportUI::on_m_Diameter_valueChanged);
}

// Cuts only the three valueChanged links; those for editingFinished and the buttons stay. The
// by-name links left no handles in fieldConnections, so they are removed by signature, and only
// once.
void TevkEditSupportUI::disconnectSigSlot()
{
    for (const QMetaObject::Connection& c : qAsConst(fieldConnections))
        disconnect(c);
    fieldConnections.clear();
    if (byNameConnected) {
        // The form connected these by their slots' names; from now on connectSigSlot owns them.
        disconnect(ui->m_TouchPointSize, SIGNAL(valueChanged(double)), this,
                   SLOT(on_m_TouchPointSize_valueChanged(double)));
        disconnect(ui->m_HeadLength, SIGNAL(valueChanged(double)), this, SLOT(on_m_HeadLength_valueChanged(double)));
        disconnect(ui->m_Diameter, SIGNAL(valueChanged(double)), this, SLOT(on_m_Diameter_valueChanged(double)));
        byNameConnected = false;
    }
}

void TevkEditSupportUI::updateUIParam()
{
    disconnectSigSlot();
    TevkSupportParam* p = TevkSupportParam::Instance();
    const double diameter = 2.0 * double(p->supportBodyRadius());
    ui->m_Diameter->setValue(diameter);
    // Bounds from the diameter as shown, so that the two always agree.
    ui->m_TouchPointSize->setMaximum(ui->m_Diameter->value());
    // Bounds go before values because setValue clamps to them. With a diameter of 2.0, a stored
    // touch point radius of 1.5 asks for 3.0, shows 2.0 and is written back below as 1.0.
    ui->m_HeadLength->setMinimum(ui->m_Diameter->value());
    ui->m_HeadLength->setValue(double(p->supportHeadLength()));
    ui->m_TouchPointSize->setValue(2.0 * double(p->supportTouchPointRadius()));
    // Shown equals used: a size the fields clamped goes back into the parameters, untold, so
    // that new supports get what the panel shows.
    if (float(ui->m_Diameter->value() / 2) != p->supportBodyRadius())
        p->setSupportBodyRadius(float(ui->m_Diameter->value() / 2), false);
    if (float(ui->m_HeadLength->value()) != p->supportHeadLength())
        p->setSupportHeadLength(float(ui->m_HeadLength->value()), false);
    if (float(ui->m_TouchPointSize->value() / 2) != p->supportTouchPointRadius())
        p->setSupportTouchPointRadius(float(ui->m_TouchPointSize->value() / 2), false);
    connectSigSlot();
}

void TevkEditSupportUI::on_m_Diameter_valueChanged(double x)
{
    // Moving these bounds pulls the other fields along, and their handlers send their own signals.
    ui->m_TouchPointSize->setMaximum(x);
    ui->m_HeadLength->setMinimum(x);
    TevkSupportParam::Instance()->setSupportBodyRadius(float(x / 2), false);
    emit sig_editedParam();
    emit sig_supportBodyRadiusChanging(float(x / 2));
}

void TevkEditSupportUI::on_m_TouchPointSize_valueChanged(double x)
{
    TevkSupportParam::Instance()->setSupportTouchPointRadius(float(x / 2), false);
    emit sig_editedParam();
    emit sig_touchPointSupportChanging(float(x / 2));
}

void TevkEditSupportUI::on_m_HeadLength_valueChanged(double x)
{
    TevkSupportParam::Instance()->setSupportHeadLength(float(x), false);
    emit sig_editedParam();
    emit sig_supportHeadLengthChanging(float(x));
}

// Runs on Return or loss of focus, even if the value did not change. It carries no value, since
// valueChanged has already stored it.
void TevkEditSupportUI::on_m_Diameter_editingFinished()
{
    emit sig_endEditSupportBodyRadius();
}

void TevkEditSupportUI::on_m_TouchPointSize_editingFinished()
{
    emit sig_endEditTouchPoint();
}

void TevkEditSupportUI::on_m_HeadLength_editingFinished()
{
    emit sig_endEditSupportHeadLength();
}

void TevkEditSupportUI::on_m_pBtnApplyEditSupport_clicked()
{
    emit sig_EditFinished();
}

void TevkEditSupportUI::on_m_pBtnDeleteAllSupports_clicked()
{
    emit sig_removeAllSupport();
}

void TevkEditSupportUI::on_m_pCBLittleSupport_clicked(bool checked)
{
    TevkSupportParam::Instance()->setGenerateLittleSupport(checked);
    // Secondary supports take sizes of their own; the size fields do not apply to them.
    ui->m_Diameter->setEnabled(!checked);
    ui->m_HeadLength->setEnabled(!checked);
    ui->m_TouchPointSize->setEnabled(!checked);
}

// A text other than the Advanced one is announced as Normal.
void TevkEditSupportUI::on_m_mode_currentIndexChanged(QString text)
{
    TevkSupportParam::Instance()->setEditModeStyle(text);
    const QString advanced = TevkSupportParam::Instance()->modelStyleMap().value(TevkSupportParam::Advanced);
    if (text == advanced) {
        ui->m_pCBLittleSupport->setEnabled(true);
        emit sig_ChangeEditMode(advanced);
        return;
    }
    emit sig_ChangeEditMode(TevkSupportParam::Instance()->modelStyleMap().value(TevkSupportParam::Normal));
    // click() rather than setChecked, so that the clicked handler runs, clears the parameter and
    // enables the size fields again. It has to precede the disabling, since click() does nothing
    // on a disabled button.
    if (ui->m_pCBLittleSupport->isChecked())
        ui->m_pCBLittleSupport->click();
    ui->m_pCBLittleSupport->setEnabled(false);
}

void TevkEditSupportUI::on_settingInfo_clicked()
{
    QDesktopServices::openUrl(helpUrl());
}
