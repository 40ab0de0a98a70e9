/*
 * Steps and checks a number that is held as the field's text, in one of two ways. Without
 * setNumberRange() a validator, if set, limits the typing, and leaving the field puts back the
 * value in use; with it, m_judge takes or refuses the typing as a whole. An arrow press first has
 * pending typing judged, then notes the number for resetValue(), and steps if b_stepEnabled is
 * set. min_value and max_value bound the arrows either way; they start at -360 and 360 and are
 * changed by setDoubleRange() and setNumberRange().
 */
#include "TevkLineEdit.h"

#include "TevkNumberField.h"
#include "TevkPushButton.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Lets a float step land exactly on a bound (0.01 is stored as 0.0099999998).
constexpr double kBoundTolerance = 0.0001;
// Without the snap, 0.1 less a step of 0.1f would be printed by formatValue() as -1.49012e-09.
constexpr double kZeroSnap = 0.00001;

// Six significant digits drop the error of a float step: 1 plus 0.1f is about 1.1000000015 and
// prints as 1.1.
QString formatValue(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

TevkLineEdit::TevkLineEdit(QWidget* parent)
    : QLineEdit(parent), m_background(QStringLiteral(":/image/lineedit_bg.png")), m_upButton(new TevkPushButton(this)),
      m_downButton(new TevkPushButton(this)), m_unitLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("tevklineEdit"));
    setFixedSize(m_background.size());
    // Keeps the text clear of the unit picture and the arrows.
    setTextMargins(5, 1, m_background.width() / 4, 1);

    m_upButton->loadPixmap(QStringLiteral(":/image/lineedit_up"), false);
    m_downButton->loadPixmap(QStringLiteral(":/image/lineedit_down"), false);
    for (TevkPushButton* button : {m_upButton, m_downButton}) {
        button->setCursor(Qt::ArrowCursor);
        // Focus meant for an arrow goes to the field, so pressing an arrow does not count as
        // leaving the field.
        button->setFocusProxy(this);
    }
    m_unitLabel->setFixedHeight(m_background.height() - 2);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    row->addWidget(m_unitLabel, 0, Qt::AlignCenter);
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addStretch();
    arrows->addWidget(m_upButton);
    arrows->addWidget(m_downButton);
    arrows->addStretch();
    row->addLayout(arrows);

    connect(m_upButton, &TevkPushButton::clicked, this, &TevkLineEdit::on_upbtn_clicked);
    connect(m_downButton, &TevkPushButton::clicked, this, &TevkLineEdit::on_downbtn_clicked);
}

TevkLineEdit::~TevkLineEdit()
{
    // The base destructor takes the focus from the field, and a judge still watching would judge
    // the typing then and read the value in use through members that are gone: it goes first.
    delete m_judge;
}

