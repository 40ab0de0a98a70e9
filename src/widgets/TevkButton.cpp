/*
 * Draws a button from a picture strip of four equal frames side by side, one for each look. The
 * mouse, enter, leave and enable events set the status, and paintEvent() uses it as the frame's
 * index.
 */
#include "TevkButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TevkButton::TevkButton(QWidget* parent) : QPushButton(parent) {}

TevkButton::~TevkButton() = default;

void TevkButton::loadPixmap(QString path)
{
    m_pixmap.load(path);
    // A 200 x 40 strip gives a 50 x 40 button. If loading fails, the pixmap is empty and the
    // button shrinks to 0 x 0.
    m_frameWidth = m_pixmap.width() / 4;
    m_frameHeight = m_pixmap.height();
    setFixedSize(m_frameWidth, m_frameHeight);
}

void TevkButton::setSerialNumber(QString serialNumber)
{
    m_serialNumber = serialNumber;
}

void TevkButton::setStatus(ButtonStatus status)
{
    m_status = status;
}

void TevkButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    m_status = ButtonPressed;
    update();
}

void TevkButton::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    // The base class does not see mouse presses or releases, so the signal has to be sent here.
    emit clicked(false);
    m_status = ButtonHover;
    update();
}

void TevkButton::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    m_status = ButtonHover;
    update();
}

void TevkButton::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    m_status = ButtonNormal;
    update();
}

void TevkButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // With frames 50 wide, status 2 cuts out the strip from x = 100.
    const QRect frame(m_status * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_pixmap, frame);
}

void TevkButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_status = isEnabled() ? ButtonNormal : ButtonDisabled;
        update();
    }
    QPushButton::changeEvent(event);
}
