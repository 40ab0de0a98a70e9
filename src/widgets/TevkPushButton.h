#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

// A button drawn from an image strip of four equal frames side by side: normal, under the mouse,
// pressed and disabled. It reacts to the mouse itself: a release of any mouse button emits
// clicked(false), and the button never toggles.
class TevkPushButton : public QPushButton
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

    explicit TevkPushButton(QWidget* parent = nullptr);
    ~TevkPushButton() override;

    // fit false: four frames of a quarter of the strip's width; fit true: one frame of the
    // widget's current size. The widget is then fixed to the frame size.
    void loadPixmap(QString path, bool fit);

    void setSerialNumber(QString serialNumber);
    QString getSerialNumber() const { return m_serialNumber; }
    // Chooses the frame without a repaint.
    void setStatus(ButtonStatus status);
    ButtonStatus getStatus() const { return m_status; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The disabled frame follows the enabled state however it changes (a call through a plain
    // widget pointer, a slot connection, or a parent being disabled).
    void changeEvent(QEvent* event) override;

private:
    QString m_serialNumber;
    ButtonStatus m_status = ButtonNormal;
    QPixmap m_pixmap;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
};
