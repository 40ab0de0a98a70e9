#include "TevkColorSlider.h"

#include "TevkBoundingBoxf.h"
#include "TevkDefaultRanges.h"
#include "TevkLayerPlan.h"
#include "TevkMessageCollection.h"
#include "TevkNumberField.h"
#include "TevkOperationMode.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceConfigureModel.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceSettingModel.h"
#include "TevkThicknessConfigWidget.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kDeselectedHeight = -500.0; // mm: below every plate, so the height line vanishes
// Ratios read from a project are compared with this much room: a file that wrote the shared
// boundary twice may round the two copies differently in the last places.
constexpr double kRatioTolerance = 1e-9;
// Thinner than any printer takes by a factor of ten; below it a range would hold absurd numbers of
// layers.
constexpr double kMinProjectThicknessMm = 0.001;
const QColor kEndStop(112, 176, 82); // 0.5 mm, the thickest a user's resin may offer
constexpr double kEndStopThicknessMm = 0.5;

void fillFromParameter(SliceSegment& s, const SliceParameter& p)
{
    TevkDefaultRanges::fillFromResin(s, p);
}

// A range's parameters as the panels take them.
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

TevkSlicePreferenceModel* userSets()
{
    return TevkSliceSettingManager::getInstance()->getSlicePreferenceModel();
}

// The reason a list cannot be a range list, or an empty text when it can.
QString brokenRule(const QVector<SliceSegment>& segments)
{
    if (segments.size() < 2)
        return QStringLiteral("it holds %1 range(s), at least two are needed").arg(segments.size());
    for (int i = 0; i < segments.size(); ++i) {
        const SliceSegment& s = segments.at(i);
        if (!std::isfinite(s.upRatio) || !std::isfinite(s.downRatio))
            return QStringLiteral("range %1 has a bound that is not a number").arg(i);
        if (!(s.upRatio > s.downRatio))
            return QStringLiteral("range %1 does not rise (%2 to %3)").arg(i).arg(s.downRatio).arg(s.upRatio);
        if (!std::isfinite(s.thickness) || !(s.thickness >= kMinProjectThicknessMm))
            return QStringLiteral("range %1 has the thickness %2 mm").arg(i).arg(s.thickness);
        if (i > 0 && std::abs(s.downRatio - segments.at(i - 1).upRatio) > kRatioTolerance)
            return QStringLiteral("range %1 starts at %2, not where range %3 ends (%4): a %5")
                .arg(i)
                .arg(s.downRatio)
                .arg(i - 1)
                .arg(segments.at(i - 1).upRatio)
                .arg(s.downRatio > segments.at(i - 1).upRatio ? QStringLiteral("gap") : QStringLiteral("overlap"));
    }
    if (std::abs(segments.first().downRatio) > kRatioTolerance)
        return QStringLiteral("range 0 starts at %1, not at 0").arg(segments.first().downRatio);
    if (std::abs(segments.last().upRatio - 1.0) > kRatioTolerance)
        return QStringLiteral("the last range ends at %1, not at 1").arg(segments.last().upRatio);
    return QString();
}

} // namespace

