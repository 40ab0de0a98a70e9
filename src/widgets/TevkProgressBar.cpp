/*
 * Shows the progress of a task while limiting how often it repaints. setinfo() decides whether a
 * report is taken, using the time since the last one taken, and stores percent and caption for
 * paintEvent. setMessage() changes a separate text that bypasses this limit. Times are measured
 * from m_clockStartMs, which is reset when a report of 0 arrives or the clock is replaced.
 */
#include "TevkProgressBar.h"

#include "TevkClamp.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

TevkProgressBar* probar_wid = nullptr;
QMutex probar_lock;

namespace {
constexpr int kRefreshIntervalMs = 200;
const QColor kTrackColor(234, 234, 234);
const QColor kFillColor(51, 181, 229);
const QColor kTextColor(73, 73, 73);

// The timer starts on the first call, so readings count from then; it is shared by the bars that
// use the default clock.
qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}
} // namespace

TevkProgressBar::TevkProgressBar(QWidget* parent) : QWidget(parent), m_clock(&monotonicMs)
{
    restartClock();
}

TevkProgressBar::~TevkProgressBar()
{
    QMutexLocker locker(&probar_lock);
    // The pointer may designate another bar by now, which must stay registered.
    if (probar_wid == this)
        probar_wid = nullptr;
}

// An empty function restores the default clock. The start and the last refresh are reset together,
// since readings of two clocks have no common origin.
void TevkProgressBar::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&monotonicMs);
    restartClock();
    m_lastRefreshMs = 0;
}

void TevkProgressBar::restartClock()
{
    m_clockStartMs = m_clock();
}

qint64 TevkProgressBar::elapsedMs() const
{
    return m_clock() - m_clockStartMs;
}

// After a report taken at 1000 ms, a changed percent at 1200 ms is dropped, as exactly 200 is not
// enough, and one at 1201 ms is taken.
void TevkProgressBar::setinfo(QString text, int percent)
{
    if (percent == 0) {
        restartClock();
        m_lastRefreshMs = 0;
    }
    const int now = static_cast<int>(elapsedMs());
    // Unsigned difference, so that a wrapped reading still counts as time passed.
    const quint32 sinceLast = static_cast<quint32>(now) - static_cast<quint32>(m_lastRefreshMs);
    // A repeated 0 is not a new start, though it still resets the clock above. A new bar stands at
    // 100, so its first 0 counts as a start.
    const bool taskStarts = percent == 0 && m_percent != 0;
    const bool taskEnds = percent == 100;
    const bool dueChange = percent != m_percent && sinceLast > kRefreshIntervalMs;
    if (!taskStarts && !taskEnds && !dueChange)
        return;
    m_lastRefreshMs = now;
    m_percent = percent;
    m_caption = text;
    update();
    // Painted at once so that the bar moves even while the GUI thread is busy with the task.
    repaint();
}

void TevkProgressBar::setMessage(const QString& text)
{
    if (text == m_message)
        return;
    m_message = text;
    update();
}

QFont TevkProgressBar::captionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(16);
    return font;
}

void TevkProgressBar::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, 0, w, h), kTrackColor);
    // The product is an integer product, the division in floating point, truncated toward zero.
    const double fill = std::trunc(static_cast<double>(static_cast<qint64>(w) * m_percent) / 100.0);
    const int fillWidth = TevkClamp::toInt(fill, -1, w);
    if (fillWidth > 0)
        painter.fillRect(QRect(0, 0, fillWidth, h), kFillColor);
    painter.setPen(kTextColor);
    painter.setFont(captionFont());
    QString text = m_caption;
    // Below 100 percent the message follows the caption; otherwise it replaces it.
    if (!m_message.isEmpty())
        text = m_percent < 100 ? m_caption + QStringLiteral("     ") + m_message : m_message;
    // A long path in a message keeps both its ends.
    text = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, w);
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
}
