#pragma once

#include <QColor>
#include <QPoint>
#include <QPushButton>
#include <QString>

// A printer of the printer bar: the button's own look (the printer picture of its style sheet)
// with the printer's name written over its lower part, blue under the mouse or when highlighted.
class TevkPrinterBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit TevkPrinterBtn(QWidget* parent = nullptr);

    void setBtnName(const QString& name);
    // Only the y is used: the top of the rectangle the name is centred in.
    void setDisPlayPosition(const QPoint& position);
    void setBtnColor(bool highlighted);

    QString getBtnName() const { return m_name; }
    // The name as drawn: whole where it fits the button's width, else its end elided.
    QString shownName() const;
    QColor getTextColor() const { return m_textColor; }

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QPoint m_displayPosition;
    QColor m_textColor;
};
