#pragma once

#include "TevkFramelessFrame.h"

#include <QDialog>

// A shell dialog in the frameless frame: it paints the frame with a header band of its height and
// moves when dragged by a surface no child takes.
class TevkFramelessDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TevkFramelessDialog(QWidget* parent = nullptr, int bandHeight = 50);

    void drawShadow(QPainter& painter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TevkFramelessFrame m_frame;
    int m_bandHeight;
};