TevkColorSlider::TevkColorSlider(QWidget* parent, TevkSliceConfigureModel* model)
    : QWidget(parent), m_configModel(model)
{
    setObjectName(QStringLiteral("colorSlider"));
    setAutoFillBackground(true);
    setFixedWidth(kBarWidth);
    setMinimumHeight(kMinBarHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusPolicy(Qt::ClickFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::Window, QColor(176, 196, 222));
    setPalette(pal);

    m_layerEditBox = new QSpinBox(this);
    m_layerEditBox->setObjectName(QStringLiteral("LayerEditor"));
    m_layerEditBox->setFixedSize(kBarWidth, 20);
    m_layerEditBox->setFrame(false);
    m_layerEditBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_layerEditBox->setRange(0, 0);
    m_layerEditBox->hide();
    connect(m_layerEditBox, &QSpinBox::editingFinished, this, &TevkColorSlider::onEditingLayerFinished);

    m_printerType = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    init();
    registerColorMap();
    m_padding = 5;
    update();
    connect(TevkMessageCollection::getInstance(), &TevkMessageCollection::collectInfo, this,
            &TevkColorSlider::onCollectInfo);
    // Before the panels register: their own change of lists then finds the ranges already kept
    // to the new printer and shown.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

TevkColorSlider::~TevkColorSlider()
{
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    // The box finishes its editing when it loses the focus while QWidget deletes the children,
    // after this object's own members are gone: it must not reach onEditingLayerFinished then.
    disconnect(m_layerEditBox, nullptr, this, nullptr);
}

void TevkColorSlider::init()
{
    SliceSegment range;
    m_firstThree = SliceSegment();
    if (m_configModel) {
        const ResinSetting resin = m_configModel->getFirstResinSettingByType(
            TevkPrinterTypeMgr::isSeriesTORVUC(TevkPrinterTypeMgr::getInstance()->getPrinterType()));
        fillFromParameter(m_firstThree, resin.firstThree.parameter);
        m_firstThree.resinType = resin.id;
        fillFromParameter(range, resin.others.parameter);
        range.resinType = resin.id;
    }
    // Without resin data the record's own values stand in for both sets.
    range.upRatio = 1.0;
    range.downRatio = 0.0;
    range.preferenceName = QStringLiteral("Default");
    range.pause = false;
    m_firstThree.preferenceName = QStringLiteral("Default");
    m_firstThree.pause = false;
    m_segments = {range};
    if (m_configModel) {
        TevkDefaultRanges::keepToPrinter(m_firstThree, true, m_printerType, *m_configModel, userSets());
        keepToPrinter(0);
    }
}

void TevkColorSlider::keepToPrinter(int i)
{
    if (!m_configModel || i < 0 || i >= m_segments.size())
        return;
    TevkDefaultRanges::keepToPrinter(m_segments[i], i == 0 && m_firstThreeReady, m_printerType, *m_configModel,
                                     userSets());
}

void TevkColorSlider::updateType(const QString& type)
{
    // Told again of the type in force (a printer's panel opened, a start): the user's values stay.
    if (type == m_printerType)
        return;
    const QString from = m_printerType;
    m_printerType = type;
    if (!m_configModel || m_segments.isEmpty())
        return;
    const KeptRanges left = keptNow();
    m_kept.insert(from, left);
    // Judged against the type's own kept boundaries, not against how the type left found them:
    // a boundary changed on one printer and carried through others unchanged is still a change
    // to the type returned to, whichever way led back to it.
    const auto kept = m_kept.constFind(type);
    if (kept != m_kept.constEnd())
        putKept(*kept, userHandles() == userHandlesOf(kept->segments));
    else
        putKept(startFor(type), false);
    if (!m_firstThreeReady)
        TevkDefaultRanges::keepToPrinter(m_firstThree, true, m_printerType, *m_configModel, userSets());
    for (int i = 0; i < m_segments.size(); ++i)
        keepToPrinter(i);
    if (m_firstThreeReady)
        updateFirstThreeRatio();
    if (m_selected >= m_segments.size())
        deSelected();
    notifySliderInfo();
    updateHandleLayerNum();
    updateHandleLimitNum();
    emitViewParameters();
    update();
    const QString setAside = setAsideText(from, left);
    // The status bar shows what its width holds of a long word; the log keeps it whole.
    if (!setAside.isEmpty())
        qInfo().noquote() << "Printer changed to" << type << "-" << setAside;
    emit printerValuesSetAside(setAside);
}

TevkColorSlider::KeptRanges TevkColorSlider::keptNow() const
{
    KeptRanges now;
    now.segments = m_segments;
    now.firstThree = m_firstThree;
    now.firstThreeReady = m_firstThreeReady;
    return now;
}

QVector<double> TevkColorSlider::userHandlesOf(const QVector<SliceSegment>& segments)
{
    QVector<double> handles;
    for (int k = 2; k < segments.size(); ++k)
        handles << segments.at(k).downRatio;
    return handles;
}

namespace {
// A range's values without its place.
void takeValues(SliceSegment& range, const SliceSegment& values)
{
    const double up = range.upRatio;
    const double down = range.downRatio;
    range = values;
    range.upRatio = up;
    range.downRatio = down;
}
} // namespace

void TevkColorSlider::putKept(const KeptRanges& kept, bool handlesAsLeft)
{
    if (kept.segments.isEmpty())
        return;
    if (handlesAsLeft && kept.firstThreeReady == m_firstThreeReady) {
        m_segments = kept.segments;
        m_firstThree = kept.firstThree;
        return;
    }
    // The boundaries moved since: each range takes the values of the kept range its middle lies in,
    // the first-three range those of the kept first-three range.
    const SliceSegment& bottom = kept.firstThreeReady ? kept.segments.first() : kept.firstThree;
    const int firstUpper = kept.firstThreeReady && kept.segments.size() > 1 ? 1 : 0;
    const auto upperAt = [&](double ratio) -> const SliceSegment& {
        for (int i = firstUpper; i < kept.segments.size(); ++i) {
            if (ratio < kept.segments.at(i).upRatio)
                return kept.segments.at(i);
        }
        return kept.segments.last();
    };
    if (m_firstThreeReady) {
        takeValues(m_segments[0], bottom);
        for (int i = 1; i < m_segments.size(); ++i)
            takeValues(m_segments[i], upperAt((m_segments.at(i).downRatio + m_segments.at(i).upRatio) * 0.5));
    } else {
        takeValues(m_firstThree, bottom);
        for (SliceSegment& range : m_segments)
            takeValues(range, upperAt((range.downRatio + range.upRatio) * 0.5));
    }
}

TevkColorSlider::KeptRanges TevkColorSlider::startFor(const QString& type) const
{
    KeptRanges start;
    start.firstThreeReady = true;
    start.segments.resize(2);
    TevkDefaultRanges::startValues(type, *m_configModel, userSets(), start.segments[0], start.segments[1]);
    start.segments[0].upRatio = 0.0; // every range above the first-three range takes the second
    start.segments[1].downRatio = 0.0;
    return start;
}

QString TevkColorSlider::setAsideText(const QString& type, const KeptRanges& left) const
{
    if (!m_configModel)
        return QString();
    using Rules = TevkSliceSettingModel;
    const Rules::PrinterGroup group = Rules::printerGroup(type);
    const bool imageJob = group == Rules::PrinterGroup::ImageJob;
    const auto automatic = [](int value, const QString& unit) {
        return value == -1 ? tr("Auto") : QString::number(value) + unit;
    };
    const auto onOff = [](bool on) { return on ? tr("on") : tr("off"); };
    const auto speedName = [](int code) {
        switch (code) {
        case -1:
            return tr("Auto");
        case 3:
            return tr("High");
        case 5:
            return tr("Medium");
        case 10:
            return tr("Low");
        default:
            return QString::number(code);
        }
    };
    // The fields the panels of the type left show, by their labels, with the value as read there.
    struct Field
    {
        QString label;
        bool shown;
        std::function<QString(const SliceSegment&)> text;
    };
    const QVector<Field> fields{
        {tr("Thickness"), true, [](const SliceSegment& r) { return QString::number(r.thickness, 'f', 3) + " mm"; }},
        {tr("Exposure Time"), true,
         [exposureDecimals = TevkThicknessConfigWidget::exposureDecimals(type)](const SliceSegment& r) {
             // As the printer's field shows it, so the word names the value the job keeps.
             return TevkNumberField::format(double(r.exposure), exposureDecimals) + " s";
         }},
        {tr("Cool Down Time"), true, [&](const SliceSegment& r) { return automatic(r.cooldown, " s"); }},
        {tr("Edge Flickering"), group != Rules::PrinterGroup::Other,
         [&](const SliceSegment& r) { return onOff(r.flicker); }},
        {tr("Shrink"), true,
         [](const SliceSegment& r) { return QString::number(double(r.pixelShrink), 'f', 3) + " mm"; }},
        {tr("Offset X"), true, [](const SliceSegment& r) { return QString::number(double(r.offsetX), 'f', 4); }},
        {tr("Offset Y"), true, [](const SliceSegment& r) { return QString::number(double(r.offsetY), 'f', 4); }},
        {tr("Motor Speed"), !imageJob, [&](const SliceSegment& r) { return speedName(r.speed); }},
        {tr("Rise Height"), true, [&](const SliceSegment& r) { return automatic(r.height, " mm"); }},
        {tr("LED Power"), true, [](const SliceSegment& r) { return QString::number(r.ledPower); }},
        {tr("Infill"), !imageJob, [](const SliceSegment& r) { return QString::number(r.infill * 10) + "%"; }},
        {tr("JVX"), !imageJob, [&](const SliceSegment& r) { return onOff(r.jvx); }},
        {tr("Pause"), !imageJob, [&](const SliceSegment& r) { return onOff(r.pause); }},
    };
    QVector<SliceSegment> was = left.segments;
    if (!left.firstThreeReady)
        was.prepend(left.firstThree);
    QVector<SliceSegment> now = m_segments;
    if (!m_firstThreeReady)
        now.prepend(m_firstThree);
    // What each range of the type left held of the user's, as one text a range.
    QStringList setByRange;
    for (int i = 0; i < was.size(); ++i) {
        const SliceSegment& range = was.at(i);
        const bool bottom = i == 0;
        // What the range's own set gives on that printer: a value that differs was the user's.
        SliceSegment own = range;
        fillFromParameter(own, TevkDefaultRanges::preferenceOf(range, bottom, *m_configModel, userSets()));
        own.pause = false;
        Rules::keepToPrinter(own, type, m_configModel->getResinSetting(range.resinType).jvx);
        if (!bottom)
            Rules::startRange(own, type);
        QStringList items;
        for (const Field& field : fields) {
            if (!field.shown)
                continue;
            const QString value = field.text(range);
            if (value == field.text(own))
                continue;
            if (i < now.size() && value == field.text(now.at(i)))
                continue; // still shown as it was
            items << field.label + QLatin1Char(' ') + value;
        }
        setByRange << items.join(QStringLiteral(", "));
    }
    // Ranges that kept the same values are named together, so that the word stays short.
    QStringList said;
    QStringList parts;
    for (int i = 0; i < was.size(); ++i) {
        const QString& items = setByRange.at(i);
        if (items.isEmpty() || said.contains(items))
            continue;
        said << items;
        QVector<int> ranges;
        for (int j = i; j < was.size(); ++j) {
            if (setByRange.at(j) == items)
                ranges << j;
        }
        parts << tr("on %1: %2").arg(rangesInWords(was, left.firstThreeReady, ranges), items);
    }
    if (parts.isEmpty())
        return QString();
    return tr("%1 keeps what you set %2").arg(type, parts.join(QStringLiteral("; ")));
}

QVector<QPair<int, int>> TevkColorSlider::layerSpans(const QVector<SliceSegment>& ranges, bool placed) const
{
    QVector<QPair<int, int>> spans(ranges.size(), {0, 0});
    if (!placed || !(m_modelHeight > 0.0) || ranges.isEmpty())
        return spans;
    // The slicer's own walk, so that the numbers are those the handles showed.
    const TevkLayerPlan plan = TevkLayerPlan::make(ranges, ranges.first().thickness * 0.5, m_modelHeight);
    int number = 0;
    for (const TevkLayerPlan::Layer& layer : plan.layers()) {
        ++number;
        QPair<int, int>& span = spans[layer.segment];
        if (span.first == 0)
            span.first = number;
        span.second = number;
    }
    return spans;
}

QString TevkColorSlider::rangesInWords(const QVector<SliceSegment>& ranges, bool placed,
                                       const QVector<int>& which) const
{
    const QVector<QPair<int, int>> spans = layerSpans(ranges, placed);
    QStringList words;
    // Neighbouring ranges read as one span: "layers 4-90", not "layers 4-50, layers 51-90".
    QPair<int, int> run{0, 0};
    const auto closeRun = [&] {
        if (run.first > 0)
            words << (run.first == run.second ? tr("layer %1").arg(run.first)
                                              : tr("layers %1-%2").arg(run.first).arg(run.second));
        run = {0, 0};
    };
    for (int i : which) {
        const QPair<int, int> span = spans.at(i);
        if (span.first > 0) {
            if (run.first > 0 && span.first == run.second + 1) {
                run.second = span.second;
            } else {
                closeRun();
                run = span;
            }
            continue;
        }
        closeRun();
        // Without layers to count: before the first model height, or a range the walk passes over.
        if (i == 0)
            words << tr("the first 3 layers");
        else if (!placed && ranges.size() == 2)
            words << tr("the other layers");
        else if (m_modelHeight > 0.0)
            words << tr("%1-%2 mm")
                         .arg(ranges.at(i).downRatio * m_modelHeight, 0, 'f', 2)
                         .arg(ranges.at(i).upRatio * m_modelHeight, 0, 'f', 2);
        else
            words << tr("range %1").arg(i + 1);
    }
    closeRun();
    return words.join(QStringLiteral(", "));
}

void TevkColorSlider::registerColorMap()
{
    m_colorMap.clear();
    m_colorMap.insert(0.01, QColor(176, 96, 36));
    m_colorMap.insert(0.025, QColor(158, 94, 135));
    m_colorMap.insert(0.05, QColor(128, 84, 192));
    m_colorMap.insert(0.075, QColor(60, 49, 213));
    m_colorMap.insert(0.1, QColor(1, 148, 200));
    m_colorMap.insert(0.15, QColor(17, 196, 178));
    m_colorMap.insert(0.2, QColor(148, 161, 83));
    m_colorMap.insert(0.3, QColor(61, 151, 76));
}

QColor TevkColorSlider::colorOfThickness(double thickness) const
{
    const auto exact = m_colorMap.constFind(thickness);
    if (exact != m_colorMap.constEnd())
        return *exact;
    if (m_colorMap.isEmpty() || !std::isfinite(thickness))
        return kEndStop;
    // Outside the stops (no panel offers such a thickness) the nearest stop's colour.
    if (thickness < m_colorMap.firstKey())
        return m_colorMap.first();
    if (thickness > kEndStopThicknessMm)
        return kEndStop;
    double lowKey = m_colorMap.firstKey();
    QColor low = m_colorMap.first();
    double highKey = kEndStopThicknessMm;
    QColor high = kEndStop;
    for (auto it = m_colorMap.constBegin(); it != m_colorMap.constEnd(); ++it) {
        if (it.key() <= thickness) {
            lowKey = it.key();
            low = it.value();
        } else {
            highKey = it.key();
            high = it.value();
            break;
        }
    }
    const float lo = float(lowKey);
    const float hi = float(highKey);
    const float f = (float(thickness) - lo) / (hi - lo);
    return interpolate(low, high, f);
}

QColor TevkColorSlider::interpolate(QColor c1, QColor c2, float f)
{
    const QColor a = c1.toHsv();
    const QColor b = c2.toHsv();
    const auto blend = [f](int x, int y) { return int(float(x) + float(y - x) * f); };
    const int h = std::max(0, std::min(359, blend(a.hsvHue(), b.hsvHue())));
    const int s = std::max(0, std::min(255, blend(a.hsvSaturation(), b.hsvSaturation())));
    const int v = std::max(0, std::min(255, blend(a.value(), b.value())));
    return QColor::fromHsv(h, s, v, 255).toRgb();
}

// ---- the range list --------------------------------------------------------------------------

bool TevkColorSlider::setSegmentList(const QVector<SliceSegment>& segments)
{
    // A project without ranges (made before they were stored) keeps the bar as it is, silently.
    if (segments.isEmpty())
        return false;
    const QString broken = brokenRule(segments);
    if (!broken.isEmpty()) {
        qWarning().noquote() << "Layer ranges not taken:" << broken;
        return false;
    }
    m_segments = segments;
    // A project saved for another printer carries that printer's values where this one's panels
    // show none.
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_configModel)
            TevkDefaultRanges::keepToPrinter(m_segments[i], i == 0, m_printerType, *m_configModel, userSets());
    }
    // The list's range 0 is its first-three range: a first model height arriving after it must
    // keep that range's top, not put a second first-three range below it.
    m_firstThreeReady = true;
    // A selection beyond the new list would point at no handle.
    if (m_selected >= m_segments.size())
        m_selected = -1;
    notifySliderInfo();
    updateHandleLimitNum();
    updateHandleLayerNum();
    update();
    return true;
}

