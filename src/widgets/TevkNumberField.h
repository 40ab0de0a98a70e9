#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractSpinBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

// The rule of every typed number field: the text stays as typed while the user types, and the
// whole of it is judged when the field is left (Tab, Return, a click elsewhere, or when its value
// is read, as a slice does through judgeFocused()). A number the field can hold is taken as typed;
// anything else is refused whole: the field shows again what it showed before, and a word beside
// it says why until the next key or click in the field's panel.
//
// A number here is digits with at most one decimal separator, a point or a comma in every locale
// ("2,5" is 2.5), and a minus sign where the range has room for it; no exponent, no group
// separator, no blanks inside. The judge attaches to a line edit, to the text of an editable combo
// box (whose entries' own texts, "Auto" among them, are taken as they are) or to a spin box (whose
// value it then sets; the box shows its value with a point in every locale).
class TevkNumberField : public QObject
{
    Q_OBJECT
public:
    // Reads `text` as a number within [min, max] with at most `decimals` decimals and, with a
    // step above 0, a whole number of steps from 0. On refusal `reason` says why in the user's
    // words.
    ~TevkNumberField() override;

    static bool read(const QString& text, double min, double max, int decimals, double step, double* value,
                     QString* reason);
    // The text a field of `decimals` decimals shows for `value`: rounded half away from zero, as a
    // job rounds what it keeps, with a point.
    static QString format(double value, int decimals);

    static TevkNumberField* attach(QLineEdit* field, double min, double max, int decimals);
    static TevkNumberField* attach(QComboBox* field, double min, double max, int decimals);
    static TevkNumberField* attach(QAbstractSpinBox* field, double min, double max, int decimals);
    // The judge attached to a field (or to the box whose text a line edit is), or null.
    static TevkNumberField* of(const QWidget* field);
    // Judges the typing of the field that holds the keyboard focus, if it is a judged number field:
    // what reads the fields' values (a slice, a dialog's OK) calls it first. False when the typing
    // was refused.
    static bool judgeFocused();

    void setRange(double min, double max, int decimals);
    // Only whole steps of `step` from 0 are taken (0 = any).
    void setStep(double step) { m_step = step; }
    // The text shown again after a refusal; unset, the text the field showed before the typing.
    void setShownBefore(std::function<QString()> shownBefore) { m_shownBefore = std::move(shownBefore); }
    // The widget whose keys and clicks end the word (its panel or dialog); unset, the field's window.
    void setPanel(QWidget* panel) { m_panel = panel; }

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    int decimals() const { return m_decimals; }
    // The user has typed into the field since it last showed a value.
    bool isTyping() const;
    // Judges the typing now; true when nothing was refused (also when nothing was typed).
    bool judge();
    // The word standing beside the field; empty when none.
    QString shownRefusal() const;
    QLineEdit* lineEdit() const { return m_line; }

signals:
    void taken(double value);
    void refused(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TevkNumberField(QWidget* field, QLineEdit* line, double min, double max, int decimals);
    static TevkNumberField* install(QWidget* field, QLineEdit* line, double min, double max, int decimals);
    void showRefusal(const QString& reason);
    // Where the word of a refusal stands in the window: at the first place that covers no control.
    QPoint noteSpot(QWidget* window) const;
    void hideRefusal();
    void restore();
    void showTaken(const QString& text);
    QString typedText() const;

    QPointer<QWidget> m_field;
    QPointer<QLineEdit> m_line;
    QComboBox* m_box = nullptr;         // the field when it is an editable combo box
    QAbstractSpinBox* m_spin = nullptr; // the field when it is a spin box
    double m_min = 0.0;
    double m_max = 0.0;
    int m_decimals = 0;
    double m_step = 0.0;
    QString m_before; // what the field showed before the typing began
    std::function<QString()> m_shownBefore;
    QPointer<QWidget> m_panel;
    QPointer<QLabel> m_note;
    bool m_noteArmed = false; // the word goes at the next key or click once the refusing event is over
};
