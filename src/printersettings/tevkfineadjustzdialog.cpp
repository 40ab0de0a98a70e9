/*
 * Lets the user read and change a printer's Z compensation. setSN() links the dialog to the
 * printer's panel and sends the read command; the answer comes back through the receiver, is
 * converted from steps to millimetres and fills the field. Submitting converts the text back to
 * steps, sends them through the same panel and closes the dialog. Both conversions take the type
 * from that panel, so the shown and the sent value use one scale.
 */
#include "tevkfineadjustzdialog.h"

#include "TevkLineEdit.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterReceiver.h"
#include "TevkPrinterType.h"
#include "TevkPushButton.h"
#include "TevkTextButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// User commands of the panel's command worker.
constexpr int kGetCompensation = 7;
constexpr int kSetCompensation = 8;
// The receiver's answer to the read.
constexpr int kCompensationAnswer = 27;
// The smallest change the field can show, 0.01 mm, is 64 steps, or 51 on the fine-pitch types
// (51.2 cut to a whole step).
constexpr float kStepsPerMm = 6400.0f;
constexpr double kFinePitchFactor = 0.8; // 5120 steps per millimetre
} // namespace

// Listens to the receiver from the start, so that the answer to the read sent by setSN() finds its
// slot connected. A null receiver is accepted; the field then keeps its 0.00, as no answer reaches
// it.
tevkfineadjustzdialog::tevkfineadjustzdialog(QWidget* parent, TevkPrinterReceiver* receiver)
    : TevkCalibrationFrame(parent, DragRule::TitleBand), m_receiver(receiver)
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(300, 180);

    auto* layout = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    m_pLabelTitle = new QLabel(tr("Z-axis Compensation"), this);
    m_pLabelTitle->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_pLabelTitle->setFixedHeight(23);
    m_pLabelTitle->setAlignment(Qt::AlignCenter);
    m_pCloseButton = new TevkPushButton(this);
    m_pCloseButton->loadPixmap(QStringLiteral(":/image/logwin_close"), false);
    titleRow->addWidget(m_pLabelTitle);
    titleRow->addWidget(m_pCloseButton, 0, Qt::AlignRight);
    layout->addLayout(titleRow);

    layout->addSpacing(15);
    m_pSecondTitle = new QLabel(tr("Z-axis Compensation"), this);
    m_pSecondTitle->setObjectName(QStringLiteral("title_label"));
    layout->addWidget(m_pSecondTitle, 0, Qt::AlignHCenter);

    layout->addSpacing(10);
    auto* valueRow = new QHBoxLayout;
    m_pValueLabel = new QLabel(tr("Micro-adjustment Value"), this);
    m_pValueLabel->setFixedWidth(185);
    m_pEdit = new TevkLineEdit(this);
    m_pEdit->setText(QStringLiteral("0.00"));
    m_pEdit->setDoubleRange(0, 2);
    m_pEdit->setTextMargins(5, 0, 0, 0);
    m_pEdit->setN(0.01f);
    m_pEdit->b_stepEnabled = true;
    m_pEdit->mmlabelshow();
    // Takes 0.00 to 1.99 or exactly 2.00, with two decimals: "2.01" cannot be typed, while "1.5"
    // counts as unfinished input.
    m_pEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[2]\\.[0]{2}|([1])\\.([0-9]{2})|[0]\\.([0-9]{2})")), m_pEdit));
    valueRow->addSpacing(10);
    valueRow->addWidget(m_pValueLabel);
    valueRow->addSpacing(5);
    valueRow->addWidget(m_pEdit);
    valueRow->addSpacing(10);
    layout->addLayout(valueRow);

    layout->addSpacing(10);
    auto* buttonRow = new QHBoxLayout;
    m_pSubmit = new TevkTextButton(this);
    m_pSubmit->setText(tr("Submit"));
    m_pSubmit->setFixedSize(90, 23);
    // Makes Enter submit the value.
    m_pSubmit->setDefault(true);
    m_pCancel = new TevkTextButton(this);
    m_pCancel->setText(tr("Cancel"));
    m_pCancel->setFixedSize(90, 23);
    buttonRow->addWidget(m_pSubmit);
    buttonRow->addWidget(m_pCancel);
    layout->addLayout(buttonRow);
    layout->addStretch();

    connect(m_pCloseButton, &QPushButton::clicked, this, &tevkfineadjustzdialog::on_cancle_clicked);
    connect(m_pCancel, &QPushButton::clicked, this, &tevkfineadjustzdialog::on_cancle_clicked);
    connect(m_pSubmit, &QPushButton::clicked, this, &tevkfineadjustzdialog::on_submit_clicked);
    if (m_receiver)
        connect(m_receiver.data(), qOverload<int, int>(&TevkPrinterReceiver::receiveFactoryFeedback), this,
                &tevkfineadjustzdialog::receiveFeedback);
}

