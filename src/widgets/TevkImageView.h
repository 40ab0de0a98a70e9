#pragma once

#include <QImage>
#include <QWidget>

// Shows one image scaled to the widget's height, centred horizontally, touching the top.
class TevkImageView : public QWidget
{
    Q_OBJECT
public:
    explicit TevkImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
