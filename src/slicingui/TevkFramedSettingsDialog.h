#pragma once

#include <QDialog>
#include <QPoint>

class QPainter;
class TevkWindowDrag;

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
    // Drags from anywhere on the dialog; a dialog of its own drag area narrows it.
    TevkWindowDrag* drag() const { return m_drag; }

private:
    TevkWindowDrag* m_drag = nullptr;
};
