#pragma once

#include <QLineEdit>
#include <QPixmap>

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
};
