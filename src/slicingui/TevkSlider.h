#pragma once

#include <QSlider>
#include <QString>

// A slider that tells where it was pressed and when it was let go, for a read-out placed beside
// the handle while it is held. Built for layer sliders; the slice viewer's own slider is a plain
// QSlider, which tells the same through sliderPressed/sliderReleased.
class TevkSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TevkSlider(QWidget* parent = nullptr);

    void setLayerInfo(const QString& text) { m_layerInfo = text; }
    QString layerInfo() const { return m_layerInfo; }

signals:
    // y of the press in the slider's own coordinates, rounded.
    void showLayerInfo(int y);
    void hideLayerInfo();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_layerInfo;
};
