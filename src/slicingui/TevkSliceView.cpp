/*
 * Shows the layers of a slice one at a time, on a flat image page or on a 3D page, chosen with a
 * slider or a spin box. A layer change goes from showLayerImage to requestLayer, which posts a
 * numbered request to the shared layer maker; the answer comes back through onLayerMade and is
 * dropped unless it carries the newest number. That number is also shared through an atomic, so
 * that work on older requests can be given up. The printer type decides how a layer is read and
 * therefore has to be set before layers are asked for.
 */
#include "TevkSliceView.h"
#include "TevkDialogPlacement.h"

#include "TevkImageViewer.h"
#include "TevkKcodeLayerReader.h"
#include "TevkMessageBox.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkShadowPainter.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceLayerMaker.h"
#include "TevkSliceOutlineDecoder.h"
#include "TevkWindowDrag.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The reader and the newest request number are shared pointers because requests carry copies of
// them, which may outlive this dialog.
TevkSliceView::TevkSliceView(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint),
      m_kcode(std::make_shared<TevkKcodeLayerReader>()), m_latest(std::make_shared<std::atomic_int>(0))
{
    initLayout();
    initParameter();
    // The window can be dragged by its title band alone, so that a drag over the viewers does not
    // move it.
    TevkWindowDrag::install(this, [this](const QPoint& at) { return at.y() <= m_titleHeight; });
    // Opened without a parent, it would be centred on the screen rather than over its window.
    TevkDialogPlacement::placeOnShow(this);
}

TevkSliceView::~TevkSliceView()
{
    // What the maker still holds for this viewer is dropped at its next step. The package reader
    // was opened on the maker's thread and is let go there too, after what is queued for it.
    m_latest->store(-1);
    // The move leaves m_kcode empty, so the dialog's own members no longer hold the reader when
    // they are destroyed on this thread.
    QMetaObject::invokeMethod(
        TevkSliceLayerMaker::instance(), [reader = std::move(m_kcode)] {}, Qt::QueuedConnection);
}

