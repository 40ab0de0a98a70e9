#pragma once

#include <QLineEdit>
#include <QPixmap>

#include <functional>

class QLabel;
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
    void setValueInUse(std::function<QString()> valueInUse) { m_valueInUse = std::move(valueInUse); }
    // Puts the value in use back when the text reads as another number or as none.
    void showValueInUse();

    float n = 1.0f;             // the step of the arrows
    bool b_stepEnabled = false; // the arrows change the value only when set

signals:
    void selectFacesignal();
    void focusOuted();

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
};
