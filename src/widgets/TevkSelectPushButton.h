#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

// An image-strip button that stays selected: the first completed click shows the pressed frame,
// each further click switches between the disabled-looking frame and the pressed one.
class TevkSelectPushButton : public QPushButton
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

    explicit TevkSelectPushButton(QWidget* parent = nullptr);
    ~TevkSelectPushButton() override;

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
    bool m_pressPending = false;
};
