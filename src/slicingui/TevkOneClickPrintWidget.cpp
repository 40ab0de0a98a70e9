#include "TevkOneClickPrintWidget.h"

#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

TevkOneClickPrintWidget::TevkOneClickPrintWidget(QWidget* parent, TevkSliceConfigureModel* model)
    : QFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("oneClickPrintWidget"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* form = new QFormLayout(this);
    m_resin = new QComboBox(this);
    m_resin->setObjectName(QStringLiteral("resinCombo"));
    m_thickness = new QComboBox(this);
    m_thickness->setObjectName(QStringLiteral("thicknessCombo"));
    m_ok = new QPushButton(tr("Print"), this);
    m_ok->setObjectName(QStringLiteral("oneClickOk"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("oneClickCancel"));
    m_cancel->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    form->addRow(tr("Resin"), m_resin);
    form->addRow(tr("Thickness"), m_thickness);
    form->addRow(buttons);
    if (m_model) {
        for (const auto& pair : m_model->getResinNamePairList())
            m_resin->addItem(pair.first, pair.second);
        const bool seriesC = TevkPrinterTypeMgr::isSeriesTORVUC(TevkPrinterTypeMgr::getInstance()->getPrinterType());
        const int at = m_resin->findData(m_model->getFirstResinSettingByType(seriesC).id);
        if (at >= 0)
            m_resin->setCurrentIndex(at);
    }
    fillThicknesses();
    connect(m_resin, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        fillThicknesses();
        emit changeResinType(m_resin->currentData().toInt());
    });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_resin->currentIndex() < 0 || m_thickness->currentIndex() < 0)
            return;
        m_running = true;
        m_ok->setEnabled(false);
        m_cancel->setEnabled(true);
        emit OkBtnClicked(m_resin->currentData().toInt(), m_thickness->currentData().toDouble());
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { emit CancelLayout(); });
}

TevkOneClickPrintWidget::~TevkOneClickPrintWidget() = default;

void TevkOneClickPrintWidget::setOnePrintDone(bool done)
{
    if (!done)
        return;
    m_running = false;
    m_ok->setEnabled(true);
    m_cancel->setEnabled(false);
}

void TevkOneClickPrintWidget::fillThicknesses()
{
    m_thickness->clear();
    if (!m_model || m_resin->currentIndex() < 0)
        return;
    for (const ThicknessItem& item : m_model->getResinSetting(m_resin->currentData().toInt()).thicknessSetting)
        m_thickness->addItem(item.thickness, item.thickness.toDouble());
}
