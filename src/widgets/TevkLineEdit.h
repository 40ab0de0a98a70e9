#pragma once

#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QLabel;
class QValidator;
class TevkNumberField;
class TevkPushButton;

// The small numeric field of the settings dialogs and panels: fixed size, a unit picture and two
// arrow buttons inside its right end that step the value within a range.
class TevkLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TevkLineEdit(QWidget* parent = nullptr);
    ~TevkLineEdit() override;

    // Bounds of stepping and of typing (two decimals); rewrites the current text as a number.
    void setDoubleRange(float min, float max);
    void setIntRange(int bottom, int top);
    void setDecimal(int decimals);
    // A field that takes a number only as a whole (TevkNumberField): the text stays as typed, and
    // when the field is left (Tab, Return, a click elsewhere, takeTyped()) a number within
    // [min, max] with at most `decimals` decimals is taken and shown with `decimals` decimals;
    // anything else is refused whole, the field shows its value before, and the reason stands
    // beside it (and goes out through refused()). The arrows step within [min, max].
    void setNumberRange(double min, double max, int decimals);
    void setN(float step);

    void mmlabelshow();
    void degreelabelshow();
    void secondlabelshow();
    void nolabel();
    void closebtns();
    void setbg(QString);

    bool getIschange() const { return ischange; }
    void setIschange(bool value) { ischange = value; }
    bool getB_disconnect() const { return b_disconnect; }
    void setB_disconnect(bool value) { b_disconnect = value; }
    float getReset_value() const { return reset_value; }
    void setReset_value(float value) { reset_value = value; }

    // The value the field's owner goes on using while the text gives none (empty, half typed or
    // refused): shown again when the focus leaves the field or Return is pressed, so that a field
    // never reads otherwise than what is used. Unset: the text stays as typed.
    // The callback is asked only while `context` lives: give an object that goes no later than
    // what the callback reads. An owner that is a parent of the field must not be the context
    // itself (its base destructor takes the focus from the field after its members are gone): a
    // member object of the owner is.
    void setValueInUse(QObject* context, std::function<QString()> valueInUse);
    // Puts the value in use back when the text reads as another number or as none.
    void showValueInUse();
    // No typing waits to be judged (always, where no range was given).
    bool holdsTakenValue() const;
    // Judges the typing now, as leaving the field does; false when it was refused.
    bool takeTyped();
    // The reason of the last refusal while it stands beside the field; empty otherwise.
    QString shownRefusal() const;

    float n = 1.0f;             // the step of the arrows
    bool b_stepEnabled = false; // the arrows change the value only when set

signals:
    // A typed number was taken as a whole, just before the field shows it in its own form.
    void numberTaken(double value);
    void selectFacesignal();
    void focusOuted();
    // Typed or pasted text that was refused whole when the field was left, with the reason shown
    // beside the field.
    void refused(const QString& reason);

public slots:
    void on_upbtn_clicked();
    void on_downbtn_clicked();
    void resetValue();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showUnit(const QString& path);
    // The field is being left: without a range, the value in use is shown again.
    void leaving();
    QString stepText(double value) const;

    QPixmap m_background; // gives the field its size; not drawn
    TevkPushButton* m_upButton = nullptr;
    TevkPushButton* m_downButton = nullptr;
    QLabel* m_unitLabel = nullptr;
    bool ischange = true;
    float max_value = 360.0f;
    float min_value = -360.0f;
    float reset_value = 0.0f; // the value before the last arrow press
    bool b_disconnect = false;
    std::function<QString()> m_valueInUse;
    QPointer<QObject> m_valueInUseContext;
    TevkNumberField* m_judge = nullptr; // a child of the field; null without setNumberRange
};
