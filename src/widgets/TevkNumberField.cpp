#include "TevkNumberField.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace {
// A bound typed as shown (25.5, 0.1) is taken although its double lies a hair off the float bound.
constexpr double kBoundTolerance = 1e-9;
constexpr int kNoteMaxWidthPx = 260;
constexpr int kNoteGapPx = 4; // between the word and the panel it stands beside

// While typing nothing is refused: the whole text is judged when the field is left.
class TypingValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString&, int&) const override { return Intermediate; }
};

QString bound(double value)
{
    return QString::number(value, 'g', 10);
}

double power10(int decimals)
{
    return std::pow(10.0, decimals);
}
} // namespace

bool TevkNumberField::read(const QString& text, double min, double max, int decimals, double step, double* value,
                           QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return refuse(tr("No number was typed: the value before is kept."));
    static const QRegularExpression form(QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)$"));
    if (!form.match(typed).hasMatch())
        return refuse(tr("\"%1\" is not taken: only a number is.").arg(typed));
    QString plain = typed;
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    const int point = plain.indexOf(QLatin1Char('.'));
    // Trailing zeros hold nothing the field would have to cut: "1.0" in a field of whole numbers.
    QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    bool ok = false;
    const double number = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return refuse(tr("\"%1\" is not taken: only a number is.").arg(typed));
    if (number > max + kBoundTolerance * std::max(1.0, std::fabs(max)))
        return refuse(tr("%1 is not taken: the largest value here is %2.").arg(typed, bound(max)));
    if (number < min - kBoundTolerance * std::max(1.0, std::fabs(min)))
        return refuse(tr("%1 is not taken: the smallest value here is %2.").arg(typed, bound(min)));
    if (fraction.size() > decimals) {
        if (decimals == 0)
            return refuse(tr("%1 is not taken: this field keeps whole numbers.").arg(typed));
        if (decimals == 1)
            return refuse(tr("%1 is not taken: this field keeps 1 decimal.").arg(typed));
        return refuse(tr("%1 is not taken: this field keeps %2 decimals.").arg(typed).arg(decimals));
    }
    if (step > 0.0) {
        const double steps = number / step;
        if (std::fabs(steps - std::round(steps)) > 1e-6)
            return refuse(tr("%1 is not taken: this field goes in steps of %2.").arg(typed, bound(step)));
    }
    if (value)
        *value = number;
    return true;
}

QString TevkNumberField::format(double value, int decimals)
{
    const double scale = power10(decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.000"
    return QString::number(rounded, 'f', decimals);
}

TevkNumberField::TevkNumberField(QWidget* field, QLineEdit* line, double min, double max, int decimals)
    : QObject(field), m_field(field), m_line(line), m_min(min), m_max(max), m_decimals(decimals)
{
    m_before = line->text();
    line->setValidator(new TypingValidator(line));
    // What the program puts in is what the field shows before the next typing.
    connect(line, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_line && !m_line->isModified())
            m_before = text;
    });
    field->installEventFilter(this);
    if (line != field)
        line->installEventFilter(this);
}

TevkNumberField::~TevkNumberField()
{
    delete m_note;
}

TevkNumberField* TevkNumberField::install(QWidget* field, QLineEdit* line, double min, double max, int decimals)
{
    if (TevkNumberField* judge = of(field)) {
        judge->setRange(min, max, decimals);
        return judge;
    }
    return new TevkNumberField(field, line, min, max, decimals);
}

TevkNumberField* TevkNumberField::attach(QLineEdit* field, double min, double max, int decimals)
{
    return install(field, field, min, max, decimals);
}

TevkNumberField* TevkNumberField::attach(QComboBox* field, double min, double max, int decimals)
{
    if (!field->isEditable())
        field->setEditable(true);
    // The list's completion would write an entry over the typing ("1" becoming "15") and choose it.
    field->setCompleter(nullptr);
    TevkNumberField* judge = install(field, field->lineEdit(), min, max, decimals);
    judge->m_box = field;
    return judge;
}