void TevkSliceView::initLayout()
{
    m_title = new QLabel(tr("Slice Viewer"), this);
    m_title->setObjectName(QStringLiteral("m_pLabelTitle"));
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("m_pBtnAboutusClose"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    auto* titleRow = new QHBoxLayout;
    titleRow->addSpacing(m_margin + 15);
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);
    titleRow->addSpacing(20);
    titleRow->setContentsMargins(m_margin, m_margin, m_margin, m_margin);
    titleRow->setSpacing(0);

    m_viewButton = new QPushButton(tr("2D"), this);
    m_viewButton->setObjectName(QStringLiteral("slice3DBtn"));
    m_viewButton->setCheckable(true);
    m_viewButton->setFixedSize(70, 22);
    // Checked stands for the 3D page. The button stays hidden and disabled until setSliceInstances
    // supplies something to show there.
    m_viewButton->setChecked(true);
    m_viewButton->setEnabled(false);
    m_viewButton->hide();

    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("sliceViewSlider"));
    m_slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Layers count from 1. The range stays at a single value until setLayerInfo knows the number
    // of layers.
    m_slider->setRange(1, 1);
    m_slider->setValue(1);

    m_spinBox = new QSpinBox(this);
    m_spinBox->setFont(QFont(QStringLiteral("Calibri"), 10));
    m_spinBox->setAlignment(Qt::AlignRight);
    m_spinBox->setFixedWidth(55);
    m_spinBox->setRange(1, 1);
    m_spinBox->setValue(1);
    m_spinBox->setStyleSheet(
        QStringLiteral("QSpinBox{border:1px;color: rgb(63,64,48);background-color: rgb(255,255,255)}"));

    m_imageViewer = new TevkImageViewer(this);
    m_slice3DViewer = new TevkSlice3DViewer(this);

    connect(m_closeButton, &QPushButton::clicked, this, &TevkSliceView::closeView);
    connect(m_viewButton, &QPushButton::clicked, this, &TevkSliceView::onChangeView);
    connect(m_slider, &QSlider::valueChanged, this, &TevkSliceView::showLayerImage);
    connect(m_slider, &QSlider::sliderPressed, this, &TevkSliceView::showLayerInfo);
    connect(m_slider, &QSlider::sliderReleased, this, &TevkSliceView::hideLayerInfo);
    // Slider and spin box set each other. This does not loop, because setting a value that is
    // already there sends no signal. The spin box has no link of its own to showLayerImage; its
    // changes reach it through the slider.
    connect(m_slider, &QSlider::valueChanged, m_spinBox, &QSpinBox::setValue);
    connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), m_slider, &QSlider::setValue);
    connect(m_imageViewer, &TevkImageViewer::changeDetailOrGeneral, this, &TevkSliceView::changeDetailOrGeneral);
    // The maker is shared, so results meant for another viewer arrive here too and onLayerMade
    // sorts them out. The queued connection makes the slot run on this dialog's thread.
    connect(TevkSliceLayerMaker::instance(), &TevkSliceLayerMaker::made, this, &TevkSliceView::onLayerMade,
            Qt::QueuedConnection);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(m_viewButton, 0, Qt::AlignHCenter);
    rightColumn->addWidget(m_spinBox, 0, Qt::AlignHCenter);
    rightColumn->addWidget(m_slider, 1, Qt::AlignHCenter);
    rightColumn->addSpacing(30);
    rightColumn->setContentsMargins(0, 0, 0, 0);

    m_imageViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_slice3DViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedWidget(this);
    // The order fixes the page numbers that onChangeView and requestLayer use: 0 is the flat
    // image, 1 is the 3D view.
    m_stack->addWidget(m_imageViewer);
    m_stack->addWidget(m_slice3DViewer);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* contentRow = new QHBoxLayout;
    contentRow->addWidget(m_stack);
    contentRow->addSpacing(5);
    contentRow->addLayout(rightColumn);
    contentRow->setContentsMargins(m_margin, m_margin, m_margin, m_margin);

    auto* mainColumn = new QVBoxLayout(this);
    mainColumn->addLayout(titleRow);
    mainColumn->addSpacing(8);
    mainColumn->addLayout(contentRow);
    mainColumn->setContentsMargins(6, 6, 6, 6);

    // Belongs to no layout: placeLayerInfo moves it next to the slider handle.
    m_layerInfo = new QLabel(this);
    m_layerInfo->setObjectName(QStringLiteral("layerInfo"));
    m_layerInfo->hide();

    // A child of the stack but not one of its pages, so it floats over whichever page is showing.
    m_drawingNote = new QLabel(m_stack);
    m_drawingNote->setObjectName(QStringLiteral("sliceViewerDrawing"));
    m_drawingNote->setAlignment(Qt::AlignCenter);
    m_drawingNote->setStyleSheet(QStringLiteral("QLabel{color: rgb(255,255,255); background-color: rgba(0,0,0,140);"
                                                "border-radius: 4px; padding: 6px 12px; font: 13px \"Calibri\";}"));
    // Mouse events pass through to the viewer below while the note is up.
    m_drawingNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_drawingNote->hide();
    m_drawingTimer = new QTimer(this);
    // The note appears after a delay, so a layer that is ready sooner shows none.
    m_drawingTimer->setSingleShot(true);
    m_drawingTimer->setInterval(DrawingNoteDelayMs);
    connect(m_drawingTimer, &QTimer::timeout, this, &TevkSliceView::showDrawingNote);
}

void TevkSliceView::initParameter()
{
    m_speedNames.insert(3, tr("High"));
    m_speedNames.insert(5, tr("Medium"));
    m_speedNames.insert(10, tr("Low"));
}

// Keeps what later requests need from the printer: its type, its build area and the matrix between
// its pixels and the plate. The layer on screen is not asked for again.
void TevkSliceView::setPrinterType(const QString& type)
{
    m_slice3DViewer->setPrinterType(type);
    const TevkPrinterProperty property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type);
    m_buildArea = property.computeBuildArea();
    m_pixelToPlate = TevkSliceOutlineDecoder::pixelToPlate(property.pixelSize(), m_buildArea.x(), m_buildArea.y());
    m_printerType = type;
}

// Accepts a null list as well as an empty one. The count is held at 1 or more so that the controls
// keep a valid range.
void TevkSliceView::setLayerInfo(const LayerList& layers)
{
    // Stored before the ranges change. With the slider at 120 and a new slice of 80 layers,
    // setRange moves it to 80, and that signal already asks for a layer of the new list.
    m_layers = layers;
    const int count = m_layers ? qMax(1, m_layers->size()) : 1;
    m_slider->setRange(1, count);
    m_spinBox->setRange(1, count);
}

void TevkSliceView::setSliceInstances(const QVector<QSharedPointer<TevkModelInstance>>& instances)
{
    m_slice3DViewer->setSlicedInst(instances);
    m_viewButton->setEnabled(true);
    m_viewButton->show();
    onChangeView(true);
    m_threeDAvailable = true;
}

void TevkSliceView::setSliceSupports(const QMap<TevkModelInstance*, SupportList>& supports)
{
    m_slice3DViewer->setSlicedSupports(supports);
}

