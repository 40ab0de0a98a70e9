/*
 * Draws a button from a four-frame strip and remembers a selection in m_status, which is also the
 * frame index. A left press sets m_pressPending and the release that follows switches the status,
 * while the base class still handles the click itself. Hover changes the frame only while the
 * status is not ButtonPressed.
 */
#include "TevkSelectPushButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TevkSelectPushButton::TevkSelectPushButton(QWidget* parent) : QPushButton(parent) {}

TevkSelectPushButton::~TevkSelectPushButton() = default;

void TevkSelectPushButton::loadPixmap(QString path)
{
    // A strip that fails to load has width and height 0, so the button is fixed to an empty size.
    m_pixmap.load(path);
    m_frameWidth = m_pixmap.width() / 4;
    m_frameHeight = m_pixmap.height();
    setFixedSize(m_frameWidth, m_frameHeight);
}

void TevkSelectPushButton::setSerialNumber(QString serialNumber)
{
    m_serialNumber = serialNumber;
}

void TevkSelectPushButton::setStatus(ButtonStatus status)
{
    m_status = status;
}

void TevkSelectPushButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressPending = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void TevkSelectPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressPending && isEnabled()) {
        m_pressPending = false;
        // Starting from hover, successive clicks give ButtonPressed, ButtonDisabled,
        // ButtonPressed.
        m_status = m_status == ButtonPressed ? ButtonDisabled : ButtonPressed;
        update();
    }
    // The base emits clicked() from here, so the status is switched first and connected slots read
    // the new one.
    QPushButton::mouseReleaseEvent(event);
}

void TevkSelectPushButton::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    if (!isEnabled() || m_status == ButtonPressed)
        return;
    m_status = ButtonHover;
    update();
}

void TevkSelectPushButton::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    // Only ButtonPressed survives the mouse leaving; any other status returns to normal.
    if (!isEnabled() || m_status == ButtonPressed)
        return;
    m_status = ButtonNormal;
    update();
}

void TevkSelectPushButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect frame(m_status * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_pixmap, frame);
}

void TevkSelectPushButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Either change of the enabled state drops a selection.
        m_status = isEnabled() ? ButtonNormal : ButtonDisabled;
        update();
    }
    QPushButton::changeEvent(event);
}