TevkNumberField* TevkNumberField::attach(QAbstractSpinBox* field, double min, double max, int decimals)
{
    auto* line = field->findChild<QLineEdit*>();
    if (!line)
        return nullptr;
    // Nothing is taken before the field is left; the box shows a point in every locale, as the
    // other fields and the job files do.
    field->setKeyboardTracking(false);
    field->setLocale(QLocale::c());
    field->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    TevkNumberField* judge = install(field, line, min, max, decimals);
    judge->m_spin = field;
    return judge;
}

TevkNumberField* TevkNumberField::of(const QWidget* field)
{
    if (!field)
        return nullptr;
    if (auto* judge = field->findChild<TevkNumberField*>(QString(), Qt::FindDirectChildrenOnly))
        return judge;
    // The line edit of a combo or spin box: the box holds the judge.
    if (field->parentWidget() && qobject_cast<const QLineEdit*>(field)) {
        auto* judge = field->parentWidget()->findChild<TevkNumberField*>(QString(), Qt::FindDirectChildrenOnly);
        if (judge && judge->m_line == field)
            return judge;
    }
    return nullptr;
}

bool TevkNumberField::judgeFocused()
{
    TevkNumberField* judge = of(QApplication::focusWidget());
    return !judge || judge->judge();
}

void TevkNumberField::setRange(double min, double max, int decimals)
{
    m_min = min;
    m_max = max;
    m_decimals = decimals;
}

bool TevkNumberField::isTyping() const
{
    return m_line && m_line->isModified();
}

QString TevkNumberField::typedText() const
{
    QString text = m_line->text();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(m_spin)) {
        if (!spin->prefix().isEmpty() && text.startsWith(spin->prefix()))
            text.remove(0, spin->prefix().size());
        if (!spin->suffix().isEmpty() && text.endsWith(spin->suffix()))
            text.chop(spin->suffix().size());
    } else if (auto* spin = qobject_cast<QSpinBox*>(m_spin)) {
        if (!spin->prefix().isEmpty() && text.startsWith(spin->prefix()))
            text.remove(0, spin->prefix().size());
        if (!spin->suffix().isEmpty() && text.endsWith(spin->suffix()))
            text.chop(spin->suffix().size());
    }
    return text.trimmed();
}

bool TevkNumberField::judge()
{
    if (!m_line || !isTyping())
        return true;
    const QString typed = typedText();
    if (m_box) {
        // An entry's own text ("Auto", or a number as the list writes it) is that entry.
        const int entry = m_box->findText(typed, Qt::MatchFixedString);
        if (entry >= 0) {
            m_box->setCurrentIndex(entry);
            showTaken(m_box->itemText(entry));
            hideRefusal();
            return true;
        }
    }
    double value = 0.0;
    QString reason;
    if (!read(typed, m_min, m_max, m_decimals, m_step, &value, &reason)) {
        restore();
        showRefusal(reason);
        emit refused(reason);
        return false;
    }
    hideRefusal();
    // Told before the field shows it: an owner that reads the field at its change knows by then
    // which number stands behind the text.
    emit taken(value);
    if (m_box) {
        // A number the list holds is its entry ("0.050" is the entry "0.05").
        for (int i = 0; i < m_box->count(); ++i) {
            bool isNumber = false;
            const double entry = QLocale::c().toDouble(m_box->itemText(i), &isNumber);
            if (isNumber && std::fabs(entry - value) < 1e-9) {
                m_box->setCurrentIndex(i);
                showTaken(m_box->itemText(i));
                return true;
            }
        }
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(m_spin))
        spin->setValue(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(m_spin))
        spin->setValue(int(std::lround(value)));
    else
        showTaken(format(value, m_decimals));
    return true;
}

void TevkNumberField::showTaken(const QString& text)
{
    const bool same = m_line->text() == text;
    m_line->setText(text);
    // Typed as it is shown ("2.500" over "2.500" or over "7"): the owners that read the field at
    // its change (the panels) must still hear that the typing was taken.
    if (same)
        emit m_line->textChanged(text);
}

void TevkNumberField::restore()
{
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(m_spin)) {
        spin->setValue(spin->value()); // shows its value again
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(m_spin)) {
        spin->setValue(spin->value());
        return;
    }
    m_line->setText(m_shownBefore ? m_shownBefore() : m_before);
}

QString TevkNumberField::shownRefusal() const
{
    return m_note && m_note->isVisible() ? m_note->text() : QString();
}