int TevkSliceView::currentPage() const
{
    return m_stack->currentIndex();
}

QPainterPath TevkSliceView::parsePainterPath(const QByteArray& block, int divisor) const
{
    return TevkSliceOutlineDecoder::parsePainterPath(block, divisor);
}

// Uses the matrix of the last setPrinterType call.
QPainterPath TevkSliceView::parsePainterPath2(const QByteArray& block, int scale) const
{
    return TevkSliceOutlineDecoder::parsePainterPath2(block, scale, m_pixelToPlate);
}

// Checks a layer number, counted from 1, before it is requested. Without a list nothing happens;
// an empty list gets a message, since the slider stands at 1 even then.
void TevkSliceView::showLayerImage(int layer)
{
    if (!m_layers)
        return;
    if (m_layers->isEmpty()) {
        m_imageViewer->showMessage(tr("This slice has no layers."));
        return;
    }
    if (layer < 1 || layer > m_layers->size())
        return;
    requestLayer(layer);
}

// Collects all the maker needs into one request, so the work does not depend on this dialog's
// later state. The layer has to lie between 1 and the size of the list, which showLayerImage has
// checked.
void TevkSliceView::requestLayer(int layer)
{
    TevkSliceLayerRequest request;
    request.viewer = this;
    request.generation = ++m_generation;
    // Published before the request is posted, so that older requests are already outdated by then.
    m_latest->store(m_generation);
    request.latest = m_latest;
    request.layer = layer;
    request.path = m_sliceFileName;
    const TevkSliceLayerInfo& info = m_layers->at(layer - 1);
    request.heightMm = info.z;
    // Only the page on screen takes the layer: turning the page asks for the layer again.
    request.threeD = m_stack->currentIndex() == 1 && m_threeDAvailable;
    // A zoom step whose picture was replaced before it arrived still has to reach the page; a
    // step there and back before either arrived leaves the page as it is.
    int zoom = m_pendingZoomMode;
    // Mode 1 is detail, 2 is general and 0 means no step. A slider move (0) after an unshown 1
    // carries the 1 along; a 2 after an unshown 1 cancels out to 0.
    if (zoom != 0 && m_unshownZoom != 0 && zoom != m_unshownZoom)
        zoom = 0;
    else if (zoom == 0)
        zoom = m_unshownZoom;
    m_unshownZoom = zoom;
    request.zoomMode = zoom;
    // One printer series stores finished pictures, read through the shared package reader. For the
    // others the maker gets the byte range of the layer's outlines and the sizes needed to draw
    // them.
    if (TevkPrinterTypeMgr::isSeriesTORVUC(m_printerType)) {
        request.kind = TevkSliceLayerRequest::Picture;
        request.reader = m_kcode;
        request.maxTextureSide = Max3DTextureSide;
    } else {
        const TevkPrinterProperty property =
            TevkPrinterPropertyManager::getInstance()->getPrinterProperty(m_printerType);
        request.kind = TevkSliceLayerRequest::Vector;
        request.start = info.fileOffset;
        // The block ends where the next layer begins. As layers count from 1, at(layer) is already
        // the next one: layer 3 runs from at(2) to at(3). The last layer has no successor and gets
        // -1.
        request.end = layer < m_layers->size() ? qint64(m_layers->at(layer).fileOffset) : -1;
        request.maxBlockBytes = MaxVectorBlockBytes;
        request.sliceScale = info.sliceScale;
        request.detail = m_detail;
        request.maxImagePixels = MaxVectorImagePixels;
        request.resolutionX = property.resolutionX();
        request.resolutionY = property.resolutionY();
        request.pixelToPlate = m_pixelToPlate;
    }
    m_pendingLayer = layer;
    if (m_drawingNote->isVisible())
        showDrawingNote(); // names the new layer
    else if (!m_drawingTimer->isActive())
        m_drawingTimer->start();
    TevkSliceLayerMaker::post(request);
}

// Does nothing when no layer is pending, so a late call cannot bring the note back after
// endDrawing.
void TevkSliceView::showDrawingNote()
{
    if (m_pendingLayer <= 0)
        return;
    m_drawingNote->setText(tr("Drawing layer %1...").arg(m_pendingLayer));
    // Sized before it is moved, as centring needs the width of the new text: a note 200 wide in a
    // stack 800 wide goes to x = 300.
    m_drawingNote->adjustSize();
    m_drawingNote->move((m_stack->width() - m_drawingNote->width()) / 2,
                        (m_stack->height() - m_drawingNote->height()) / 2);
    m_drawingNote->show();
    m_drawingNote->raise();
    m_stack->setCursor(Qt::BusyCursor);
}

