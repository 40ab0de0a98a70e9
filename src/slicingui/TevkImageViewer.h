#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;

// The 2D page of the slice viewer: one layer picture, zoomed with the wheel about the mouse,
// dragged with the mouse, refitted with a double click. It also decides when the viewer should
// swap the layer's general picture (one pixel per printer pixel) for its finer detail picture and
// back, and asks for that through changeDetailOrGeneral(); the new picture comes back through
// setImage with a mode that keeps its size on screen.
class TevkImageViewer : public QGraphicsView
{
    Q_OBJECT
public:
    explicit TevkImageViewer(QWidget* parent);

    // mode 0 keeps the zoom, 1 says a detail picture replaces a general one, 2 the reverse.
    void setImage(const QImage& image, int mode);
    // An empty page with one line of text (a layer that cannot be read); the next setImage ends it.
    void showMessage(const QString& text);
    QString message() const;

    // One zoom step by `factor`; steps that would leave 0.05 to 2.0 screen pixels per picture
    // pixel are refused whole.
    void scaleView(double factor);

    // The view's horizontal scale, screen pixels per picture pixel.
    double currentScaleFactor() const;
    double fitScale() const { return m_fitScale; }
    bool isDetailShown() const { return m_detailShown; }
    float ratio() const { return m_ratio; }
    QSize imageSize() const { return m_image.size(); }
    // The picture on display; null while a message is shown.
    QImage image() const { return m_image; }

signals:
    void changeDetailOrGeneral(bool detail);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsScene* m_scene = nullptr;
    QGraphicsPixmapItem* m_item = nullptr;
    QLabel* m_message = nullptr;
    QImage m_image;      // shared with the caller, not copied
    int m_baseWidth = 0; // of the first picture ever shown; 0 before it
    int m_baseHeight = 0;
    int m_detailWidth = 0; // of the last picture wider than the first
    int m_detailHeight = 0;
    bool m_fitPending = true;
    double m_fitScale = -1.0;     // right after the first fit
    double m_currentScale = -1.0; // after the last zoom step
    double m_switchScale = 0.0;   // when the detail picture was asked for
    bool m_detailShown = false;
    float m_ratio = -1.0f; // detail width / base width
};
