#pragma once

#include "TevkSliceLayerInfo.h"

#include <QDialog>
#include <QMap>
#include <QPainterPath>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QTransform>
#include <QVector3D>
#include <QVector>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class TevkImageViewer;
class TevkKcodeLayerReader;
class TevkModelInstance;
class TevkSlice3DViewer;
class TevkSupportInstance;
struct TevkSliceLayerResult;

// The Slice Viewer: a modal, frameless dialog that shows a job layer by layer, as a zoomable
// picture (2D page) or cut through the scene's models in 3D (3D page, only when opened with the
// models). A vertical slider with a spin box picks the layer; while its handle is held a read-out
// of the layer's print parameters stands beside it.
//
// Layers are read from the job itself and nothing is written anywhere: image-job layers from the
// package in memory, vector-job layers by one seek and one read each. A damaged job shows an empty
// page with one line of text instead of a layer.
//
// Reading and drawing a layer happen on the layer maker's thread (TevkSliceLayerMaker): the
// window keeps answering while a layer of very many parts is made, a newer layer or page replaces
// the one being made, and a layer that takes longer than a moment says that it is being drawn.
// The page on screen shows the last layer made until the next one is ready.
class TevkSliceView : public QDialog
{
    Q_OBJECT
public:
    using LayerList = QSharedPointer<QVector<TevkSliceLayerInfo>>;
    using SupportList = QSharedPointer<QList<QSharedPointer<TevkSupportInstance>>>;

    // A vector layer bigger than this is no layer of a real job.
    static constexpr qint64 MaxVectorBlockBytes = 256ll << 20;
    // Largest picture made for a vector layer (8-bit grey); a detail picture above it is made at
    // the largest whole multiple of the printer's grid that fits.
    static constexpr qint64 MaxVectorImagePixels = 128ll << 20;
    // Longest side of a picture layer's texture on the 3D page; larger pictures are scaled down.
    static constexpr int Max3DTextureSide = 2048;
    // How long a layer is made before the page says that it is being drawn.
    static constexpr int DrawingNoteDelayMs = 200;

    explicit TevkSliceView(QWidget* parent = nullptr);
    ~TevkSliceView() override;

    void setSliceFileName(const QString& path) { m_sliceFileName = path; }
    // Once per viewer: also fixes the printer pixels to plate millimetres mapping.
    void setPrinterType(const QString& type);
    // The list is shared, not copied; it must not be null (an empty one shows no layer).
    void setLayerInfo(const LayerList& layers);
    void setSliceInstances(const QVector<QSharedPointer<TevkModelInstance>>& instances);
    void setSliceSupports(const QMap<TevkModelInstance*, SupportList>& supports);

    QPainterPath parsePainterPath(const QByteArray& block, int divisor) const;
    QPainterPath parsePainterPath2(const QByteArray& block, int scale) const;
    // Removes the folder tree at path, and only it: never a parent folder. False for an empty
    // path; true when nothing is there.
    static bool deleteDirectory(const QString& path);

    TevkImageViewer* imageViewer() const { return m_imageViewer; }
    TevkSlice3DViewer* slice3DViewer() const { return m_slice3DViewer; }
    QSlider* slider() const { return m_slider; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QLabel* layerInfoLabel() const { return m_layerInfo; }
    QPushButton* viewButton() const { return m_viewButton; }
    int currentPage() const;
    QTransform pixelToPlate() const { return m_pixelToPlate; }
    // A layer is asked for and not yet shown.
    bool isDrawing() const { return m_pendingLayer > 0; }
    // The note over the pages while a layer takes long.
    QLabel* drawingNote() const { return m_drawingNote; }

signals:
    // The layer is on the page (or the page says why it is not).
    void layerShown(int layer);

public slots:
    void showLayerImage(int layer);
    void showLayerInfo();
    void hideLayerInfo();
    void modifyLayerInfoPos(int y);
    void onChangeView(bool threeD);
    void changeDetailOrGeneral(bool detail);
    void closeView();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void initLayout();
    void initParameter();
    void requestLayer(int layer);
    void onLayerMade(const TevkSliceLayerResult& result);
    void showDrawingNote();
    void endDrawing();
    void showDamaged(const QString& text, const QString& logLine);
    void updateLayerInfoText(int layer);
    void placeLayerInfo(int value);

    LayerList m_layers;
    QString m_printerType;
    QLabel* m_title = nullptr;
    TevkSlice3DViewer* m_slice3DViewer = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_layerInfo = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_viewButton = nullptr;
    QSlider* m_slider = nullptr;
    QSpinBox* m_spinBox = nullptr;
    TevkImageViewer* m_imageViewer = nullptr;
    int m_margin = 5;
    int m_titleHeight = 50;
    bool m_threeDAvailable = false;
    QVector3D m_buildArea; // mm
    int m_layerInfoWidth = 165;
    int m_layerInfoHeight = 125;
    QString m_sliceFileName;
    QTransform m_pixelToPlate; // printer pixels to plate millimetres from the centre
    QMap<int, QString> m_speedNames;
    int m_pendingZoomMode = 0; // 0 none, 1 a detail picture follows, 2 a general one
    bool m_detail = false;
    // Used by the layer maker's thread only, one layer at a time.
    std::shared_ptr<TevkKcodeLayerReader> m_kcode;
    std::shared_ptr<std::atomic_int> m_latest; // the newest request's generation; -1 once closed
    int m_generation = 0;
    int m_pendingLayer = 0; // asked for and not yet shown; 0 for none
    int m_unshownZoom = 0;  // a zoom mode asked for whose picture has not reached the 2D page
    QLabel* m_drawingNote = nullptr;
    QTimer* m_drawingTimer = nullptr;
    bool m_openErrorShown = false;
    QStringList m_loggedFailures; // each kind of damage is logged once per viewer
};
