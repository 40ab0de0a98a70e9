/*
 * Turns button clicks into command signals and replies from the printer into field text, over two
 * pages. A Read click records which field asked before its command leaves; the reply comes back
 * later through setLevel, which picks the field from that record. changeStatus switches pages and
 * drops both the record and the reading, so the tank calibration field is the one value the second
 * page takes over from the first, as the reference its thresholds are measured from. Fill and
 * Redraw act as one pump switch whose checked states are the sole record of a running pump.
 */
#include "TevkCalPoolDialog.h"

#include "TevkMessageBox.h"
#include "ui_TevkCalPoolDialog.h"

namespace {
// User commands of the panel's command worker.
constexpr int kFill = 0;
constexpr int kRedraw = 1;
constexpr int kStopPump = 2;
// Factory commands.
constexpr int kReadTank = 7;
constexpr int kSetTankEmpty = 8;
constexpr int kSetTankThresholds = 32;
} // namespace

TevkCalPoolDialog::TevkCalPoolDialog(QWidget* parent)
    : TevkCalibrationFrame(parent, DragRule::Anywhere), ui(new Ui_TevkCalPoolDialog)
{
    ui->setupUi(this);
    for (QPushButton* button : {ui->read_empty, ui->cal_empty, ui->read_Low, ui->read_High, ui->cal, ui->fill,
                                ui->redraw, ui->previous, ui->cancel, ui->next, ui->ok})
        button->setStyleSheet(buttonStyle());
    ui->lineEdit_tank_cal->setText(QStringLiteral("0"));
    changeStatus(0);
    applyWindowSetup();
}

TevkCalPoolDialog::~TevkCalPoolDialog()
{
    // The generated form class is no child of the dialog, so it has to be deleted by hand; the
    // widgets it points to go with the dialog.
    delete ui;
}

void TevkCalPoolDialog::changeStatus(int page)
{
    if (page != 0 && page != 1)
        return;
    m_page = page;
    // A reading belongs to the page that asked for it: a threshold read on the second page must
    // never go out as the empty level, nor may a reply still on its way land on the other page.
    m_readTarget = NoTarget;
    m_hasReading = false;
    const bool empty = page == 0;
    // The list type is spelled out because labels, edits and buttons have different pointer types,
    // from which a braced list cannot deduce one.
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->label_tank_read, ui->lineEdit_tank_read, ui->read_empty,
                                                           ui->label_tank_cal, ui->lineEdit_tank_cal, ui->cal_empty,
                                                           ui->next, ui->cancel})
        widget->setVisible(empty);
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->label_low, ui->lineEdit_low, ui->read_Low,
                                                           ui->label_high, ui->lineEdit_high, ui->read_High, ui->cal,
                                                           ui->fill, ui->redraw, ui->previous, ui->ok})
        widget->setVisible(!empty);
    if (empty) {
        ui->message_title->setText(tr("Resin Tank empty liquid level calibration"));
        ui->label_content->setText(
            tr(" 1. Install resin tank on a printer\n 2. Install the liquid level sensor\n 3. Click 'Read' button to "
               "obtain the liquid level\n 4. Click 'Calibrate' button to set the current level value as 'empty' "
               "level"));
        ui->lineEdit_tank_read->clear();
        // With a reference of 0 the fields show raw readings, until Calibrate stores a new empty
        // level here.
        ui->lineEdit_tank_cal->setText(QStringLiteral("0"));
    } else {
        ui->message_title->setText(tr("Resin tank low / high level calibration"));
        ui->label_content->setText(
            tr(" 1. Add 3mm height resin into the resin tank. Install the liquid level sensor. Click the 'Read' "
               "button \n 2. Add 9 mm height resin into the resin tank. Install the liquid level sensor. Click the "
               "'Read' button \n 3. Click the 'Calibrate' button to set the minimum and maximum liquid level of the "
               "resin tank"));
        // The tank calibration field is left alone here, since setLevel still subtracts it from
        // both threshold readings.
        ui->lineEdit_low->clear();
        ui->lineEdit_high->clear();
    }
}

// Shows the reading as its distance from the calibration value: 1500 against a reference of 1200
// gives 300. The target is kept afterwards, so a further reading without a new Read overwrites the
// same field.
void TevkCalPoolDialog::setLevel(int level)
{
    // Nothing was asked in this showing: the reading belongs to someone else's request.
    if (m_readTarget == NoTarget)
        return;
    m_lastLevel = level;
    m_hasReading = true;
    // The difference is taken in 64 bits because it may not fit an int: 2147483647 minus -1 gives
    // 2147483648, a text that readThresholds later reports as Invalid. Text that is no number
    // counts as 0.
    const qint64 reference = ui->lineEdit_tank_cal->text().toInt();
    const QString shown = QString::number(qint64(level) - reference);
    if (m_readTarget == EmptyField)
        ui->lineEdit_tank_read->setText(shown);
    else if (m_readTarget == HighField)
        ui->lineEdit_high->setText(shown);
    else if (m_readTarget == LowField)
        ui->lineEdit_low->setText(shown);
}