void TevkColorSlider::setSelected(int k)
{
    // Handle 0 does not exist, nor one past the list: both mean no handle.
    if (k < 1 || k >= m_segments.size())
        k = -1;
    m_selected = k;
    if (k == -1) {
        emit handleHeightChanged(kDeselectedHeight);
        emit hideConfigureView();
    } else {
        emit changeUpViewParameter(spawnSliceInfo(k), false);
        emit changeDownViewParameter(spawnSliceInfo(k - 1), k == 1);
        emit handlePositionChanged(handlePixelY(k));
        emit handleHeightChanged(m_segments.at(k).downRatio * m_modelHeight);
        if (m_configureViewEnabled)
            emit showConfigureView();
    }
    updateHandleLimitNum();
    updateHandleLayerNum();
    update();
}

void TevkColorSlider::deSelected()
{
    m_selected = -1;
    emit handleHeightChanged(kDeselectedHeight);
    emit hideConfigureView();
    updateHandleLimitNum();
    updateHandleLayerNum();
    update();
}

bool TevkColorSlider::canOperation() const
{
    return isSelected() && m_selected != 1 && isVisible();
}

void TevkColorSlider::setPadding(int padding)
{
    m_padding = padding;
    update();
}

double TevkColorSlider::getFirstLayerHeight() const
{
    return m_segments.isEmpty() ? 0.0 : m_segments.first().thickness * 0.5;
}