void TevkSliceView::endDrawing()
{
    m_pendingLayer = 0;
    m_drawingTimer->stop();
    m_drawingNote->hide();
    m_stack->unsetCursor();
}

// Takes over the newest result and ignores the rest. For an outdated result the drawing note stays
// up, because the newer layer is still pending. Apart from a cancelled one, each accepted result
// ends with layerShown, failures included, so a listener learns that the request is finished.
void TevkSliceView::onLayerMade(const TevkSliceLayerResult& result)
{
    if (result.viewer != this || result.generation != m_generation)
        return;
    const int layer = result.layer;
    endDrawing();
    const QString file = QDir::toNativeSeparators(m_sliceFileName);
    switch (result.status) {
    case TevkSliceLayerResult::Cancelled:
        return;
    case TevkSliceLayerResult::CannotOpenPackage:
        showDamaged(tr("This slice file cannot be read."), QStringLiteral("Could not open slice %1").arg(file));
        emit layerShown(layer);
        return;
    case TevkSliceLayerResult::PictureDamaged:
        showDamaged(
            tr("Layer %1 of this slice file cannot be read.").arg(layer),
            QStringLiteral("Slice %1: a layer picture is %2 (first: layer %3)").arg(file, result.detail).arg(layer));
        emit layerShown(layer);
        return;
    case TevkSliceLayerResult::CannotOpenFile:
        showDamaged(tr("This slice file cannot be opened."),
                    QStringLiteral("Could not open slice %1: %2").arg(file, result.detail));
        // Once per viewer: a slider drag over a vanished file would otherwise stack boxes.
        if (!m_openErrorShown) {
            m_openErrorShown = true;
            TevkMessageBox::error(nullptr, QPoint(0, 0), tr("Open Slice Error"),
                                  tr("Slice is not exit or it is been used by other applications."), tr("OK"));
        }
        emit layerShown(layer);
        return;
    case TevkSliceLayerResult::BlockOutsideFile:
        showDamaged(
            tr("Layer %1 of this slice file cannot be read.").arg(layer),
            QStringLiteral("Slice %1: a layer's outline lies outside the file (first: layer %2)").arg(file).arg(layer));
        emit layerShown(layer);
        return;
    case TevkSliceLayerResult::Made:
        break;
    }
    // Goes by the page the request was made for, not by the one showing now.
    if (result.threeD) {
        if (result.vector)
            m_slice3DViewer->setLayerOutlines(result.outlines);
        else
            m_slice3DViewer->setImage(result.image, result.heightMm);
    } else {
        m_imageViewer->setImage(result.image, result.zoomMode);
        // The page now has the zoom step, so later requests no longer carry it.
        m_unshownZoom = 0;
    }
    // The list may have been replaced by a shorter one while the layer was being made.
    if (m_layers && layer <= m_layers->size()) {
        updateLayerInfoText(layer);
        placeLayerInfo(layer);
    }
    emit layerShown(layer);
}

// The message is shown at each failure, but a log line is written once per viewer for the same
// text.
void TevkSliceView::showDamaged(const QString& text, const QString& logLine)
{
    m_imageViewer->showMessage(text);
    if (!m_loggedFailures.contains(logLine)) {
        m_loggedFailures.append(logLine);
        qCritical().noquote() << logLine;
    }
}

// The layer has to be within the list. A lift speed other than 3, 5 or 10 leaves its text blank.
void TevkSliceView::updateLayerInfoText(int layer)
{
    const TevkSliceLayerInfo& info = m_layers->at(layer - 1);
    QString text;
    text += tr("Thickness:          ") + QString::number(double(info.thickness), 'f', 3) + QStringLiteral("mm\n");
    text += tr("Exposure Time:   ") + QString::number(double(info.exposure), 'f', 1) + QStringLiteral("s\n");
    text += tr("Cool Down Time: ") + QString::number(double(info.cooldown), 'f', 1) + QStringLiteral("s\n");
    text += tr("Motor Speed:       ") + m_speedNames.value(info.liftSpeed) + QStringLiteral(" \n");
    text += tr("Rise Height:         ") + QString::number(info.liftHeight) + QStringLiteral("mm\n");
    m_layerInfo->setText(text);
}

// Puts the info label to the left of the slider, level with the given value. The maximum is at the
// top: with a height of 400 and a range of 1 to 101, value 101 gives an offset of 0, value 51
// gives 200 and value 1 gives 400.
void TevkSliceView::placeLayerInfo(int value)
{
    const int h = m_slider->height();
    const int max = m_slider->maximum();
    const int min = m_slider->minimum();
    // A one-value range (one layer) has no place along the slider: its middle.
    const int offset = max > min ? (max - value) * h / (max - min) : h / 2;
    const int y = int(double(m_slider->y() + offset) - 62.5);
    m_layerInfo->setGeometry(m_slider->x() - m_layerInfoWidth - 5, y, m_layerInfoWidth, m_layerInfoHeight);
}

