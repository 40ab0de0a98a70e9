/*
 * Shows one picture in a graphics view and tracks its zoom to time the swaps between two
 * resolutions. Wheel steps go through scaleView, which may emit changeDetailOrGeneral; the picture
 * sent in answer reaches setImage, which rescales by m_ratio. The first picture with a width sets
 * the base size, and the first fit sets the scale that the zoom-in threshold and the double click
 * use.
 */
#include "TevkImageViewer.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPixmap>
#include <QWheelEvent>

TevkImageViewer::TevkImageViewer(QWidget* parent) : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    m_scene->setSceneRect(0, 0, 800, 600);
    setScene(m_scene);
    setCacheMode(QGraphicsView::CacheBackground);
    setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    setRenderHint(QPainter::Antialiasing, true);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    m_item = new QGraphicsPixmapItem;
    m_scene->addItem(m_item);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("sliceViewerMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    // The label lies over the view, so wheel and drag have to pass through it.
    m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message->hide();
}

double TevkImageViewer::currentScaleFactor() const
{
    return transform().m11();
}

void TevkImageViewer::setImage(const QImage& image, int mode)
{
    m_message->hide();
    m_image = image;
    m_scene->setSceneRect(0, 0, image.width(), image.height());
    // A null first picture has width 0, so the base stays unset and the next picture sets it.
    if (m_baseWidth == 0) {
        m_baseWidth = image.width();
        m_baseHeight = image.height();
        m_detailShown = false;
    } else if (m_baseWidth < image.width()) {
        m_detailShown = true;
        m_detailWidth = image.width();
        m_detailHeight = image.height();
        m_ratio = float(double(m_detailWidth) / double(m_baseWidth));
    } else {
        m_detailShown = false;
    }
    m_item->setPixmap(QPixmap::fromImage(image));
    if (mode == 2 && m_ratio > 0.0f) {
        scale(double(m_ratio), double(m_ratio));
    } else if (mode == 1 && m_ratio > 0.0f) {
        // With a base of 1000 and a detail of 4000 pixels the ratio is 4: the view shrinks to a
        // quarter and the layer keeps its size on screen.
        scale(1.0 / double(m_ratio), 1.0 / double(m_ratio));
        centerOn(m_detailWidth * 0.5, m_detailHeight * 0.5);
    }
    // The first picture only: later ones keep the user's zoom and place. A null first picture
    // has nothing to fit and leaves the fit for the next one.
    if (m_fitPending && !image.isNull()) {
        fitInView(m_item, Qt::KeepAspectRatio);
        m_fitPending = false;
        m_fitScale = currentScaleFactor();
    }
}

void TevkImageViewer::showMessage(const QString& text)
{
    m_item->setPixmap(QPixmap());
    m_image = QImage();
    m_message->setText(text);
    m_message->setGeometry(rect());
    m_message->show();
    m_message->raise();
}

QString TevkImageViewer::message() const
{
    return m_message->isVisible() ? m_message->text() : QString();
}

void TevkImageViewer::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    m_message->setGeometry(rect());
}

void TevkImageViewer::scaleView(double factor)
{
    const double width = transform().scale(factor, factor).mapRect(QRectF(0, 0, 1, 1)).width();
    if (width < 0.05 || width > 2.0)
        return;
    scale(factor, factor);
    m_currentScale = currentScaleFactor();
    if (m_detailShown) {
        // The way back needs half the size at which the detail was asked for: switched at 0.6 with
        // ratio 4, it happens below 0.075, so small steps around the threshold do not flip the
        // pictures.
        if (m_switchScale / double(m_ratio) * 0.5 > m_currentScale)
            emit changeDetailOrGeneral(false);
    } else if (m_fitScale > 0.0 && m_currentScale > m_fitScale * 3.0) {
        // Stored before the emit, because a directly connected receiver may call setImage at once.
        m_switchScale = m_currentScale;
        emit changeDetailOrGeneral(true);
    }
}

void TevkImageViewer::wheelEvent(QWheelEvent* event)
{
    scaleView(1.0 + double(event->angleDelta().y()) / 500.0);
    event->accept();
}

void TevkImageViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (m_fitScale < 0.0)
        return;
    if (m_detailShown)
        emit changeDetailOrGeneral(false);
    // Set after the emit, so the fitted scale replaces one that setImage applied during it.
    QTransform t = transform();
    t.setMatrix(m_fitScale, t.m12(), t.m13(), t.m21(), m_fitScale, t.m23(), t.m31(), t.m32(), t.m33());
    setTransform(t, false);
}