SliceInfo TevkColorSlider::spawnSliceInfo(int index) const
{
    if (index < 0 || index >= m_segments.size())
        return SliceInfo();
    return infoOf(m_segments.at(index));
}

void TevkColorSlider::applyInfo(SliceSegment& s, const SliceInfo& i)
{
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
}

SliderInfo TevkColorSlider::sliderInfo() const
{
    SliderInfo info;
    info.segments = m_segments;
    info.firstLayerHeight = getFirstLayerHeight();
    info.modelHeight = m_modelHeight;
    return info;
}

SliderShowInfo TevkColorSlider::sliderShowInfo() const
{
    SliderShowInfo show;
    show.segments.reserve(m_segments.size());
    for (const SliceSegment& s : m_segments) {
        SliderShowSegment item;
        item.top = s.upRatio * m_modelHeight;
        item.bottom = s.downRatio * m_modelHeight;
        item.color = colorOfThickness(s.thickness);
        show.segments << item;
    }
    return show;
}

void TevkColorSlider::notifySliderInfo()
{
    emit sliderInfoChanged(sliderInfo());
    emit sliderShowInfoChanged(sliderShowInfo());
}

void TevkColorSlider::emitViewParameters()
{
    // Before the first model height the upper panel edits the one range (updateUpParameter): it
    // shows that one, the lower panel the first-three range still to come.
    if (!m_firstThreeReady && m_segments.size() == 1) {
        emit changeUpViewParameter(spawnSliceInfo(0), false);
        emit changeDownViewParameter(infoOf(m_firstThree), true);
        return;
    }
    if (!isSelected())
        return;
    emit changeUpViewParameter(spawnSliceInfo(m_selected), false);
    emit changeDownViewParameter(spawnSliceInfo(m_selected - 1), m_selected == 1);
}

