#include "TevkSliceView.h"
#include "TevkDialogPlacement.h"

#include "TevkImageViewer.h"
#include "TevkMessageBox.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkShadowPainter.h"
#include "TevkSlice3DViewer.h"
#include "TevkSliceOutlineDecoder.h"
#include "TevkWindowDrag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Bytes after the last layer of a first-series file: the three summary records.
constexpr int SummaryBytes = 18;
} // namespace

TevkSliceView::TevkSliceView(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint)
{
    initLayout();
    initParameter();
    TevkWindowDrag::install(this, [this](const QPoint& at) { return at.y() <= m_titleHeight; });
    // Opened without a parent, it would be centred on the screen rather than over its window.
    TevkDialogPlacement::placeOnShow(this);
}

TevkSliceView::~TevkSliceView() = default;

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
    m_viewButton->setChecked(true);
    m_viewButton->setEnabled(false);
    m_viewButton->hide();

    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("sliceViewSlider"));
    m_slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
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
    connect(m_slider, &QSlider::valueChanged, m_spinBox, &QSpinBox::setValue);
    connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), m_slider, &QSlider::setValue);
    connect(m_imageViewer, &TevkImageViewer::changeDetailOrGeneral, this, &TevkSliceView::changeDetailOrGeneral);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(m_viewButton, 0, Qt::AlignHCenter);
    rightColumn->addWidget(m_spinBox, 0, Qt::AlignHCenter);
    rightColumn->addWidget(m_slider, 1, Qt::AlignHCenter);
    rightColumn->addSpacing(30);
    rightColumn->setContentsMargins(0, 0, 0, 0);

    m_imageViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_slice3DViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedWidget(this);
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

    m_layerInfo = new QLabel(this);
    m_layerInfo->setObjectName(QStringLiteral("layerInfo"));
    m_layerInfo->hide();
}

void TevkSliceView::initParameter()
{
    m_speedNames.insert(3, tr("High"));
    m_speedNames.insert(5, tr("Medium"));
    m_speedNames.insert(10, tr("Low"));
}

void TevkSliceView::setPrinterType(const QString& type)
{
    m_slice3DViewer->setPrinterType(type);
    const TevkPrinterProperty property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(type);
    m_buildArea = property.computeBuildArea();
    m_pixelToPlate = TevkSliceOutlineDecoder::pixelToPlate(property.pixelSize(), m_buildArea.x(), m_buildArea.y());
    m_printerType = type;
}

void TevkSliceView::setLayerInfo(const LayerList& layers)
{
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

QPainterPath TevkSliceView::parsePainterPath2(const QByteArray& block, int scale) const
{
    return TevkSliceOutlineDecoder::parsePainterPath2(block, scale, m_pixelToPlate);
}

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
    const bool shown =
        TevkPrinterTypeMgr::isSeriesTORVUC(m_printerType) ? showImageJobLayer(layer) : showVectorJobLayer(layer);
    if (!shown)
        return;
    updateLayerInfoText(layer);
    placeLayerInfo(layer);
}

void TevkSliceView::showDamaged(const QString& text, const QString& logLine)
{
    m_imageViewer->showMessage(text);
    if (!m_loggedFailures.contains(logLine)) {
        m_loggedFailures.append(logLine);
        qCritical().noquote() << logLine;
    }
}

bool TevkSliceView::showImageJobLayer(int layer)
{
    if (!m_kcodeTried) {
        m_kcodeTried = true;
        m_kcode.open(m_sliceFileName);
    }
    if (!m_kcode.isOpen()) {
        showDamaged(tr("This slice file cannot be read."),
                    QStringLiteral("Could not open slice %1").arg(QDir::toNativeSeparators(m_sliceFileName)));
        return false;
    }
    TevkKcodeLayerReader::Status status = TevkKcodeLayerReader::Ok;
    const QImage image = m_kcode.readLayer(layer, &status);
    if (status != TevkKcodeLayerReader::Ok) {
        const QString why =
            status == TevkKcodeLayerReader::TooLarge ? QStringLiteral("too large") : QStringLiteral("damaged");
        showDamaged(tr("Layer %1 of this slice file cannot be read.").arg(layer),
                    QStringLiteral("Slice %1: a layer picture is %2 (first: layer %3)")
                        .arg(QDir::toNativeSeparators(m_sliceFileName), why)
                        .arg(layer));
        return false;
    }
    // Only the page on screen takes the layer: turning the page shows the layer again.
    if (m_stack->currentIndex() == 1 && m_threeDAvailable) {
        // The plate is a few hundred pixels wide on screen: a finer texture only costs uploads.
        QImage texture = image;
        if (texture.width() > Max3DTextureSide || texture.height() > Max3DTextureSide)
            texture = texture.scaled(Max3DTextureSide, Max3DTextureSide, Qt::KeepAspectRatio, Qt::FastTransformation);
        // The 3D layer lays the picture's first row along the plate's far edge.
        m_slice3DViewer->setImage(texture.mirrored(false, true), m_layers->at(layer - 1).z);
    } else {
        m_imageViewer->setImage(image, m_pendingZoomMode);
    }
    return true;
}

