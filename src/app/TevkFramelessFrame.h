#pragma once

#include <QPoint>

class QDialog;
class QMouseEvent;
class QPainter;
class QWidget;

// The frame the shell's small dialogs draw for themselves in place of the window system's: the
// house border, a white panel inset 12 pixels and a blue header band, and dragging by any surface
// that no child widget takes. Each dialog holds one and forwards its paint and mouse events.
class TevkFramelessFrame
{
public:
    // Window flags and modality of a frameless dialog.
    static void setUp(QDialog* dialog);

    // Border, white panel and header band of bandHeight pixels over the widget's whole size.
    static void paint(QPainter& painter, int width, int height, int bandHeight);

    void mousePress(QWidget* window, QMouseEvent* event);
    void mouseMove(QWidget* window, QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);

    bool isDragging() const { return m_dragging; }

private:
    bool m_dragging = false;
    QPoint m_offset; // cursor's global position minus the window's position at the press
};