void TevkLineEdit::setDoubleRange(float min, float max)
{
    max_value = max;
    min_value = min;
    auto* validator = new QDoubleValidator(min, max, 2, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    setValidator(validator);
    setText(formatValue(text().toDouble()));
}

void TevkLineEdit::setNumberRange(double min, double max, int decimals)
{
    max_value = static_cast<float>(max);
    min_value = static_cast<float>(min);
    // The signals are connected at the first range only; connecting the same judge again would
    // send each of them out twice.
    const bool first = !m_judge;
    m_judge = TevkNumberField::attach(this, min, max, decimals);
    if (first) {
        connect(m_judge, &TevkNumberField::refused, this, &TevkLineEdit::refused);
        connect(m_judge, &TevkNumberField::taken, this, &TevkLineEdit::numberTaken);
        // A callback given before there was a judge has only been stored; setting it again hands
        // it to the judge.
        if (m_valueInUse)
            setValueInUse(m_valueInUseContext, m_valueInUse);
    }
}

bool TevkLineEdit::holdsTakenValue() const
{
    return !m_judge || !m_judge->isTyping();
}

// Without a judge nothing can be refused, so the arrows go on from the text as it stands.
bool TevkLineEdit::takeTyped()
{
    return !m_judge || m_judge->judge();
}

QString TevkLineEdit::shownRefusal() const
{
    return m_judge ? m_judge->shownRefusal() : QString();
}

void TevkLineEdit::leaving()
{
    // A judged field has been judged by its judge, which sees the event first.
    if (!m_judge)
        showValueInUse();
}

void TevkLineEdit::setIntRange(int bottom, int top)
{
    setValidator(new QIntValidator(bottom, top, this));
}

void TevkLineEdit::setDecimal(int decimals)
{
    auto* validator = new QDoubleValidator(this);
    validator->setDecimals(decimals);
    setValidator(validator);
}

void TevkLineEdit::setN(float step)
{
    n = step;
}

void TevkLineEdit::showUnit(const QString& path)
{
    m_unitLabel->setPixmap(QPixmap(path));
    m_unitLabel->setStyleSheet(QStringLiteral("border:0px"));
}

void TevkLineEdit::mmlabelshow()
{
    showUnit(QStringLiteral(":/image/unit_mm"));
}

void TevkLineEdit::degreelabelshow()
{
    showUnit(QStringLiteral(":/image/unit_degree"));
}

void TevkLineEdit::secondlabelshow()
{
    showUnit(QStringLiteral(":/image/unit_sec"));
}

void TevkLineEdit::nolabel()
{
    m_unitLabel->hide();
}

void TevkLineEdit::closebtns()
{
    m_unitLabel->close();
    m_upButton->close();
    m_downButton->close();
}

void TevkLineEdit::setbg(QString) {}

void TevkLineEdit::on_upbtn_clicked()
{
    if (b_disconnect)
        return;
    // Steps go from the typed number, never from what is left of a refused one.
    if (!takeTyped())
        return;
    // Noted before the b_stepEnabled test, so a press that changes nothing still moves the point
    // resetValue() returns to.
    reset_value = static_cast<float>(text().toDouble());
    if (!b_stepEnabled)
        return;
    const double value = text().toDouble();
    const double step = n;
    // A step past the bound is dropped, not clamped. With a maximum of 1 and a step of 0.1f, 0.9
    // gives about 1.0000000015 and passes thanks to the tolerance, while 0.95 gives 1.05 and the
    // text stays.
    if (value + step < static_cast<double>(max_value) + kBoundTolerance)
        setText(stepText(value + step));
}

void TevkLineEdit::on_downbtn_clicked()
{
    if (b_disconnect)
        return;
    if (!takeTyped())
        return;
    reset_value = static_cast<float>(text().toDouble());
    if (!b_stepEnabled)
        return;
    const double value = text().toDouble();
    const double step = n;
    // The same tolerance downwards: with a minimum of 0, 0.1 less 0.1f is slightly negative and
    // still passes.
    if (value - step > static_cast<double>(min_value) - kBoundTolerance) {
        // Stepping down to zero from a float step leaves a tiny residue that must read "0".
        if (std::fabs(value - step) < kZeroSnap)
            setText(m_judge ? stepText(0.0) : QStringLiteral("0"));
        else
            setText(stepText(value - step));
    }
}

// Under a judge a stepped number is printed with the judge's count of decimals; otherwise
// formatValue() decides.
QString TevkLineEdit::stepText(double value) const
{
    return m_judge ? TevkNumberField::format(value, m_judge->decimals()) : formatValue(value);
}

void TevkLineEdit::resetValue()
{
    setText(tr("%1").arg(static_cast<double>(reset_value), 0, 'g', 6));
}

void TevkLineEdit::mousePressEvent(QMouseEvent* event)
{
    // A click that also brings the focus emits this twice, here and in focusInEvent().
    emit selectFacesignal();
    QLineEdit::mousePressEvent(event);
}

void TevkLineEdit::focusInEvent(QFocusEvent* event)
{
    emit selectFacesignal();
    QLineEdit::focusInEvent(event);
}

void TevkLineEdit::focusOutEvent(QFocusEvent* event)
{
    // Comes before the signal and the base class, so that listeners to focusOuted() and
    // editingFinished() read the text already put back.
    leaving();
    emit focusOuted();
    QLineEdit::focusOutEvent(event);
}

void TevkLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Done ahead of the base class, which may emit returnPressed() and editingFinished() for this
    // key; their listeners then find the restored text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        leaving();
    QLineEdit::keyPressEvent(event);
}

void TevkLineEdit::setValueInUse(QObject* context, std::function<QString()> valueInUse)
{
    m_valueInUseContext = context;
    // A null context also drops the callback, as nothing could tell when the data it reads is
    // gone. The judge's wrapper below tests the context at each call for the same reason and falls
    // back to the current text.
    m_valueInUse = context ? std::move(valueInUse) : std::function<QString()>();
    if (m_judge) {
        if (!m_valueInUse) {
            m_judge->setShownBefore({});
            return;
        }
        // A refusal shows the value in use again, while its context lives.
        m_judge->setShownBefore([this] { return m_valueInUseContext ? m_valueInUse() : text(); });
    }
}

void TevkLineEdit::showValueInUse()
{
    // Its context gone, the callback would read what no longer exists.
    if (!m_valueInUse || !m_valueInUseContext)
        return;
    const QString inUse = m_valueInUse();
    bool typedOk = false;
    bool inUseOk = false;
    const double typed = text().toDouble(&typedOk);
    const double value = inUse.toDouble(&inUseOk);
    // Compared as numbers, so a text of 1.50 stays as typed when the value in use is 1.5. If
    // either side is no number, the text is replaced.
    if (typedOk && inUseOk && std::fabs(typed - value) < 1e-9)
        return;
    setText(inUse);
}
