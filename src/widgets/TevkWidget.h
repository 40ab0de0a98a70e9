#pragma once

#include <QWidget>

class QPainter;

// Base of the card-like panels: a white card framed by the nine-piece border. Mouse presses,
// moves and releases on the card's own area stop here, so they never reach the 3D view below.
class TevkWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TevkWidget(QWidget* parent = nullptr);
    ~TevkWidget() override;

    void drawShadow(QPainter& painter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
