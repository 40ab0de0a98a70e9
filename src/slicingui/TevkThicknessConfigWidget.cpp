#include "TevkThicknessConfigWidget.h"

#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

TevkThicknessConfigWidget::TevkThicknessConfigWidget(QWidget* parent, TevkSliceConfigureModel* model, bool upper)
    : QFrame(parent), m_model(model), m_upper(upper)
{
    setObjectName(upper ? QStringLiteral("upThicknessWidget") : QStringLiteral("downThicknessWidget"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* form = new QFormLayout(this);
    form->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(upper ? tr("Above the handle") : tr("Below the handle"), this);
    m_resin = new QComboBox(this);
    m_resin->setObjectName(QStringLiteral("resinCombo"));
    m_thickness = new QComboBox(this);
    m_thickness->setObjectName(QStringLiteral("thicknessCombo"));
    auto* preferences = new QPushButton(tr("Preferences"), this);
    form->addRow(title);
    form->addRow(tr("Resin"), m_resin);
    form->addRow(tr("Thickness"), m_thickness);
    form->addRow(preferences);
    connect(m_resin, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TevkThicknessConfigWidget::onResinChosen);
    connect(m_thickness, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TevkThicknessConfigWidget::onThicknessChosen);
    connect(preferences, &QPushButton::clicked, this, [this] {
        emit sendCurrentSliceInfo(m_info);
        emit execPreferenceDialog();
    });
    fillResins();
    hide();
}

TevkThicknessConfigWidget::~TevkThicknessConfigWidget() = default;

void TevkThicknessConfigWidget::fillResins()
{
    m_filling = true;
    m_resin->clear();
    if (m_model) {
        for (const auto& pair : m_model->getResinNamePairList())
            m_resin->addItem(pair.first, pair.second);
    }
    const int at = m_resin->findData(m_info.resinType);
    m_resin->setCurrentIndex(at < 0 ? 0 : at);
    m_filling = false;
    if (m_resin->count() > 0)
        fillThicknesses(m_resin->currentData().toInt());
}

void TevkThicknessConfigWidget::fillThicknesses(int resinId)
{
    m_filling = true;
    m_thickness->clear();
    if (m_model) {
        for (const ThicknessItem& item : m_model->getResinSetting(resinId).thicknessSetting)
            m_thickness->addItem(item.thickness, item.thickness.toDouble());
    }
    for (int i = 0; i < m_thickness->count(); ++i) {
        if (qFuzzyCompare(m_thickness->itemData(i).toDouble(), m_info.thickness))
            m_thickness->setCurrentIndex(i);
    }
    m_filling = false;
}

void TevkThicknessConfigWidget::initViewStatusByPrinterType()
{
    // The resins bound to the image-job series are offered first there.
    if (m_model) {
        const bool seriesC = TevkPrinterTypeMgr::isSeriesTORVUC(TevkPrinterTypeMgr::getInstance()->getPrinterType());
        m_info.resinType = m_model->getFirstResinSettingByType(seriesC).id;
    }
    fillResins();
    if (m_upper)
        emit initFrinkByPrinterType(m_info);
}

QString TevkThicknessConfigWidget::isValid(const QString& resinType, const QString& thickness)
{
    int resinId = -1;
    if (m_model) {
        for (const auto& pair : m_model->getResinNamePairList()) {
            if (pair.first == resinType)
                resinId = pair.second;
        }
    }
    if (resinId < 0)
        return tr("Unknown Resin Type: %1 .").arg(resinType);
    bool known = false;
    for (const ThicknessItem& item : m_model->getResinSetting(resinId).thicknessSetting)
        known = known || item.thickness == thickness;
    if (!known)
        return tr("Unknown Thickness: %1 .").arg(thickness);
    m_info.resinType = resinId;
    m_info.thickness = thickness.toDouble();
    fillResins();
    emit resinTypeChanged(resinId);
    emit updateParameterinMemory(m_info);
    return QString();
}

void TevkThicknessConfigWidget::slotExtension()
{
    emit sizeChanged();
}

void TevkThicknessConfigWidget::onChangeViewParameter(SliceInfo info, bool enabled)
{
    m_info = info;
    setEnabled(enabled);
    fillResins();
}

void TevkThicknessConfigWidget::onResinChosen(int index)
{
    if (m_filling || index < 0)
        return;
    m_info.resinType = m_resin->itemData(index).toInt();
    fillThicknesses(m_info.resinType);
    emit resinTypeChanged(m_info.resinType);
    emit widgetChanged();
}

void TevkThicknessConfigWidget::onThicknessChosen(int index)
{
    if (m_filling || index < 0)
        return;
    m_info.thickness = m_thickness->itemData(index).toDouble();
    emit updateParameterinMemory(m_info);
    emit widgetChanged();
}
