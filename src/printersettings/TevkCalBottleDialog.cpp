/*
 * Reads a bottle level and lets the user store it as the empty mark. The read button only emits a
 * command; a level handed to setLevel is kept raw in m_lastLevel and shown minus the reference in
 * lineEdit_cal. The calibration button sends that raw level back and makes it the new reference.
 * Each show resets both fields and forgets the reading.
 */
#include "TevkCalBottleDialog.h"

#include "ui_TevkCalBottleDialog.h"

namespace {
// Factory commands of the panel's command worker.
constexpr int kReadBottle = 5;
constexpr int kSetBottleEmpty = 6;
} // namespace

TevkCalBottleDialog::TevkCalBottleDialog(QWidget* parent)
    : TevkCalibrationFrame(parent, DragRule::Anywhere), ui(new Ui_TevkCalBottleDialog)
{
    ui->setupUi(this);
    for (QPushButton* button : {ui->read_empty, ui->cal_empty, ui->cancel, ui->ok})
        button->setStyleSheet(buttonStyle());
    ui->lineEdit_cal->setText(QStringLiteral("0"));
    changeStatus(0);
    applyWindowSetup();
}

TevkCalBottleDialog::~TevkCalBottleDialog()
{
    delete ui;
}

void TevkCalBottleDialog::changeStatus(int step)
{
    if (step != 0)
        return;
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui->label_read, ui->lineEdit_read, ui->read_empty, ui->label_cal,
                                         ui->lineEdit_cal, ui->cal_empty, ui->cancel, ui->ok})
        widget->setVisible(true);
    ui->lineEdit_read->clear();
    ui->lineEdit_cal->setText(QStringLiteral("0"));
    m_hasReading = false;
}

void TevkCalBottleDialog::setLevel(int level)
{
    m_lastLevel = level;
    m_hasReading = true;
    // Text that is not a number counts as 0. The difference is taken in 64 bits so that it cannot
    // overflow: level 120 with reference 100 shows 20.
    const qint64 reference = ui->lineEdit_cal->text().toInt();
    ui->lineEdit_read->setText(QString::number(qint64(level) - reference));
}

void TevkCalBottleDialog::showEvent(QShowEvent* event)
{
    changeStatus(0);
    TevkCalibrationFrame::showEvent(event);
}

void TevkCalBottleDialog::on_read_empty_clicked()
{
    emit sendFactoryCommand(kReadBottle);
}

void TevkCalBottleDialog::on_cal_empty_clicked()
{
    // Without a reading since the last reset, m_lastLevel means nothing and must not be sent.
    if (!m_hasReading)
        return;
    emit sendFactoryCommand(kSetBottleEmpty, m_lastLevel);
    ui->lineEdit_cal->setText(QString::number(m_lastLevel));
}

void TevkCalBottleDialog::on_ok_clicked()
{
    close();
}

void TevkCalBottleDialog::on_cancel_clicked()
{
    close();
}
