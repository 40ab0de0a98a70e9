#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

// An image-strip button (four frames: normal, under the mouse, pressed, disabled) that shows the
// pressed frame while held and the hover frame after the click.
class TevkButton : public QPushButton
{
    Q_OBJECT
public:
    enum ButtonStatus
    {
        ButtonNormal = 0,
        ButtonHover = 1,
        ButtonPressed = 2,
        ButtonDisabled = 3
    };

    explicit TevkButton(QWidget* parent = nullptr);
    ~TevkButton() override;

    // Four frames, each a quarter of the strip's width; the widget is fixed to one frame.
    void loadPixmap(QString path);

    void setSerialNumber(QString serialNumber);
    QString getSerialNumber() const { return m_serialNumber; }
    void setStatus(ButtonStatus status);
    ButtonStatus getStatus() const { return m_status; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The disabled frame follows the enabled state however it changes.
    void changeEvent(QEvent* event) override;

private:
    QString m_serialNumber;
    ButtonStatus m_status = ButtonNormal;
    QPixmap m_pixmap;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};