// Positions and shows the label; its text is that of the last layer that arrived.
void TevkSliceView::showLayerInfo()
{
    if (!m_layers)
        return;
    placeLayerInfo(m_slider->sliderPosition());
    m_layerInfo->show();
    m_layerInfo->raise();
}

void TevkSliceView::hideLayerInfo()
{
    m_layerInfo->hide();
}

// The inverse of the offset in placeLayerInfo. With a height of 400 and a range of 1 to 101, y =
// 100 stands for 101 - 100 * 100 / 400 = 76. The height is held at 1 or more to avoid a division
// by zero, and y is limited to the slider.
void TevkSliceView::modifyLayerInfoPos(int y)
{
    const int h = qMax(1, m_slider->height());
    const int max = m_slider->maximum();
    const int min = m_slider->minimum();
    // y from the slider's top back to the value it stands for.
    placeLayerInfo(max - qBound(0, y, h) * (max - min) / h);
}

void TevkSliceView::onChangeView(bool threeD)
{
    // The button names the page a click leads to, not the one showing.
    m_viewButton->setText(threeD ? tr("2D") : tr("3D"));
    // The page turns before the layer is requested, because requestLayer reads the current page to
    // decide who gets the result.
    m_stack->setCurrentIndex(threeD ? 1 : 0);
    showLayerImage(m_slider->value());
}

// Asks for the current layer again at the new level of detail. m_detail stays set for later
// layers, while the zoom step is set just for this call and cleared after it, so that a slider
// move does not repeat it.
void TevkSliceView::changeDetailOrGeneral(bool detail)
{
    m_pendingZoomMode = detail ? 1 : 2;
    m_detail = detail;
    showLayerImage(m_slider->value());
    m_pendingZoomMode = 0;
}

void TevkSliceView::closeView()
{
    // Layers are read into memory: there is no folder of this viewer's to remove. A layer being
    // made is abandoned: closing never waits for it.
    m_latest->store(++m_generation);
    // The abandoned layer's result no longer matches the generation, so onLayerMade will not clear
    // the note and the cursor.
    endDrawing();
    close();
}

// Empties a folder recursively and removes it. A folder that does not exist counts as success.
bool TevkSliceView::deleteDirectory(const QString& path)
{
    // QDir takes an empty path for the working directory, which would then be emptied.
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists())
        return true;
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted)) {
        // A link is removed as a link; what it points at is not this folder's.
        if (entry.isDir() && !entry.isSymLink())
            deleteDirectory(entry.absoluteFilePath());
        else
            dir.remove(entry.fileName());
    }
    // The folder alone: its parent stays even when it is left empty.
    const QString absolute = dir.absolutePath();
    // Results of the single removals are not checked: rmdir refuses a folder that still has
    // entries, so anything left behind shows up here as false.
    return QDir().rmdir(absolute);
}

// Replaces the key handling of QDialog, which is not called. Escape goes through closeView so that
// a pending layer is abandoned, and Enter moves the slider to the spin box's value instead of
// pressing a default button.
void TevkSliceView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeView();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_slider->setValue(m_spinBox->value());
    event->accept();
}

void TevkSliceView::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        // The shadow is thousands of one-pixel images: only when the repaint reaches the border
        // (the controls inside repaint at every layer step).
        const int k = 20;
        // In a window of 800 by 600 the inner area is 760 by 560 starting at (20, 20); a repaint
        // that lies wholly within it skips the shadow.
        if (!QRect(k, k, width() - 2 * k, height() - 2 * k).contains(event->rect()))
            TevkShadowPainter::drawShadow(painter, width(), height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        // Both corners are included, so 800 pixels of width are filled from 12 to 787, leaving 12
        // free on each side.
        painter.drawRect(QRect(QPoint(12, 12), QPoint(width() - 13, height() - 13)));
        painter.setPen(QColor(0, 0, 0, 50));
        painter.setBrush(QColor(0, 161, 222));
        // The title band has the same height as the area that drags the window.
        painter.drawRect(QRect(QPoint(1, 1), QPoint(width(), m_titleHeight)));
    }
    QDialog::paintEvent(event);
}

void TevkSliceView::showEvent(QShowEvent* event)
{
    // Called directly, since a slider that already stands at 1 would send no signal to load the
    // first layer.
    showLayerImage(1);
    QDialog::showEvent(event);
}
