#include "TevkCalibrationFrame.h"

#include "TevkMessageBox.h"
#include "TevkPanelHost.h"
#include "TevkShadowPainter.h"

#include <QMouseEvent>
#include <QPainter>

#include <limits>

namespace {
TevkCalibrationFrame::PanelFinder s_finder = nullptr;
} // namespace

TevkCalibrationFrame::TevkCalibrationFrame(QWidget* parent, DragRule rule) : QDialog(parent), m_rule(rule) {}

void TevkCalibrationFrame::applyWindowSetup()
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowModality(Qt::ApplicationModal);
}

QString TevkCalibrationFrame::buttonStyle()
{
    return QStringLiteral(
        "QPushButton{background-color:rgb(0,161,223);color:white;font:bold 13px \"Calibri\";border-radius:4px;"
        "border:1px groove gray;border-style:outset;}"
        "QPushButton:hover{background-color:rgb(0,179,248);}"
        "QPushButton:checked,QPushButton:pressed{background-color:rgb(55,200,255);border-style:inset;}"
        "QPushButton:disabled{background-color:gray;}");
}

QWidget* TevkCalibrationFrame::workspace()
{
    TevkPanelHost* host = TevkPanelHost::installed();
    return host ? host->workspacePage() : nullptr;
}

QWidget* TevkCalibrationFrame::mainWindow()
{
    QWidget* page = workspace();
    return page ? page->window() : nullptr;
}

void TevkCalibrationFrame::setPanelFinder(PanelFinder finder)
{
    s_finder = finder;
}

TevkPrintProcessWid* TevkCalibrationFrame::findPanel(const QString& serialNumber)
{
    return s_finder ? s_finder(serialNumber) : nullptr;
}

void TevkCalibrationFrame::showNoPrinter(const QString& serialNumber)
{
    TevkMessageBox::error(nullptr, QPoint(), tr("No Printer Error"),
                          tr(" The printer ") + serialNumber + tr(" could not be detected."), tr("OK"));
}

TevkCalibrationFrame::Thresholds TevkCalibrationFrame::readThresholds(const QString& lowText, const QString& highText,
                                                                      int* low, int* high)
{
    if (lowText.isEmpty() || highText.isEmpty())
        return Thresholds::Empty;
    bool lowOk = false;
    bool highOk = false;
    *low = lowText.toInt(&lowOk);
    *high = highText.toInt(&highOk);
    if (!lowOk || !highOk || *low == std::numeric_limits<int>::min() || *high == std::numeric_limits<int>::max())
        return Thresholds::Invalid;
    return *low < *high ? Thresholds::Ok : Thresholds::NotAscending;
}

void TevkCalibrationFrame::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}

void TevkCalibrationFrame::paintEvent(QPaintEvent*)
{
    {
        QPainter painter(this);
        drawShadow(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(12, 12, width() - 24, height() - 24);
    }
    // The band goes over the top border and the top of the body.
    QPainter band(this);
    band.setPen(QPen(QColor(0, 0, 0, 50), 1));
    band.setBrush(QColor(0, 161, 222));
    band.drawRect(0, 0, width(), kTitleBandPx);
}

void TevkCalibrationFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_rule == DragRule::Anywhere) {
        m_dragging = true;
        m_dragOffset = event->globalPos() - pos();
        event->accept();
        return;
    }
    const QPoint at = event->localPos().toPoint();
    m_dragging = at.y() <= kTitleDragPx;
    if (m_dragging)
        m_pressPoint = at;
}

void TevkCalibrationFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    if (m_rule == DragRule::Anywhere) {
        if (event->buttons() != Qt::LeftButton)
            return;
        move(event->globalPos() - m_dragOffset);
        event->accept();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    move(pos() + (event->localPos().toPoint() - m_pressPoint));
}

void TevkCalibrationFrame::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}
