#include "TevkFramedSettingsDialog.h"
#include "TevkDialogPlacement.h"

#include "TevkShadowPainter.h"
#include "TevkWindowDrag.h"

#include <QPainter>

TevkFramedSettingsDialog::TevkFramedSettingsDialog(QWidget* parent)
    : QDialog(parent), m_drag(TevkWindowDrag::install(this))
{
    // Most are opened without a parent: over the window that is active as they show.
    TevkDialogPlacement::placeOnShow(this);
}

void TevkFramedSettingsDialog::paintFrame(QPainter& painter, int width, int height)
{
    TevkShadowPainter::drawShadow(painter, width, height);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(kBodyInset, kBodyInset, width - 2 * kBodyInset, height - 2 * kBodyInset);

    // Drawn over the frame's top edge so that the band reaches the window's border.
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222));
    painter.drawRect(0, 0, width, kBandHeight);
}

QString TevkFramedSettingsDialog::titleStyleSheet()
{
    return QStringLiteral("QLabel#m_pLabelTitle{color: rgb(255, 255, 255); font: bold 14px \"Calibri\";}\n"
                          "QPushButton#m_pBtnAboutusClose{border-image: url(:/image/msb_close.png); min-width: 15px; "
                          "max-width: 15px; min-height: 15px; max-height: 15px;}\n"
                          "QPushButton#m_pBtnAboutusClose:hover{border-image: url(:/image/msb_close_hover.png);}");
}

void TevkFramedSettingsDialog::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    paintFrame(painter, width(), height());
}
