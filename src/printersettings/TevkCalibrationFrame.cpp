/*
 * Paints the common frame, decides where a press may start a drag and gives the dialogs their
 * shared helpers. Workspace and panel lookups go through two replaceable links, the installed
 * panel host and the finder function, and yield null while the link is not set. readThresholds
 * uses no dialog state: it turns two texts into numbers and a verdict, and leaves the message to
 * the caller.
 */
#include "TevkCalibrationFrame.h"

#include "TevkMessageBox.h"
#include "TevkPanelHost.h"
#include "TevkShadowPainter.h"
#include "TevkWindowDrag.h"

#include <QPainter>

#include <limits>

namespace {
TevkCalibrationFrame::PanelFinder s_finder = nullptr;
} // namespace

TevkCalibrationFrame::TevkCalibrationFrame(QWidget* parent, DragRule rule)
    : QDialog(parent), m_rule(rule), m_drag(TevkWindowDrag::install(this, [this](const QPoint& at) {
          // Under TitleBand a press at y = 30 still drags and one at 31 does not, although the
          // painted band reaches down to 50.
          return m_rule == DragRule::Anywhere || at.y() <= kTitleDragPx;
      }))
{
}

bool TevkCalibrationFrame::isDragging() const
{
    return m_drag->isDragging();
}

// Belongs before the first show, since setWindowFlags hides a window that is already visible.
// Qt::Window keeps the dialog a top-level window even when it has a parent.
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

// On Empty the two outputs stay untouched; on Invalid they may hold 0 from a failed conversion, so
// callers may use them only on Ok.
TevkCalibrationFrame::Thresholds TevkCalibrationFrame::readThresholds(const QString& lowText, const QString& highText,
                                                                      int* low, int* high)
{
    if (lowText.isEmpty() || highText.isEmpty())
        return Thresholds::Empty;
    bool lowOk = false;
    bool highOk = false;
    *low = lowText.toInt(&lowOk);
    *high = highText.toInt(&highOk);
    // Each number is tested against one limit only, as the ascending test rules out the other:
    // nothing is greater than a low at the int maximum, nor less than a high at the minimum.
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
        // This painter lives in its own block because a widget takes one active painter at a time;
        // it must end before the band's painter begins. The white body is inset by 12 pixels on
        // each side, leaving the border visible.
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