bool TevkSliceView::showVectorJobLayer(int layer)
{
    const TevkPrinterProperty property = TevkPrinterPropertyManager::getInstance()->getPrinterProperty(m_printerType);
    QFile file(m_sliceFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showDamaged(tr("This slice file cannot be opened."),
                    QStringLiteral("Could not open slice %1: %2")
                        .arg(QDir::toNativeSeparators(m_sliceFileName), file.errorString()));
        // Once per viewer: a slider drag over a vanished file would otherwise stack boxes.
        if (!m_openErrorShown) {
            m_openErrorShown = true;
            TevkMessageBox::error(nullptr, QPoint(0, 0), tr("Open Slice Error"),
                                  tr("Slice is not exit or it is been used by other applications."), tr("OK"));
        }
        return false;
    }
    const float version = TevkSliceOutlineDecoder::fileVersion(file.read(8));
    const TevkSliceLayerInfo& info = m_layers->at(layer - 1);
    const qint64 fileSize = file.size();
    const qint64 start = info.fileOffset;
    const qint64 end = layer < m_layers->size() ? qint64(m_layers->at(layer).fileOffset) : fileSize - SummaryBytes;
    qint64 length = end - start;
    QByteArray block;
    // An equal next offset is a layer without outline. Offsets that go backwards or outside the
    // file, and a block the reader refuses or cannot read, are a damaged job: drawn as an empty
    // layer they would pass for a layer that prints nothing.
    bool readable = length >= 0 && start >= 0 && start <= fileSize;
    if (readable && length > 0) {
        length = qMin(length, fileSize - start);
        readable = length <= MaxVectorBlockBytes && file.seek(start);
        if (readable) {
            block = file.read(length);
            readable = block.size() == length;
        }
    }
    file.close();
    if (!readable) {
        showDamaged(tr("Layer %1 of this slice file cannot be read.").arg(layer),
                    QStringLiteral("Slice %1: a layer's outline lies outside the file (first: layer %2)")
                        .arg(QDir::toNativeSeparators(m_sliceFileName))
                        .arg(layer));
        return false;
    }

    const int scale = qMax(1, info.sliceScale);
    // The detail picture is the layer at its slice scale, or as close to it as the bound allows
    // (a TORVU 2 layer at scale 4 would be 147 million pixels).
    const qint64 printerPixels = qMax<qint64>(1, qint64(property.resolutionX()) * property.resolutionY());
    const int largest = qMax(1, int(std::sqrt(double(MaxVectorImagePixels) / double(printerPixels))));
    const int factor = m_detail ? qMin(scale, largest) : 1;
    // The path comes out in pixels of a picture `factor` times the printer's resolution.
    QPainterPath path;
    if (version >= 2.0f) {
        path = parsePainterPath2(block, factor);
    } else if (scale % factor == 0) {
        path = parsePainterPath(block, scale / factor);
    } else {
        path = QTransform::fromScale(double(factor) / scale, double(factor) / scale).map(parsePainterPath(block, 1));
    }
    path.setFillRule(Qt::WindingFill);

    const int page = m_stack->currentIndex();
    if (m_threeDAvailable && page == 1) {
        const QTransform toPlate = QTransform::fromScale(1.0 / factor, 1.0 / factor) * m_pixelToPlate;
        QVector<QVector<QVector3D>> polygons;
        for (const QPolygonF& polygon : path.toSubpathPolygons(toPlate)) {
            QVector<QVector3D> outline;
            outline.reserve(polygon.size());
            for (const QPointF& p : polygon)
                outline.append(QVector3D(float(p.x()), float(p.y()), info.z));
            polygons.append(outline);
        }
        m_slice3DViewer->setLayerPolygons(polygons, info.z);
    }
    if (page == 0) {
        QImage image(property.resolutionX() * factor, property.resolutionY() * factor, QImage::Format_Grayscale8);
        image.fill(0);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(path);
        painter.end();
        m_imageViewer->setImage(image, m_pendingZoomMode);
    }
    return true;
}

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
    m_viewButton->setText(threeD ? tr("2D") : tr("3D"));
    m_stack->setCurrentIndex(threeD ? 1 : 0);
    showLayerImage(m_slider->value());
}

void TevkSliceView::changeDetailOrGeneral(bool detail)
{
    m_pendingZoomMode = detail ? 1 : 2;
    m_detail = detail;
    showLayerImage(m_slider->value());
    m_pendingZoomMode = 0;
}

void TevkSliceView::closeView()
{
    // Layers are read into memory: there is no folder of this viewer's to remove.
    close();
}

bool TevkSliceView::deleteDirectory(const QString& path)
{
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
    return QDir().rmdir(absolute);
}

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
        if (!QRect(k, k, width() - 2 * k, height() - 2 * k).contains(event->rect()))
            TevkShadowPainter::drawShadow(painter, width(), height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(QPoint(12, 12), QPoint(width() - 13, height() - 13)));
        painter.setPen(QColor(0, 0, 0, 50));
        painter.setBrush(QColor(0, 161, 222));
        painter.drawRect(QRect(QPoint(1, 1), QPoint(width(), m_titleHeight)));
    }
    QDialog::paintEvent(event);
}

void TevkSliceView::showEvent(QShowEvent* event)
{
    showLayerImage(1);
    QDialog::showEvent(event);
}
