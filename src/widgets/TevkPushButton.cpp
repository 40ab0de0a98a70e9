/*
 * Draws a button from one image, with m_status as the index of the frame to show. The mouse and
 * enable handlers set that index and request a repaint; paintEvent cuts the matching frame out of
 * the strip. loadPixmap() must run first, as it sets the frame size used for the cut.
 */
#include "TevkPushButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TevkPushButton::TevkPushButton(QWidget* parent) : QPushButton(parent) {}

TevkPushButton::~TevkPushButton() = default;

void TevkPushButton::loadPixmap(QString path, bool fit)
{
    m_pixmap.load(path);
    // With fit the frame takes the widget's present size, so that size must be set before the
    // call. Otherwise a strip of 400 x 30 gives frames of 100 x 30.
    if (fit) {
        m_frameWidth = width();
        m_frameHeight = height();
    } else {
        m_frameWidth = m_pixmap.width() / 4;
        m_frameHeight = m_pixmap.height();
    }
    setFixedSize(m_frameWidth, m_frameHeight);
}

void TevkPushButton::setSerialNumber(QString serialNumber)
{
    m_serialNumber = serialNumber;
}

void TevkPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
}

void TevkPushButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled())
        update();
}

// Neither mouse handler calls the base, so QPushButton does no click handling of its own here and
// the signal is emitted by hand.
void TevkPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    m_status = ButtonDisabled;
    update();
    emit clicked(false);
}

void TevkPushButton::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    m_status = ButtonHover;
    update();
}

void TevkPushButton::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled())
        return;
    m_status = ButtonNormal;
    update();
}

void TevkPushButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // With frames 100 pixels wide, ButtonHover (1) cuts from x 100.
    const QRect frame(m_status * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_pixmap, frame);
}

void TevkPushButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_status = isEnabled() ? ButtonNormal : ButtonDisabled;
        update();
    }
    QPushButton::changeEvent(event);
}
