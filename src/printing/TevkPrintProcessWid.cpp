#include "TevkPrintProcessWid.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TevkPrintProcessWid::TevkPrintProcessWid(const QString& serialNumber, const QString& printerType, QWidget* parent)
    : QWidget(parent), m_serial(serialNumber), m_type(printerType)
{
    setObjectName("printProcess_" + serialNumber);
    setFixedSize(300, 160);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("%1  %2").arg(printerType, serialNumber), this);
    m_state = new QLabel(this);
    m_start = new QPushButton(tr("Print"), this);
    m_start->setObjectName("startPrint");
    layout->addWidget(title);
    layout->addWidget(m_state);
    layout->addStretch(1);
    layout->addWidget(m_start);
    connect(m_start, &QPushButton::clicked, this, [this] { emit startRequested(m_sliceFile); });
    setPrinterStatus(kStateUnknown);
    hide();
}

TevkPrintProcessWid::~TevkPrintProcessWid() = default;

void TevkPrintProcessWid::setPrinterStatus(int status)
{
    m_status = status;
    const bool ready = status == kStateUnknown || status == kStateFinished;
    m_state->setText(ready ? tr("Ready") : tr("Busy"));
}

void TevkPrintProcessWid::setSliceFilePath(const QString& path)
{
    m_sliceFile = path;
    m_start->setToolTip(QFileInfo(path).fileName());
}

void TevkPrintProcessWid::onMoving()
{
    // The least panel has no separate pop-up window: it is a child of the page container and
    // moves with it.
}
