#include "TevkLineEdit.h"

#include "TevkPushButton.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Lets a float step land exactly on a bound (0.01 is stored as 0.0099999998).
constexpr double kBoundTolerance = 0.0001;
constexpr double kZeroSnap = 0.00001;
// How long the reason for a refusal stands beside the field.
constexpr int kRefusalShownMs = 5000;

QString formatValue(double value)
{
    return QString::number(value, 'g', 6);
}

QString boundText(double value)
{
    return QString::number(value, 'g', 6);
}

// Plain decimal numbers with a point (what the job files and the panels write), at most a given
// number of decimals, never above the top of the range. Text that may still become a number of the
// range (empty, "2.", a number below the bottom) is intermediate: the field refuses it only when it
// is left. Whatever is refused while typing leaves its reason for the field to say.
class NumberValidator : public QValidator
{
public:
    NumberValidator(double min, double max, int decimals, QObject* parent)
        : QValidator(parent), m_min(min), m_max(max), m_decimals(decimals)
    {
    }

    State validate(QString& input, int&) const override
    {
        m_refusal.clear();
        if (input.isEmpty())
            return Intermediate;
        static const QRegularExpression form(QStringLiteral("^-?[0-9]*(\\.[0-9]*)?$"));
        if (!form.match(input).hasMatch() || (input.startsWith(QLatin1Char('-')) && m_min >= 0.0)) {
            m_refusal = TevkLineEdit::tr("\"%1\" is not taken: only a number is.").arg(input);
            return Invalid;
        }
        const int point = input.indexOf(QLatin1Char('.'));
        const int decimals = point < 0 ? 0 : input.size() - point - 1;
        if (decimals > m_decimals) {
            m_refusal =
                m_decimals == 1
                    ? TevkLineEdit::tr("%1 is not taken: this field keeps 1 decimal.").arg(input)
                    : TevkLineEdit::tr("%1 is not taken: this field keeps %2 decimals.").arg(input).arg(m_decimals);
            return Invalid;
        }
        bool ok = false;
        const double value = input.toDouble(&ok);
        if (!ok)
            return Intermediate; // ".", "-" or "-.": a number may follow
        if (value > m_max + kBoundTolerance * 1e-3) {
            m_refusal = TevkLineEdit::tr("%1 is not taken: the largest value here is %2.").arg(input, boundText(m_max));
            return Invalid;
        }
        if (value < m_min - kBoundTolerance * 1e-3)
            return Intermediate;
        return Acceptable;
    }

    // Why the field does not take the text it holds when left; empty when it does, or when the
    // text is empty (an emptied field goes back to the value in use without a word).
    QString refusalOnLeaving(const QString& text) const
    {
        if (text.isEmpty())
            return QString();
        QString copy = text;
        int at = 0;
        if (validate(copy, at) == Acceptable)
            return QString();
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok && value < m_min)
            return TevkLineEdit::tr("%1 is not taken: the smallest value here is %2.").arg(text, boundText(m_min));
        return TevkLineEdit::tr("\"%1\" is not taken: only a number is.").arg(text);
    }

    QString lastRefusal() const { return m_refusal; }

private:
    double m_min;
    double m_max;
    int m_decimals;
    mutable QString m_refusal;
};

NumberValidator* numberValidator(QValidator* validator)
{
    return static_cast<NumberValidator*>(validator);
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
    // A keystroke or paste the validator refuses would otherwise vanish without a trace.
    connect(this, &QLineEdit::inputRejected, this, [this] {
        if (m_numberValidator && validator() == m_numberValidator)
            sayRefused(numberValidator(m_numberValidator)->lastRefusal());
    });
}

TevkLineEdit::~TevkLineEdit() = default;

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
    auto* validator = new NumberValidator(min, max, decimals, this);
    setValidator(validator);
    if (m_numberValidator)
        m_numberValidator->deleteLater();
    m_numberValidator = validator;
}

bool TevkLineEdit::holdsTakenValue() const
{
    if (!m_numberValidator || validator() != m_numberValidator)
        return true;
    QString copy = text();
    int at = 0;
    return m_numberValidator->validate(copy, at) == QValidator::Acceptable;
}

void TevkLineEdit::sayRefused(const QString& reason)
{
    if (reason.isEmpty())
        return;
    // Not tied to the field: a field left as its window goes down must not leave the tip a widget
    // that is gone.
    QToolTip::showText(mapToGlobal(QPoint(0, height())), reason, nullptr, QRect(), kRefusalShownMs);
    emit refused(reason);
}

void TevkLineEdit::leaving()
{
    if (m_numberValidator && validator() == m_numberValidator)
        sayRefused(numberValidator(m_numberValidator)->refusalOnLeaving(text()));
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
    reset_value = static_cast<float>(text().toDouble());
    if (!b_stepEnabled)
        return;
    const double value = text().toDouble();
    const double step = n;
    if (value + step < static_cast<double>(max_value) + kBoundTolerance)
        setText(formatValue(value + step));
}

void TevkLineEdit::on_downbtn_clicked()
{
    if (b_disconnect)
        return;
    reset_value = static_cast<float>(text().toDouble());
    if (!b_stepEnabled)
        return;
    const double value = text().toDouble();
    const double step = n;
    if (value - step > static_cast<double>(min_value) - kBoundTolerance) {
        // Stepping down to zero from a float step leaves a tiny residue that must read "0".
        if (std::fabs(value - step) < kZeroSnap)
            setText(QStringLiteral("0"));
        else
            setText(formatValue(value - step));
    }
}

void TevkLineEdit::resetValue()
{
    setText(tr("%1").arg(static_cast<double>(reset_value), 0, 'g', 6));
}

void TevkLineEdit::mousePressEvent(QMouseEvent* event)
{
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
    leaving();
    emit focusOuted();
    QLineEdit::focusOutEvent(event);
}

void TevkLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        leaving();
    QLineEdit::keyPressEvent(event);
}

void TevkLineEdit::setValueInUse(QObject* context, std::function<QString()> valueInUse)
{
    m_valueInUseContext = context;
    m_valueInUse = context ? std::move(valueInUse) : std::function<QString()>();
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
    if (typedOk && inUseOk && std::fabs(typed - value) < 1e-9)
        return;
    setText(inUse);
}