// ---- layer numbers ---------------------------------------------------------------------------

quint32 TevkColorSlider::layersThrough(int last) const
{
    if (last < 0 || m_segments.isEmpty())
        return 0;
    // The slicer's own walk, so that the number shown is the layer the job will have there.
    const TevkLayerPlan plan = TevkLayerPlan::make(m_segments, getFirstLayerHeight(), m_modelHeight);
    quint32 count = 0;
    for (const TevkLayerPlan::Layer& layer : plan.layers()) {
        if (layer.segment > last)
            break;
        ++count;
    }
    return count;
}

void TevkColorSlider::updateHandleLayerNum()
{
    if (!isSelected())
        m_handleLayerNum = 0;
    else
        m_handleLayerNum = std::max<quint32>(1, layersThrough(m_selected - 1));
    update();
}

TevkColorSlider::HandleSpan TevkColorSlider::handleSpan() const
{
    HandleSpan span;
    if (!isSelected() || !(m_modelHeight > 0.0))
        return span;
    const int k = m_selected;
    // The same steps as the slicer's walk (TevkLayerPlan), summed in the same order, so that a
    // boundary placed between two of these heights gives exactly the layers counted here.
    double z = getFirstLayerHeight();
    for (int j = 0; j <= k - 2; ++j) {
        const SliceSegment& s = m_segments.at(j);
        if (!(s.thickness > 0.0))
            return span;
        const double top = s.upRatio * m_modelHeight;
        for (; z < top; z += s.thickness) {
            if (++span.layersBefore > quint32(TevkLayerPlan::kMaxLayers))
                return HandleSpan();
        }
    }
    const double thickness = m_segments.at(k - 1).thickness;
    if (!(thickness > 0.0) || !std::isfinite(z))
        return HandleSpan();
    const double top = m_segments.at(k).upRatio * m_modelHeight;
    for (; z < top; z += thickness) {
        if (span.steps.size() > TevkLayerPlan::kMaxLayers)
            return HandleSpan();
        span.steps << z;
    }
    return span;
}

void TevkColorSlider::updateHandleLimitNum()
{
    const HandleSpan span = handleSpan();
    if (!isSelected()) {
        m_handleLimitMin = 0;
        m_handleLimitMax = 0;
    } else if (!span.movable()) {
        // No place leaves a layer to both ranges: the handle stays where it is.
        m_handleLimitMin = m_handleLayerNum;
        m_handleLimitMax = m_handleLayerNum;
    } else {
        // At least one layer of the range below and one of the range above. The limit counts
        // layers of the range below only: the range above may be thinner or thicker, and a typed
        // number is turned into a height with the thickness below.
        m_handleLimitMin = span.layersBefore + 1;
        m_handleLimitMax = span.layersBefore + quint32(span.steps.size() - 1);
    }
    m_layerEditBox->setMaximum(int(std::min<quint32>(m_handleLimitMax, quint32(INT32_MAX))));
    m_layerEditBox->setMinimum(int(std::min<quint32>(m_handleLimitMin, quint32(INT32_MAX))));
}

