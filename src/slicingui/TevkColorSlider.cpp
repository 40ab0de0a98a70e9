#include "TevkColorSlider.h"

#include "TevkBoundingBoxf.h"
#include "TevkDefaultRanges.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Handle steps over the model height; fine enough for a 0.01 mm layer on a 200 mm plate.
constexpr int HandleSteps = 20000;

SliceInfo infoOf(const SliceSegment& s)
{
    SliceInfo i;
    i.preferenceName = s.preferenceName;
    i.resinType = s.resinType;
    i.thickness = s.thickness;
    i.exposure = s.exposure;
    i.cooldown = s.cooldown;
    i.pixelShrink = s.pixelShrink;
    i.flicker = s.flicker;
    i.flickerValue = s.flickerValue;
    i.flickerRatio = s.flickerRatio;
    i.ledPower = s.ledPower;
    i.speed = s.speed;
    i.height = s.height;
    i.infill = s.infill;
    i.pause = s.pause;
    i.jvx = s.jvx;
    i.offsetX = s.offsetX;
    i.offsetY = s.offsetY;
    return i;
}

} // namespace

TevkColorSlider::TevkColorSlider(QWidget* parent, TevkSliceConfigureModel* model) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("colorSlider"));
    setFixedWidth(40);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heightLabel = new QLabel(this);
    m_heightLabel->setObjectName(QStringLiteral("sliderHeightLabel"));
    m_handle = new QSlider(Qt::Vertical, this);
    m_handle->setRange(0, HandleSteps);
    m_handle->setValue(HandleSteps);
    layout->addWidget(m_heightLabel);
    layout->addWidget(m_handle, 1);
    connect(m_handle, &QSlider::valueChanged, this, &TevkColorSlider::onHandleMoved);
    const ResinSetting resin = m_model ? m_model->getFirstResinSettingByType(TevkPrinterTypeMgr::isSeriesTORVUC(
                                             TevkPrinterTypeMgr::getInstance()->getPrinterType()))
                                       : ResinSetting();
    rebuildDefaults(resin.id, 0.05);
}

TevkColorSlider::~TevkColorSlider() = default;

SliderInfo TevkColorSlider::sliderInfo() const
{
    SliderInfo info;
    info.segments = m_segments;
    info.firstLayerHeight = m_segments.isEmpty() ? 0.0 : m_segments.first().thickness * 0.5;
    info.modelHeight = m_modelHeightMm;
    return info;
}

void TevkColorSlider::setSegmentList(const QVector<SliceSegment>& segments)
{
    if (segments.isEmpty())
        return;
    m_segments = segments;
    m_edited = true;
    if (m_selected >= m_segments.size())
        m_selected = -1;
    announce();
}

void TevkColorSlider::setSelected(int index)
{
    m_selected = (index >= 0 && index < m_segments.size()) ? index : -1;
    emit handleHeightChanged(m_selected < 0 ? -500.0 : m_segments[m_selected].downRatio * m_modelHeightMm);
}

void TevkColorSlider::resetSegments()
{
    while (m_segments.size() > 3)
        m_segments.remove(1);
    if (m_selected >= m_segments.size())
        m_selected = -1;
    announce();
}

void TevkColorSlider::changeThickness(int resinType, double thicknessMm)
{
    m_edited = false;
    rebuildDefaults(resinType, thicknessMm);
}

void TevkColorSlider::rebuildDefaults(int resinType, double thicknessMm)
{
    const ResinSetting resin = m_model ? m_model->getResinSetting(resinType) : ResinSetting();
    m_segments = TevkDefaultRanges::build(resin, thicknessMm, m_modelHeightMm);
    m_selected = -1;
    announce();
}

void TevkColorSlider::onChanged(const TevkBoundingBoxf& box)
{
    const double height = box.valid() ? std::max(0.0, double(box.zMax)) : 0.0;
    if (height == m_modelHeightMm)
        return;
    m_modelHeightMm = height;
    // Untouched defaults follow the height so that the bottom range stays three layers.
    if (!m_edited && !m_segments.isEmpty())
        rebuildDefaults(m_segments.first().resinType, m_segments.first().thickness);
    else
        announce();
}

void TevkColorSlider::onOperationModeChanged(int mode)
{
    if (mode == 7)
        emit handlePositionChanged(m_handle->geometry().top());
    else
        emit hideConfigureView();
}

void TevkColorSlider::onResinTypeChanged(int resinType)
{
    if (m_segments.isEmpty())
        return;
    rebuildDefaults(resinType, m_segments.first().thickness);
}

void TevkColorSlider::applyInfo(int index, const SliceInfo& i)
{
    if (index < 0 || index >= m_segments.size())
        return;
    SliceSegment& s = m_segments[index];
    s.preferenceName = i.preferenceName;
    s.resinType = i.resinType;
    s.thickness = i.thickness;
    s.exposure = i.exposure;
    s.cooldown = i.cooldown;
    s.pixelShrink = i.pixelShrink;
    s.flicker = i.flicker;
    s.flickerValue = i.flickerValue;
    s.flickerRatio = i.flickerRatio;
    s.ledPower = i.ledPower;
    s.speed = i.speed;
    s.height = i.height;
    s.infill = i.infill;
    s.pause = i.pause;
    s.jvx = i.jvx;
    s.offsetX = i.offsetX;
    s.offsetY = i.offsetY;
    m_edited = true;
    announce();
}

void TevkColorSlider::updateUpParameter(SliceInfo info)
{
    applyInfo(m_selected < 0 ? m_segments.size() - 1 : m_selected, info);
}

void TevkColorSlider::updateDownParameter(SliceInfo info)
{
    applyInfo(m_selected < 0 ? 0 : std::max(0, m_selected - 1), info);
}

void TevkColorSlider::onInitFrinkValue(SliceInfo info)
{
    for (SliceSegment& s : m_segments) {
        s.flickerValue = info.flickerValue;
        s.flickerRatio = info.flickerRatio;
    }
    announce();
}

void TevkColorSlider::onHotKeyPressed(QKeyEvent* event)
{
    // Up and Down step the handle one layer while the slider is on screen.
    if (!isVisible() || !event || m_segments.isEmpty() || m_modelHeightMm <= 0.0)
        return;
    const int step = std::max(1, int(std::lround(m_segments.first().thickness / m_modelHeightMm * HandleSteps)));
    if (event->key() == Qt::Key_Up)
        m_handle->setValue(m_handle->value() + step);
    else if (event->key() == Qt::Key_Down)
        m_handle->setValue(m_handle->value() - step);
}

void TevkColorSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit handlePositionChanged(m_handle->geometry().top());
}

void TevkColorSlider::onHandleMoved(int value)
{
    const double height = m_modelHeightMm * value / HandleSteps;
    m_heightLabel->setText(QString::number(height, 'f', 2));
    emit handleHeightChanged(height);
}

void TevkColorSlider::announce()
{
    if (!m_segments.isEmpty()) {
        emit changeDownViewParameter(infoOf(m_segments.first()), true);
        emit changeUpViewParameter(infoOf(m_segments.last()), true);
    }
    SliderShowInfo show;
    for (const SliceSegment& s : m_segments) {
        SliderShowSegment item;
        item.top = s.upRatio * m_modelHeightMm;
        item.bottom = s.downRatio * m_modelHeightMm;
        // One colour per thickness, so that ranges of equal layers look alike.
        item.color = QColor::fromHsv(int(s.thickness * 2000.0) % 360, 120, 230);
        show.segments << item;
    }
    emit sliderShowInfoChanged(show);
    emit sliderInfoChanged(sliderInfo());
}