QPushButton* tevkfineadjustzdialog::submitButton() const
{
    return m_pSubmit;
}

QPushButton* tevkfineadjustzdialog::cancelButton() const
{
    return m_pCancel;
}

// Compares the whole name, case included; a type not listed here is converted with 6400 steps per
// millimetre.
bool tevkfineadjustzdialog::isFinePitchType(const QString& type)
{
    namespace T = TevkPrinterType;
    // "kDUNL 13 FF" is the older name of "kDUNL 13 WENO"; printers report either.
    return type == T::KDUNL_15 || type == T::VELK || type == QLatin1String("kDUNL 13 FF") || type == T::KDUNL_13_WENO ||
           type == T::KDUNL_23;
}

// Leaves *steps untouched when the text is no number. The cast cuts the fraction off: on a
// fine-pitch type 0.29 mm gives 1856 * 0.8 = 1484.8, sent as 1484. toFloat() expects a decimal
// point whatever the system's locale.
bool tevkfineadjustzdialog::stepsFromText(const QString& text, const QString& type, int* steps)
{
    bool ok = false;
    const float mm = text.toFloat(&ok);
    if (!ok)
        return false;
    // The product is rounded to single precision on purpose: the printers' own panels convert so,
    // and 0.29 mm must give the same 1856 steps here as there.
    const float product = mm * kStepsPerMm;
    *steps = isFinePitchType(type) ? int(double(product) * kFinePitchFactor) : int(product);
    return true;
}

QString tevkfineadjustzdialog::textFromSteps(int steps, const QString& type)
{
    const double perMm = isFinePitchType(type) ? double(kStepsPerMm) * kFinePitchFactor : double(kStepsPerMm);
    return QString::number(steps / perMm, 'f', 2);
}

// Call it once per dialog: each successful call adds its own pair of connections, and a doubled
// pair would send each command twice. Without a panel nothing is connected or sent.
bool tevkfineadjustzdialog::setSN(QString serialNumber)
{
    m_serialNumber = serialNumber;
    m_panel = findPanel(serialNumber);
    if (!m_panel) {
        showNoPrinter(serialNumber);
        close();
        return false;
    }
    using P = TevkPrintProcessWid;
    connect(this, qOverload<int>(&tevkfineadjustzdialog::sendUserCommand), m_panel.data(),
            qOverload<int>(&P::sendUserCommand));
    connect(this, qOverload<int, int>(&tevkfineadjustzdialog::sendUserCommand), m_panel.data(),
            qOverload<int, int>(&P::sendUserCommand));
    // Must follow the connections above, or the read command would reach no panel.
    emit sendUserCommand(kGetCompensation);
    return true;
}

// The panel pointer turns null when the panel is destroyed; the type is then an empty string.
QString tevkfineadjustzdialog::printerType() const
{
    // The steps per millimetre are the connected printer's, whatever printer the application has
    // selected for slicing.
    return m_panel ? m_panel->printerType() : QString();
}

void tevkfineadjustzdialog::receiveFeedback(int code, int value)
{
    // The same signal carries answers to other commands, whose values must not land in the field.
    if (code != kCompensationAnswer)
        return;
    m_pEdit->setText(textFromSteps(value, printerType()));
}

// After this a late answer can no longer overwrite the field. The receiver may already be gone,
// hence the check.
void tevkfineadjustzdialog::stopListening()
{
    if (m_receiver)
        disconnect(m_receiver.data(), qOverload<int, int>(&TevkPrinterReceiver::receiveFactoryFeedback), this,
                   &tevkfineadjustzdialog::receiveFeedback);
}

// An empty field keeps the dialog open for another try. A number is sent and ends the dialog with
// kSent, which differs from QDialog's Accepted and Rejected, so a caller can tell that a value
// went out. Text that is no number closes the dialog with nothing sent.
void tevkfineadjustzdialog::on_submit_clicked()
{
    const QString text = m_pEdit->text();
    // The validator still lets the user clear the field, so the empty case is caught here.
    if (text.isEmpty()) {
        QWidget* page = workspace();
        TevkMessageBox::info(page, page ? page->mapToGlobal(QPoint(0, 0)) : QPoint(), tr("Warning"),
                             tr("Value cannot be null or empty."), tr("OK"));
        return;
    }
    int steps = 0;
    if (stepsFromText(text, printerType(), &steps)) {
        emit sendUserCommand(kSetCompensation, steps);
        stopListening();
        done(kSent);
        return;
    }
    stopListening();
    close();
}

void tevkfineadjustzdialog::on_cancle_clicked()
{
    stopListening();
    close();
}
