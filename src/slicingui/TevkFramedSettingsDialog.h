#pragma once

#include <QDialog>
#include <QPoint>

class QPainter;

// Base of the frameless settings dialogs: paints the shadowed frame, the white body and the blue
// title band, and moves the window while the left button drags anywhere on it.
class TevkFramedSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TevkFramedSettingsDialog(QWidget* parent = nullptr);

    // Frame, body and band of a dialog of the given size.
    static void paintFrame(QPainter& painter, int width, int height);
    // White title text and the close button's pictures, for dialogs built without a form.
    static QString titleStyleSheet();

    static constexpr int kBandHeight = 50; // the blue title band, px
    static constexpr int kBodyInset = 12;  // white body inside the 20 px frame, px

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    bool m_dragging = false;
    QPoint m_dragOffset; // global cursor position minus the dialog's position at the press
};
