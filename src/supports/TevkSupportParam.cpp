/*
 * Stores the current support settings and tells registered listeners about changes. The name maps
 * filled in the constructor work both ways: they supply the texts to show, and the text setters
 * search them for the value behind a text. Setters store before they notify, so a listener that
 * reads the object sees the new value. Setters without a notify flag tell nobody; notifyUI can be
 * called separately.
 */
#include "TevkSupportParam.h"

TevkSupportParam* TevkSupportParam::Instance()
{
    // Made on the GUI thread while the panels are built, before the worker can read it.
    static TevkSupportParam* instance = new TevkSupportParam;
    return instance;
}

TevkSupportParam::TevkSupportParam()
{
    // tr() runs once, here, so the texts keep the language in force when the object is made, and
    // the text setters match against exactly these.
    m_structureNames.insert(Tree, tr("Tree"));
    m_structureNames.insert(Single, tr("Single"));
    m_shapeNames.insert(Plus, tr("Plus"));
    m_shapeNames.insert(Octagon, tr("Octagon"));
    m_baseStyleNames.insert(Point, tr("Point"));
    m_baseStyleNames.insert(Linear, tr("Linear"));
    m_baseStyleNames.insert(Triangular, tr("Triangular"));
    m_baseStyleNames.insert(Full, tr("Full"));
    m_editModeNames.insert(Normal, tr("Normal"));
    m_editModeNames.insert(Advanced, tr("Advanced"));
    // The keys are numbers as text, the form setCurrentTouchHeadRate can read. QMap sorts them, so
    // a listing runs from 0.5 up to 1.0.
    m_rateNames.insert(QStringLiteral("1.0"), tr("100%"));
    m_rateNames.insert(QStringLiteral("0.9"), tr("90%"));
    m_rateNames.insert(QStringLiteral("0.8"), tr("80%"));
    m_rateNames.insert(QStringLiteral("0.7"), tr("70%"));
    m_rateNames.insert(QStringLiteral("0.6"), tr("60%"));
    m_rateNames.insert(QStringLiteral("0.5"), tr("50%"));
}

// Listeners are told even if the new value equals the old one.
void TevkSupportParam::setSupportStyle(const SupportStructure& style, bool notify)
{
    m_supportStyle = style;
    notifyIf(notify);
}

void TevkSupportParam::setSupportStyle(const QString& text, bool notify)
{
    // The search is exact and case-sensitive: with untranslated texts "Single" finds its entry and
    // "single" finds none.
    const QList<SupportStructure> keys = m_structureNames.keys(text);
    if (keys.isEmpty())
        return;
    setSupportStyle(keys.first(), notify);
}

void TevkSupportParam::setSupportShape(const SupportShape& shape)
{
    m_supportShape = shape;
}

void TevkSupportParam::setSupportShape(const QString& text)
{
    const QList<SupportShape> keys = m_shapeNames.keys(text);
    if (!keys.isEmpty())
        m_supportShape = keys.first();
}

void TevkSupportParam::setBaseStyle(const BaseStyle& style)
{
    m_baseStyle = style;
}

void TevkSupportParam::setBaseStyle(const QString& text, bool notify)
{
    const QList<BaseStyle> keys = m_baseStyleNames.keys(text);
    if (keys.isEmpty())
        return;
    m_baseStyle = keys.first();
    notifyIf(notify);
}

void TevkSupportParam::setEditModeStyle(const EditMode& mode)
{
    m_editModeStyle = mode;
}

void TevkSupportParam::setEditModeStyle(const QString& text)
{
    const QList<EditMode> keys = m_editModeNames.keys(text);
    if (!keys.isEmpty())
        m_editModeStyle = keys.first();
}

void TevkSupportParam::setCurrentTouchHeadRate(float rate, bool notify)
{
    m_currentTouchHeadRate = rate;
    notifyIf(notify);
}

void TevkSupportParam::setCurrentTouchHeadRate(QString rate, bool notify)
{
    setCurrentTouchHeadRate(float(rate.toDouble()), notify);
}

void TevkSupportParam::setSupportTouchHeadTouchRate(float rate, bool notify)
{
    setCurrentTouchHeadRate(rate, notify);
}

void TevkSupportParam::setSupportPointSpace(float space, bool notify)
{
    m_supportPointSpace = space;
    notifyIf(notify);
}

void TevkSupportParam::setSupportTouchPointRadius(float radius, bool notify)
{
    // Zero is accepted.
    if (radius < 0.0f)
        return;
    m_supportTouchPointRadius = radius;
    notifyIf(notify);
}

void TevkSupportParam::setSupportHeadLength(float length, bool notify)
{
    if (length < 0.0f)
        return;
    m_supportHeadLength = length;
    notifyIf(notify);
}

void TevkSupportParam::setSupportBodyRadius(float radius, bool notify)
{
    if (radius < 0.0f)
        return;
    m_supportBodyRadius = radius;
    notifyIf(notify);
}

void TevkSupportParam::setTiltAngle(float angle, bool notify)
{
    m_tiltAngle = angle;
    notifyIf(notify);
}

void TevkSupportParam::setFootHeight(float height, bool notify)
{
    m_footHeight = height;
    notifyIf(notify);
}

void TevkSupportParam::notifyUI()
{
    // A copy: a listener may unregister itself while being told.
    const QList<TevkSupportParamDelegate*> delegates = m_delegates;
    // Listeners are called in the order they registered. One unregistered during the round is
    // still called if its turn is to come, so it must stay alive until the round ends. A listener
    // that calls a setter with notify true starts another round inside this one.
    for (TevkSupportParamDelegate* delegate : delegates)
        delegate->supportParamValueChanged();
}
