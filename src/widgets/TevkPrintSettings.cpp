/*
 * Builds and paints a frameless dialog of fixed size. The constructor prepares the window and
 * calls init(), which creates the widgets, connects the two buttons and applies the layout. Each
 * slot stores its result in m_deviceType and then closes the dialog, so the choice outlives the
 * visible window. The background is painted by hand in layers: shadow, white body, blue band.
 */
#include "TevkPrintSettings.h"

#include "TevkPrinterType.h"
#include "TevkPushButton.h"
#include "TevkShadowPainter.h"
#include "TevkTextButton.h"
#include "TevkWindowDrag.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kDragZoneHeight = 31; // rows from the top that start a drag
constexpr int kHeaderHeight = 50;   // the painted blue band, deeper than the drag zone
constexpr int kBodyInset = 12;
} // namespace

TevkPrintSettings::TevkPrintSettings(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    // Without a system title bar the dialog supplies its own drag zone: a point at y 30 is
    // accepted, one at y 31 is not.
    TevkWindowDrag::install(this, [](const QPoint& at) { return at.y() < kDragZoneHeight; });
    init();
}

TevkPrintSettings::~TevkPrintSettings() = default;

// Called from the constructor. Each call creates a new set of widgets and connections, so it is
// not a way to refresh the dialog.
void TevkPrintSettings::init()
{
    auto* headerRow = new QHBoxLayout;
    auto* header = new QLabel(tr("Printer Settings"));
    header->setFixedHeight(23);
    header->setObjectName(QStringLiteral("dlg_header_label"));
    headerRow->addWidget(header, 0, Qt::AlignLeft);
    m_closeButton = new TevkPushButton;
    headerRow->addWidget(m_closeButton, 0, Qt::AlignRight);

    auto* printerRow = new QHBoxLayout;
    m_printerLabel = new QLabel(tr("Printer"));
    m_printerLabel->setFixedWidth(85);
    printerRow->addWidget(m_printerLabel);
    m_typeBox = new QComboBox;
    m_typeBox->setFixedWidth(200);
    // The shown text of the second item is not the type name it stands for.
    m_typeBox->addItem(QStringLiteral("TORVU"), TevkPrinterType::TORVU);
    m_typeBox->addItem(QStringLiteral("TORVU+"), TevkPrinterType::TORVU_PLUS);
    printerRow->addWidget(m_typeBox);

    auto* buttonRow = new QHBoxLayout;
    m_okButton = new TevkTextButton;
    m_okButton->setDefault(true);
    m_okButton->setText(tr("OK"));
    m_okButton->setFixedSize(95, 23);
    buttonRow->addWidget(m_okButton);

    m_mainLayout = new QVBoxLayout;
    m_mainLayout->setContentsMargins(10, 10, 10, 0);
    m_mainLayout->addLayout(headerRow);
    m_mainLayout->addSpacing(30);
    m_mainLayout->addLayout(printerRow);
    m_mainLayout->addSpacing(50);
    m_mainLayout->addLayout(buttonRow);
    m_mainLayout->addSpacing(20);

    connect(m_okButton, &TevkTextButton::clicked, this, &TevkPrintSettings::on_submit_clicked);
    connect(m_closeButton, &TevkPushButton::clicked, this, &TevkPrintSettings::on_cancle_clicked);

    // Loading with false makes the button fix its own size to one frame of the strip.
    m_closeButton->loadPixmap(QStringLiteral(":/image/logwin_close"), false);
    setFixedSize(320, 210);
    // The widgets were created without a parent; installing the layout makes them children of the
    // dialog, which then deletes them.
    setLayout(m_mainLayout);
}

// Reads the type stored as the item's data, not the text shown: choosing "TORVU+" yields
// TevkPrinterType::TORVU_PLUS. close() makes a visible QDialog finish as rejected, so the result
// of exec() does not tell OK from the cross.
void TevkPrintSettings::on_submit_clicked()
{
    m_deviceType = m_typeBox->currentData(Qt::UserRole).toString();
    close();
}

// Replaces any earlier choice with TORVU. Escape is handled by QDialog without this slot and
// leaves m_deviceType as it was.
void TevkPrintSettings::on_cancle_clicked()
{
    m_deviceType = TevkPrinterType::TORVU;
    close();
}

void TevkPrintSettings::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void TevkPrintSettings::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawShadow(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255));
    // At 320 x 210 the body is 296 x 186 pixels from (12, 12), leaving the shadow visible around
    // it.
    painter.drawRect(kBodyInset, kBodyInset, width() - 2 * kBodyInset, height() - 2 * kBodyInset);
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222));
    // With the one-pixel pen this covers the full width and kHeaderHeight rows.
    painter.drawRect(0, 0, width() - 1, kHeaderHeight - 1);
}
