#pragma once

#include <QComboBox>

class QLabel;
class QRegExpValidator;

// A combo box whose text field shows a unit picture at its right end; with a validator the value
// may be typed, without one it can only be picked from the list.
class TevkComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TevkComboBox(QWidget* parent = nullptr);
    ~TevkComboBox() override;

    // Not owned; takes effect at the next unit operation.
    void setRegExpValidator(QRegExpValidator* validator);
    // Each builds a new text field (replacing any earlier one) with the unit picture.
    void mmlabelshow();
    void secondlabelshow();

private:
    void buildTextField(const QString& unitPicture);

    QLabel* m_unitLabel = nullptr; // owned by the text field
    QRegExpValidator* m_validator = nullptr;
};
