#pragma once

#include "SliceInfo.h"
#include "SliceSegment.h"
#include "SliderInfo.h"
#include "SliderShowInfo.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkResinRecords.h"

#include <QColor>
#include <QMap>
#include <QPair>
#include <QVector>
#include <QWidget>

class QKeyEvent;
class QPainter;
class QSpinBox;
class TevkSliceConfigureModel;

// The layer editor: a narrow bar beside the 3D view that divides the height of the models on the
// plate into ranges, each with its own layer thickness and print parameters, drawn in the colour
// of its thickness, with a handle on every boundary. After each change of the ranges it sends the
// whole list to the slicer (sliderInfoChanged) and the range colours to the view
// (sliderShowInfoChanged).
//
// Range 0 always covers the first three layers once a model is on the plate; handle 1 (its top)
// can be selected but never moved or removed. Layer numbers come from the slicer's own walk
// (TevkLayerPlan), so the number beside a handle is the layer the slicer will make there.
//
// The ranges' records are what the slicer prints. Each printer type keeps its records as the user
// left them, for the editor's life: a change to another type sets the records aside for the type
// left and puts in the new type's own (as the user left them on it, else what a start with it
// gives), before the panels hear of the change (the editor registers first). Every later step
// keeps them to that printer, so that a job never carries a value that the panels of its printer
// neither show nor fix.
class TevkColorSlider : public QWidget,
                        public TevkModelInstanceManager::OnBoundingBoxChangedListener,
                        public TevkPrinterTypeUpdater
{
    Q_OBJECT
public:
    static constexpr int kBarWidth = 43;      // pixels
    static constexpr int kMinBarHeight = 380; // pixels
    static constexpr int kHandleHalfHit = 11; // pixels: half the handle image's height
    // A dragged handle stops this far (mm) inside the band where both ranges beside it keep a
    // layer, so that rounding the ratio cannot tip a layer across the boundary.
    static constexpr double kEdgeGapMm = 1e-6;
    // Puts a panel's values into a range, leaving what the panels do not set (its height share).
    static void applyInfo(SliceSegment& target, const SliceInfo& info);

    TevkColorSlider(QWidget* parent, TevkSliceConfigureModel* model);
    ~TevkColorSlider() override;

    // Replaces the ranges (a project being opened). A list that breaks the rules of a range list
    // (fewer than two ranges, range 0 not from 0, the last not to 1, a gap or an overlap, ratios
    // not finite or not rising, a thickness not finite or below 0.001 mm) is refused with one
    // warning; the bar keeps its ranges. An empty list (a project without ranges) is passed over
    // silently. True when the list was taken.
    bool setSegmentList(const QVector<SliceSegment>& segments);
    QVector<SliceSegment> getSegmentList() const { return m_segments; }

    void setSelected(int k);
    int getSelected() const { return m_selected; }
    bool isSelected() const { return m_selected >= 1 && m_selected < m_segments.size(); }
    void deSelected();
    // A handle other than handle 1 is selected and the bar is on screen.
    bool canOperation() const;

    void setPadding(int padding);
    int padding() const { return m_padding; }

    // Every range takes one thickness (one-click printing), with the resin's exposures for it.
    void changeThickness(int resinType, double thickness);
    // Before a print started from the command line: range 0 and the two top ranges remain.
    void resetSegments();

    void setModelHeight(double heightMm);
    double modelHeight() const { return m_modelHeight; }
    double getFirstLayerHeight() const;

    void addSegment(double ratio);
    void deleteSegment(int k);
    // Moves the selected handle; a ratio outside the two ranges beside it (which would break the
    // tiling of [0, 1]) is refused.
    void setHandleRatio(double ratio);

    SliceInfo spawnSliceInfo(int index) const;
    void notifySliderInfo();
    SliderInfo sliderInfo() const;
    SliderShowInfo sliderShowInfo() const;

    void updateHandleLayerNum();
    void updateHandleLimitNum();
    quint32 handleLayerNum() const { return m_handleLayerNum; }
    quint32 handleLimitMin() const { return m_handleLimitMin; }
    quint32 handleLimitMax() const { return m_handleLimitMax; }

    void initFirstThreeSegment();
    void updateFirstThreeRatio();
    bool firstThreeReady() const { return m_firstThreeReady; }

    // The colour of a layer thickness: the map's own colour, or a blend of the two stops around it.
    QColor colorOfThickness(double thickness) const;
    static QColor interpolate(QColor c1, QColor c2, float f);

    int ratioToPixelY(double ratio) const;
    double pixelYToRatio(int y) const;
    // Pixel row of handle k, or -1 when there is no such handle.
    int handlePixelY(int k) const;
    // Where the layer number's baseline starts: above the selected handle, or below it when the
    // handle is within 22 pixels of the top; (-1, -1) without a selection.
    QPoint numberPosition() const;

    // The bounding box of every model on the plate changed.
    void onChanged(const TevkBoundingBoxf& box) override;
    // Every range, and the first-three range still to come, takes the new printer's values: those
    // it was left with in this session, else those a start with it gives. The type already in
    // force changes nothing.
    void updateType(const QString& type) override;
    QString printerType() const { return m_printerType; }

signals:
    void changeUpViewParameter(SliceInfo sliceInfo, bool isFirstThree);
    void changeDownViewParameter(SliceInfo sliceInfo, bool isFirstThree);
    void showConfigureView();
    void hideConfigureView();
    void handlePositionChanged(int height);
    void handleHeightChanged(double height);
    void sliderInfoChanged(SliderInfo info);
    void sliderShowInfoChanged(SliderShowInfo info);
    // After a change of printer type: what the user had set on the type left that the ranges no
    // longer show (kept for that type), in words; empty when nothing of it was replaced.
    void printerValuesSetAside(const QString& text);

public slots:
    void onHotKeyPressed(QKeyEvent* event);
    void onInitFrinkValue(SliceInfo info);
    void updateUpParameter(SliceInfo info);
    void updateDownParameter(SliceInfo info);
    void onResinTypeChanged(int id);
    void onOperationModeChanged(int mode);
    void onCollectInfo();
    void onEditingLayerFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void init();
    void registerColorMap();
    void drawBlock(QPainter* painter);
    void drawHandle(QPainter* painter);
    void drawNumber(QPainter* painter);
    // The first handle whose hit band (strictly within 11 pixels) holds row y, or -1.
    int hitHandle(int y) const;
    // Layers the slicer's walk places in ranges 0 to last (inclusive); 0 for last < 0.
    quint32 layersThrough(int last) const;
    // Where the selected handle k may stand: the layers of ranges 0 to k-2 by the slicer's walk,
    // and the heights (mm) at which range k-1 would place its layers if it reached up to the top
    // of range k. With n of them below the handle (1 <= n < steps.size()) range k keeps one too.
    struct HandleSpan
    {
        quint32 layersBefore = 0;
        QVector<double> steps;
        bool movable() const { return steps.size() >= 2; }
    };
    HandleSpan handleSpan() const;
    // Puts the selected handle where the given number of layers lie below it, clamped to its
    // limits; false when the handle has no room to move.
    bool moveHandleToLayer(qint64 layer);
    void emitViewParameters();
    // Keeps range i to the current printer (the bottom range once the first-three range exists).
    void keepToPrinter(int i);
    // The records of one printer type as the user left them.
    struct KeptRanges
    {
        QVector<SliceSegment> segments;
        SliceSegment firstThree; // the first-three range still to come, while not ready
        bool firstThreeReady = false;
    };
    KeptRanges keptNow() const;
    // What a start with the type gives: its first-three range first, then the range every other
    // range takes.
    KeptRanges startFor(const QString& type) const;
    // Puts a type's kept values in: the whole list when the handles are still where the type
    // was left with them, else each range takes the values of the kept range it lies in.
    void putKept(const KeptRanges& kept, bool handlesAsLeft);
    // Ratios of the handles a user places (from handle 2 up).
    static QVector<double> userHandlesOf(const QVector<SliceSegment>& segments);
    QVector<double> userHandles() const { return userHandlesOf(m_segments); }
    // In words, what the user set on `type` that the ranges now show otherwise, range by range:
    // "TORVU C keeps what you set on layers 1-3: Exposure Time 12.500 s; on layers 4-200: ...".
    QString setAsideText(const QString& type, const KeptRanges& left) const;
    // The first and last layer (from 1) that the slicer's walk gives each range of a list that
    // starts with its first-three range, at the current model height; (0, 0) for a range without.
    QVector<QPair<int, int>> layerSpans(const QVector<SliceSegment>& ranges, bool placed) const;
    // The ranges `which` (indices into `ranges`, rising) by their layers, neighbours as one span.
    QString rangesInWords(const QVector<SliceSegment>& ranges, bool placed, const QVector<int>& which) const;

    double m_modelHeight = 0.0; // mm; 0 until the first valid bounding box
    QSpinBox* m_layerEditBox = nullptr;
    QMap<double, QColor> m_colorMap;
    QVector<SliceSegment> m_segments;
    quint32 m_handleLayerNum = 0;
    quint32 m_handleLimitMax = 0;
    quint32 m_handleLimitMin = 0;
    int m_selected = -1;
    bool m_pressed = false;
    int m_padding = 0; // pixels above and below the ranges
    bool m_firstThreeReady = false;
    bool m_configureViewEnabled = false;
    TevkSliceConfigureModel* m_configModel = nullptr; // not owned
    // The range the first-three range starts as: the first resin's, or the one chosen before
    // the first model height, kept to the printer like the others.
    SliceSegment m_firstThree;
    QString m_printerType;            // the type the records are kept to
    QMap<QString, KeptRanges> m_kept; // by printer type, the types left in this session
};