bool TevkColorSlider::moveHandleToLayer(qint64 layer)
{
    const HandleSpan span = handleSpan();
    if (!span.movable())
        return false;
    const qint64 n = std::max<qint64>(1, std::min<qint64>(layer - span.layersBefore, span.steps.size() - 1));
    const SliceSegment& below = m_segments.at(m_selected - 1);
    const double current = m_segments.at(m_selected).downRatio;
    // Layers of the range below as it stands: those of its steps under the boundary.
    const double currentMm = current * m_modelHeight;
    qint64 had = 0;
    while (had < span.steps.size() && span.steps.at(int(had)) < currentMm)
        ++had;
    // The boundary keeps its place between two layers, moved by whole layers of the range below;
    // when that does not land between the right two steps (the range below had no layer, or
    // rounding put it on a step), it goes half way between them.
    double r = current + double(n - had) * below.thickness / m_modelHeight;
    const auto holds = [&](double ratio) {
        const double mm = ratio * m_modelHeight;
        return span.steps.at(int(n - 1)) < mm && mm < span.steps.at(int(n));
    };
    if (had < 1 || !holds(r))
        r = (span.steps.at(int(n - 1)) + span.steps.at(int(n))) * 0.5 / m_modelHeight;
    if (r == current)
        return false;
    setHandleRatio(r);
    return true;
}

// ---- operations on ranges --------------------------------------------------------------------

void TevkColorSlider::setHandleRatio(double ratio)
{
    if (!isSelected())
        return;
    // Past a neighbouring handle a range would turn over and the list would no longer tile the
    // height: the slicer would walk above the model and a project saved so could not be opened.
    if (!std::isfinite(ratio) || !(ratio > m_segments.at(m_selected - 1).downRatio) ||
        !(ratio < m_segments.at(m_selected).upRatio))
        return;
    m_segments[m_selected].downRatio = ratio;
    m_segments[m_selected - 1].upRatio = ratio;
    notifySliderInfo();
    emit handlePositionChanged(ratioToPixelY(ratio));
    emit handleHeightChanged(ratio * m_modelHeight);
    updateHandleLayerNum();
    updateHandleLimitNum();
}

void TevkColorSlider::addSegment(double ratio)
{
    for (int i = 0; i < m_segments.size(); ++i) {
        SliceSegment& range = m_segments[i];
        if (range.downRatio < ratio && ratio < range.upRatio) {
            SliceSegment upper = range;
            upper.downRatio = ratio;
            range.upRatio = ratio;
            m_segments.insert(i + 1, upper);
            // A boundary below the selected handle moves it up one index.
            if (m_selected > i)
                ++m_selected;
            break;
        }
    }
    notifySliderInfo();
}

void TevkColorSlider::deleteSegment(int k)
{
    if (m_segments.size() <= 1 || k < 1 || k >= m_segments.size())
        return;
    if (k == m_selected)
        deSelected();
    m_segments[k - 1].upRatio = m_segments.at(k).upRatio;
    m_segments.remove(k);
    // The handles above move down one index; the selection stays on its boundary.
    if (m_selected > k)
        --m_selected;
    notifySliderInfo();
    if (isSelected()) {
        updateHandleLimitNum();
        updateHandleLayerNum();
    }
}

void TevkColorSlider::resetSegments()
{
    const bool removing = m_segments.size() > 3;
    while (m_segments.size() > 3)
        m_segments.remove(m_segments.size() - 3);
    if (m_segments.isEmpty())
        return;
    // The ranges that remain close the gaps left: each starts where the one below ends.
    m_segments.first().downRatio = 0.0;
    for (int i = 1; i < m_segments.size(); ++i)
        m_segments[i].downRatio = m_segments.at(i - 1).upRatio;
    m_segments.last().upRatio = 1.0;
    if (removing && m_selected >= 0)
        deSelected();
    notifySliderInfo();
    updateHandleLimitNum();
    updateHandleLayerNum();
    update();
}

void TevkColorSlider::changeThickness(int resinType, double thickness)
{
    const ThicknessSetting items =
        m_configModel ? m_configModel->getRecommendExposureList(resinType) : ThicknessSetting();
    bool found = false;
    float first = 0.1f;
    float other = 0.1f;
    for (const ThicknessItem& item : items) {
        if (std::abs(item.thickness.toFloat() - float(thickness)) < 0.00001f) {
            first = item.firstThreeExposure.toFloat();
            other = item.exposure.toFloat();
            found = true;
        }
    }
    // An exposure for another thickness is worse than the one the range has: keep it.
    if (!found)
        qInfo().noquote() << "No exposure for" << thickness << "mm in resin" << resinType
                          << "- the ranges keep their exposures";
    for (int i = 0; i < m_segments.size(); ++i) {
        m_segments[i].thickness = thickness;
        if (found)
            m_segments[i].exposure = i == 0 ? first : other;
    }
    notifySliderInfo();
    emitViewParameters();
    updateHandleLimitNum();
    updateHandleLayerNum();
}

// ---- model height and the first-three range --------------------------------------------------

void TevkColorSlider::onChanged(const TevkBoundingBoxf& box)
{
    if (box.valid())
        setModelHeight(double(box.zMax));
    else
        update();
}

void TevkColorSlider::setModelHeight(double heightMm)
{
    if (!(heightMm > 0.0) || !std::isfinite(heightMm)) {
        update();
        return;
    }
    m_modelHeight = heightMm;
    if (m_firstThreeReady)
        updateFirstThreeRatio();
    else
        initFirstThreeSegment();
    updateHandleLayerNum();
    updateHandleLimitNum();
    notifySliderInfo();
    if (isSelected())
        emit handleHeightChanged(heightMm * m_segments.at(m_selected).downRatio);
    update();
}