// The same object is shown again and again, so each showing starts at the first page with no
// target, no reading and a reference of 0.
void TevkCalPoolDialog::showEvent(QShowEvent* event)
{
    m_readTarget = NoTarget;
    m_hasReading = false;
    changeStatus(0);
    TevkCalibrationFrame::showEvent(event);
}

// Ok, Cancel and reject() all end by hiding the dialog, so this one check covers them.
void TevkCalPoolDialog::hideEvent(QHideEvent* event)
{
    // A pump left running behind a closed dialog would drain or flood the tank unseen.
    if (ui->fill->isChecked() || ui->redraw->isChecked()) {
        setPumpIdle();
        emit sendUserCommand(kStopPump);
    }
    TevkCalibrationFrame::hideEvent(event);
}

// setChecked does not emit clicked, so neither pump slot runs and no command leaves from here; the
// caller sends the stop.
void TevkCalPoolDialog::setPumpIdle()
{
    ui->fill->setChecked(false);
    ui->fill->setText(tr("Fill"));
    ui->redraw->setChecked(false);
    ui->redraw->setText(tr("Redraw"));
}

// The target is set before the command goes out, because setLevel drops a reading that finds none.
// One target is held at a time, that of the latest Read.
void TevkCalPoolDialog::read(Target target)
{
    m_readTarget = target;
    emit sendFactoryCommand(kReadTank);
}

void TevkCalPoolDialog::on_read_empty_clicked()
{
    read(EmptyField);
}

void TevkCalPoolDialog::on_read_High_clicked()
{
    read(HighField);
}

void TevkCalPoolDialog::on_read_Low_clicked()
{
    read(LowField);
}

// Sends the raw reading, not the difference on show: with a reference of 1200 and a reading of
// 1250 the field shows 50, but 1250 is sent. It then becomes the reference for later readings.
void TevkCalPoolDialog::on_cal_empty_clicked()
{
    if (!m_hasReading)
        return;
    emit sendFactoryCommand(kSetTankEmpty, m_lastLevel);
    ui->lineEdit_tank_cal->setText(QString::number(m_lastLevel));
}

void TevkCalPoolDialog::warn(const QString& text)
{
    TevkMessageBox::warning(nullptr, QPoint(), tr("Error"), text, tr("OK"));
}

// Sends the field values, which are relative to the empty level, low before high: 300 and 900 go
// out as they are, while 900 and 300, or two equal values, end in the last warning. The two
// numbers are used only on Ok.
void TevkCalPoolDialog::on_cal_clicked()
{
    int low = 0;
    int high = 0;
    switch (readThresholds(ui->lineEdit_low->text(), ui->lineEdit_high->text(), &low, &high)) {
    case Thresholds::Ok:
        emit sendFactoryCommand(kSetTankThresholds, low, high);
        break;
    case Thresholds::Empty:
        warn(tr("Value is empty,please click Read Button to acquire reading."));
        break;
    case Thresholds::Invalid:
        warn(tr("Value is invalid,Please click Read Button to re-acquire."));
        break;
    case Thresholds::NotAscending:
        warn(tr("High Threshold must be greater than Low Threshold"));
        break;
    }
}

// checked is the state after the click. Starting Fill resets the Redraw button without running its
// slot, so no stop command follows that would end the new fill.
void TevkCalPoolDialog::on_fill_clicked(bool checked)
{
    if (checked) {
        ui->redraw->setChecked(false);
        ui->redraw->setText(tr("Redraw"));
        ui->fill->setText(tr("Stop"));
        emit sendUserCommand(kFill);
        return;
    }
    ui->fill->setText(tr("Fill"));
    emit sendUserCommand(kStopPump);
}

// Mirrors on_fill_clicked; both buttons share the one stop command.
void TevkCalPoolDialog::on_redraw_clicked(bool checked)
{
    if (checked) {
        ui->redraw->setText(tr("Stop"));
        ui->fill->setChecked(false);
        ui->fill->setText(tr("Fill"));
        emit sendUserCommand(kRedraw);
        return;
    }
    ui->redraw->setText(tr("Redraw"));
    emit sendUserCommand(kStopPump);
}

void TevkCalPoolDialog::on_next_clicked()
{
    changeStatus(1);
}

// Going back sets the reference to 0 again, so thresholds read after another Next are raw values
// unless the empty level is calibrated anew.
void TevkCalPoolDialog::on_previous_clicked()
{
    changeStatus(0);
}

// Does the same as Cancel: each command went out at its own click, so closing neither confirms nor
// takes back anything.
void TevkCalPoolDialog::on_ok_clicked()
{
    close();
}

void TevkCalPoolDialog::on_cancel_clicked()
{
    close();
}
