#pragma once

#include "SliceInfo.h"
#include "SliceSegment.h"
#include "SliderInfo.h"
#include "SliderShowInfo.h"
#include "TevkModelInstanceManager.h"

#include <QVector>
#include <QWidget>

class QKeyEvent;
class QLabel;
class QSlider;
class TevkSliceConfigureModel;

// The layer slider beside the 3D view in the Slice mode: it holds the plate's height ranges with
// their print parameters and tells the slicer after every change. This form keeps the ranges
// the plate starts with (TevkDefaultRanges) over the current model height and a handle over that
// height; the range editor with its colours is not built yet.
class TevkColorSlider : public QWidget, public TevkModelInstanceManager::OnBoundingBoxChangedListener
{
    Q_OBJECT
public:
    TevkColorSlider(QWidget* parent, TevkSliceConfigureModel* model);
    ~TevkColorSlider() override;

    QVector<SliceSegment> getSegmentList() const { return m_segments; }
    int getSelected() const { return m_selected; }
    // A list without ranges is refused: the slicer needs at least one.
    void setSegmentList(const QVector<SliceSegment>& segments);
    void setSelected(int index);
    // Keeps the first range and the last two, dropping those in between.
    void resetSegments();
    // Every range takes the resin and the thickness; the bottom range is rebuilt to three layers.
    void changeThickness(int resinType, double thicknessMm);

    double modelHeight() const { return m_modelHeightMm; }
    SliderInfo sliderInfo() const;

    // The bounding box of every model on the plate changed.
    void onChanged(const TevkBoundingBoxf& box) override;

signals:
    void sliderInfoChanged(SliderInfo info);
    void handlePositionChanged(int position); // in this widget's coordinates
    void showConfigureView();
    void hideConfigureView();
    void handleHeightChanged(double heightMm);
    void sliderShowInfoChanged(SliderShowInfo info);
    void changeUpViewParameter(SliceInfo info, bool enabled);
    void changeDownViewParameter(SliceInfo info, bool enabled);

public slots:
    void onOperationModeChanged(int mode);
    void onResinTypeChanged(int resinType);
    void updateUpParameter(SliceInfo info);
    void updateDownParameter(SliceInfo info);
    void onInitFrinkValue(SliceInfo info);
    void onHotKeyPressed(QKeyEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildDefaults(int resinType, double thicknessMm);
    void applyInfo(int index, const SliceInfo& info);
    void announce();
    void onHandleMoved(int value);

    TevkSliceConfigureModel* m_model = nullptr; // not owned
    QVector<SliceSegment> m_segments;
    int m_selected = -1;
    double m_modelHeightMm = 0.0;
    bool m_edited = false; // the ranges came from a project or the panels, not the defaults
    QSlider* m_handle = nullptr;
    QLabel* m_heightLabel = nullptr;
};