void TevkColorSlider::initFirstThreeSegment()
{
    if (m_firstThreeReady || !(m_modelHeight > 0.0) || m_segments.isEmpty())
        return;
    const double r = 3.0 * m_firstThree.thickness / m_modelHeight;
    SliceSegment first = m_firstThree;
    first.upRatio = r;
    first.downRatio = 0.0;
    m_segments.first().downRatio = r;
    m_segments.insert(0, first);
    m_firstThreeReady = true;
    setSelected(1);
    notifySliderInfo();
}

void TevkColorSlider::updateFirstThreeRatio()
{
    if (m_segments.size() < 2 || !(m_modelHeight > 0.0))
        return;
    const double r = 3.0 * m_segments.first().thickness / m_modelHeight;
    for (int i = 2; i < m_segments.size();) {
        if (m_segments.at(i).downRatio < r) {
            if (i == m_selected)
                deSelected();
            m_segments[i - 1].upRatio = m_segments.at(i).upRatio;
            m_segments.remove(i);
            if (m_selected > i)
                --m_selected;
        } else {
            ++i;
        }
    }
    m_segments[0].upRatio = r;
    m_segments[0].downRatio = 0.0;
    m_segments[1].downRatio = r;
    if (isSelected())
        emit handleHeightChanged(m_segments.at(m_selected).downRatio * m_modelHeight);
}

// ---- from the panels and the workspace -------------------------------------------------------

void TevkColorSlider::updateUpParameter(SliceInfo info)
{
    int target = -1;
    if (isSelected())
        target = m_selected;
    else if (m_segments.size() == 1)
        target = 0;
    if (target < 0)
        return;
    applyInfo(m_segments[target], info);
    keepToPrinter(target);
    notifySliderInfo();
    // A new thickness above the handle moves the layer numbers and limits with it.
    updateHandleLayerNum();
    updateHandleLimitNum();
}

void TevkColorSlider::updateDownParameter(SliceInfo info)
{
    if (!isSelected())
        return;
    applyInfo(m_segments[m_selected - 1], info);
    keepToPrinter(m_selected - 1);
    if (m_firstThreeReady)
        updateFirstThreeRatio();
    notifySliderInfo();
    updateHandleLayerNum();
    updateHandleLimitNum();
    update();
}

void TevkColorSlider::onInitFrinkValue(SliceInfo info)
{
    for (SliceSegment& s : m_segments) {
        s.flicker = info.flicker;
        s.flickerValue = info.flickerValue;
        s.flickerRatio = info.flickerRatio;
    }
}

void TevkColorSlider::onResinTypeChanged(int id)
{
    if (!m_configModel || m_segments.isEmpty())
        return;
    const ResinSetting setting = m_configModel->getResinSetting(id);
    if (!m_firstThreeReady) {
        // No range changes yet, but the first-three range made with the first model height must
        // be this resin's, not the one the bar started with.
        fillFromParameter(m_firstThree, setting.firstThree.parameter);
        m_firstThree.pause = setting.firstThree.parameter.pause;
        m_firstThree.preferenceName = QStringLiteral("Default");
        m_firstThree.resinType = id;
        TevkDefaultRanges::keepToPrinter(m_firstThree, true, m_printerType, *m_configModel, userSets());
        return;
    }
    SliceSegment& first = m_segments.first();
    fillFromParameter(first, setting.firstThree.parameter);
    first.pause = setting.firstThree.parameter.pause;
    first.preferenceName = QStringLiteral("Default");
    first.resinType = id;
    for (int i = 1; i < m_segments.size(); ++i) {
        SliceSegment& s = m_segments[i];
        fillFromParameter(s, setting.others.parameter);
        s.pause = setting.others.parameter.pause;
        s.preferenceName = QStringLiteral("Default");
        s.resinType = id;
    }
    for (int i = 0; i < m_segments.size(); ++i)
        keepToPrinter(i);
    // The slicer hears of ranges only through the list sent: a panel's own update came before
    // this change and carried one range of the old resin, so the whole list goes now. Range 0's
    // thickness may differ, which moves its top.
    updateFirstThreeRatio();
    notifySliderInfo();
    updateHandleLayerNum();
    updateHandleLimitNum();
    emitViewParameters();
    update();
}

void TevkColorSlider::onOperationModeChanged(int mode)
{
    // The panels beside a selected handle are shown in the slicing mode only.
    if (mode == TevkOperationMode::SliceMode) {
        m_configureViewEnabled = true;
        if (isSelected())
            emit showConfigureView();
    } else {
        m_configureViewEnabled = false;
        emit hideConfigureView();
    }
}

void TevkColorSlider::onCollectInfo()
{
    if (m_segments.isEmpty() || !m_configModel)
        return;
    TevkMessageCollection::getInstance()->setResinType(
        m_configModel->getResinSetting(m_segments.first().resinType).name);
}

void TevkColorSlider::onEditingLayerFinished()
{
    // The box also finishes when it loses the focus on being hidden; only an open box moves.
    if (!isSelected() || !m_layerEditBox->isVisible() || !(m_modelHeight > 0.0))
        return;
    const int typed = m_layerEditBox->value();
    m_layerEditBox->hide();
    moveHandleToLayer(typed);
    update();
}

