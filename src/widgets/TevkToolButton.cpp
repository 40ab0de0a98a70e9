/*
 * Draws a tool button from a two-frame strip. Hovering and pressing are kept as separate flags,
 * and paintEvent derives the frame from both, so a pressed button keeps its second frame after the
 * mouse leaves.
 */
#include "TevkToolButton.h"

#include <QMouseEvent>
#include <QPainter>

TevkToolButton::TevkToolButton(QWidget* parent) : QToolButton(parent) {}

TevkToolButton::~TevkToolButton() = default;

void TevkToolButton::loadPixmap(QString path)
{
    m_pixmap.load(path);
    m_frameWidth = m_pixmap.width() / 2;
    m_frameHeight = m_pixmap.height();
    setFixedSize(m_frameWidth, m_frameHeight);
}

void TevkToolButton::setMousePress(bool pressed)
{
    m_pressed = pressed;
    update();
}

// The click is emitted on the press, not the release. m_pressed is set before that, so a connected
// slot can clear it with setMousePress(false).
void TevkToolButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    emit clicked(false);
}

void TevkToolButton::enterEvent(QEvent* event)
{
    Q_UNUSED(event);
    m_hovered = true;
}

void TevkToolButton::leaveEvent(QEvent* event)
{
    Q_UNUSED(event);
    m_hovered = false;
}

void TevkToolButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    m_frame = (m_hovered || m_pressed) ? 1 : 0;
    QPainter painter(this);
    const QRect frame(m_frame * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    painter.drawPixmap(QRect(0, 0, width(), height()), m_pixmap, frame);
}