QPoint TevkNumberField::noteSpot(QWidget* window) const
{
    const QRect field(m_field->mapTo(window, QPoint(0, 0)), m_field->size());
    const QSize size = m_note->size();
    const auto inside = [&](QPoint at) {
        at.setX(std::max(0, std::min(at.x(), window->width() - size.width())));
        at.setY(std::max(0, std::min(at.y(), window->height() - size.height())));
        return at;
    };
    // Where the word may stand, best first: beside the field's panel (the workspace's panels stand
    // over the view), right of the field, below it, above it.
    QVector<QPoint> spots;
    const QWidget* panel = m_panel ? m_panel.data() : nullptr;
    if (panel && panel != window && window->isAncestorOf(panel)) {
        const int panelLeft = panel->mapTo(window, QPoint(0, 0)).x();
        if (panelLeft - size.width() - kNoteGapPx >= 0)
            spots << QPoint(panelLeft - size.width() - kNoteGapPx, field.top());
    }
    spots << QPoint(field.right() + 1 + kNoteGapPx, field.top()) << QPoint(field.left(), field.bottom() + 2)
          << QPoint(field.left(), field.top() - size.height() - 1);
    // The first that covers no control: the next field is where Tab has just gone, and a word over
    // it would hide what is typed there.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (const QPoint& spot : spots) {
        const QRect place(inside(spot), size);
        // A widget that holds the whole place (the view, a page) is what the word stands on, not a
        // control it covers.
        const bool covers = std::any_of(controls.begin(), controls.end(), [&](QWidget* w) {
            if (w == m_note || !w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                return false;
            const QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
            return area.intersects(place) && !area.contains(place);
        });
        if (!covers)
            return place.topLeft();
    }
    return inside(spots.at(spots.size() - 2)); // below the field, as a last resort
}

void TevkNumberField::showRefusal(const QString& reason)
{
    if (!m_field)
        return;
    QWidget* window = m_field->window();
    // A window being hidden or going away (its destructor takes the focus from the field while it
    // hides it) gets no new child.
    if (!window->isVisible() || window->isHidden())
        return;
    if (!m_note) {
        m_note = new QLabel(window);
        m_note->setObjectName(QStringLiteral("numberFieldRefusal"));
        m_note->setWordWrap(true);
        m_note->setStyleSheet(QStringLiteral("QLabel#numberFieldRefusal{background:#fff4e5; color:#b3261e;"
                                             " border:1px solid #e0a36d; border-radius:3px; padding:2px 4px;"
                                             " font:12px \"Calibri\";}"));
    } else if (m_note->parentWidget() != window) {
        m_note->setParent(window);
    }
    m_note->setText(reason);
    m_note->setMaximumWidth(std::min(kNoteMaxWidthPx, window->width()));
    m_note->adjustSize();
    m_note->move(noteSpot(window));
    m_note->raise();
    m_note->show();
    // The key or click that left the field is not the next action: the word waits for the one after.
    m_noteArmed = false;
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { m_noteArmed = true; });
}

void TevkNumberField::hideRefusal()
{
    qApp->removeEventFilter(this);
    m_noteArmed = false;
    if (m_note)
        m_note->hide();
}

bool TevkNumberField::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_field || watched == m_line) {
        if (type == QEvent::FocusOut) {
            // A popup (the list of a box, the field's own menu of paste) is not leaving the field.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                judge();
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // A refused text must not go on to the dialog's default button: the word stays.
                if (!judge())
                    return true;
            } else if (m_spin &&
                       (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
                // A step goes from the typed number, or from none if the typing is refused.
                if (!judge())
                    return true;
            }
        } else if (type == QEvent::Wheel && m_spin) {
            if (!judge())
                return true;
        } else if (type == QEvent::Hide && watched == m_field) {
            hideRefusal();
        }
    }
    if (m_note && m_note->isVisible() && m_noteArmed &&
        (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
        QWidget* panel = m_panel ? m_panel.data() : (m_field ? m_field->window() : nullptr);
        auto* receiver = qobject_cast<QWidget*>(watched);
        if (panel && receiver && (receiver == panel || panel->isAncestorOf(receiver)))
            hideRefusal();
    }
    return QObject::eventFilter(watched, event);
}