void TevkColorSlider::onHotKeyPressed(QKeyEvent* event)
{
    if (!event)
        return;
    const int key = event->key();
    if (key == Qt::Key_Minus || key == Qt::Key_Equal) {
        if (!canOperation() || !(m_modelHeight > 0.0))
            return;
        const bool down = key == Qt::Key_Minus;
        // The layers really below the handle: the number shown says 1 over an empty range.
        const qint64 below = layersThrough(m_selected - 1);
        if (down ? !(below > qint64(m_handleLimitMin)) : !(below < qint64(m_handleLimitMax)))
            return;
        if (!moveHandleToLayer(below + (down ? -1 : 1)))
            return;
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (canOperation())
            deleteSegment(m_selected);
    }
    update();
}

// ---- drawing and the mouse -------------------------------------------------------------------

int TevkColorSlider::ratioToPixelY(double ratio) const
{
    return int(m_padding + (height() - 2 * m_padding) * (1.0 - ratio));
}

double TevkColorSlider::pixelYToRatio(int y) const
{
    const int span = height() - 2 * m_padding;
    if (span <= 0)
        return 0.0;
    return 1.0 - double(y - m_padding) / double(span);
}

int TevkColorSlider::handlePixelY(int k) const
{
    if (k < 1 || k >= m_segments.size())
        return -1;
    return ratioToPixelY(m_segments.at(k).downRatio);
}

QPoint TevkColorSlider::numberPosition() const
{
    if (!isSelected())
        return QPoint(-1, -1);
    const int position = handlePixelY(m_selected);
    const int top = ratioToPixelY(m_segments.last().upRatio);
    return QPoint(m_padding + 2, position < top + 22 ? position + 18 : position - 11);
}

int TevkColorSlider::hitHandle(int y) const
{
    for (int k = 1; k < m_segments.size(); ++k) {
        const int position = handlePixelY(k);
        if (position - kHandleHalfHit < y && y < position + kHandleHalfHit)
            return k;
    }
    return -1;
}

void TevkColorSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBlock(&painter);
    drawHandle(&painter);
    drawNumber(&painter);
}

void TevkColorSlider::drawBlock(QPainter* painter)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    const int left = m_padding;
    const int width = kBarWidth - 2 * m_padding;
    for (const SliceSegment& s : m_segments) {
        const int top = ratioToPixelY(s.upRatio);
        const int bottom = ratioToPixelY(s.downRatio); // exclusive
        if (bottom > top && width > 0)
            painter->fillRect(QRect(left, top, width, bottom - top), colorOfThickness(s.thickness));
    }
    painter->restore();
}

void TevkColorSlider::drawHandle(QPainter* painter)
{
    static const QPixmap firstDefault(QStringLiteral(":/image/slider_first_default.png"));
    static const QPixmap firstCurrent(QStringLiteral(":/image/slider_first_current.png"));
    static const QPixmap otherDefault(QStringLiteral(":/image/slider_default.png"));
    static const QPixmap otherCurrent(QStringLiteral(":/image/slider_current.png"));
    for (int k = 1; k < m_segments.size(); ++k) {
        const bool current = k == m_selected;
        const QPixmap& image =
            k == 1 ? (current ? firstCurrent : firstDefault) : (current ? otherCurrent : otherDefault);
        const int x = (kBarWidth - image.width()) / 2;
        const int y = handlePixelY(k) - image.height() / 2;
        painter->drawPixmap(x, y, image);
    }
}

void TevkColorSlider::drawNumber(QPainter* painter)
{
    if (!isSelected())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter->setPen(QPen(Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter->font();
    font.setPixelSize(12);
    font.setWeight(75);
    font.setFamily(QStringLiteral("Calibri"));
    painter->setFont(font);
    painter->drawText(numberPosition(), QString::number(m_handleLayerNum));
    painter->restore();
}

void TevkColorSlider::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    const int y = int(std::lround(event->localPos().y()));
    setSelected(hitHandle(y));
    emit handlePositionChanged(y);
}

void TevkColorSlider::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void TevkColorSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed && canOperation()) {
        const int y = int(std::lround(event->localPos().y()));
        // The handle stops where the range below would lose its last layer or the range above
        // its only one; a drag does not snap to layers inside that band.
        const HandleSpan span = handleSpan();
        if (span.movable()) {
            const double lowMm = span.steps.first() + kEdgeGapMm;
            const double highMm = span.steps.last() - kEdgeGapMm;
            const double mm = std::max(lowMm, std::min(highMm, pixelYToRatio(y) * m_modelHeight));
            setHandleRatio(mm / m_modelHeight);
        }
    }
    update();
}

void TevkColorSlider::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int y = int(std::lround(event->localPos().y()));
    if (hitHandle(y) >= 1) {
        if (canOperation()) {
            m_layerEditBox->move(0, handlePixelY(m_selected) - kHandleHalfHit);
            m_layerEditBox->setValue(int(std::min<quint32>(m_handleLayerNum, quint32(INT32_MAX))));
            m_layerEditBox->show();
            m_layerEditBox->setFocus();
            m_layerEditBox->selectAll();
        }
        update();
        return;
    }
    const double r = pixelYToRatio(y);
    if (m_segments.size() >= 2 && r > m_segments.at(1).downRatio)
        addSegment(r);
    update();
}

void TevkColorSlider::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isSelected())
        emit handlePositionChanged(handlePixelY(m_selected));
}

void TevkColorSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isSelected())
        emit handlePositionChanged(handlePixelY(m_selected));
}
