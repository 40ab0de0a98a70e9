#pragma once

#include <QPixmap>
#include <QToolButton>

// A tool button drawn from a strip of two frames: normal, and under the mouse or pressed.
class TevkToolButton : public QToolButton
{
public:
    explicit TevkToolButton(QWidget* parent = nullptr);
    ~TevkToolButton() override;

    // Two frames, each half of the strip's width; the widget is fixed to one frame.
    void loadPixmap(QString path);
    void setMousePress(bool pressed);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_frame = 0;
    QPixmap m_pixmap;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_pressed = false;
    bool m_hovered = false;
};
