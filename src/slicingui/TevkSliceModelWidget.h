#pragma once

#include "SliderInfo.h"
#include "TevkFrameWidget.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkSliceWoker.h"

#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QCheckBox;
class QLabel;
class TevkSliceModelHost;
class TevkTextButton;

// The Slice panel: starts slicing the plate, keeps the workspace disabled until the slicer
// answers, reports the finished job in the status bar and to the report collector, hands it to
// the printer bar and, when asked, starts printing it once. "Show Slices" opens the slice viewer
// on the last job while nothing changed since it was sliced.
class TevkSliceModelWidget : public TevkFrameWidget,
                             public TevkPrinterTypeUpdater,
                             public TevkModelInstanceManager::SceneDirtyListener
{
    Q_OBJECT
public:
    TevkSliceModelWidget(QWidget* parent, TevkSliceModelHost* host);
    ~TevkSliceModelWidget() override;

    int getType() override { return 5; }
    // A job is made for one printer model: another model makes the last one stale, as a change of
    // the plate does, and takes it from the printers it was offered to.
    void updateType(const QString& type) override;
    void sceneDirtied() override;

    void setModelInstanceManager(TevkModelInstanceManager* manager);
    void setAutoPrint(bool on);
    bool autoPrint() const;
    // Slices the plate for a print request from outside the panel (the command line, a later
    // start): "Print When Finished" is ticked for this one slice and goes back to what the user had
    // chosen once the slice has ended, whether it printed, failed or was stopped.
    void sliceForPrintRequest();
    // False only between a finished slice and the next change of the plate or the ranges.
    bool isSliceDirty() const { return m_dirty; }
    // The last finished slice; empty file name before the first. A failed slice keeps it.
    TevkSliceWoker::SliceTaskInfo lastResult() const { return m_last; }
    QString printerType() const { return m_printerType; }
    // Why there is no job to show or send while the slice is stale: the last one was made for
    // another printer (named), or there is none for the plate.
    QString noJobText() const;

    // Before a job is written for a plate that reaches beyond the build volume (where the
    // workspace's walls glow red), asks whether to slice anyway: true to go on, and at once when
    // everything lies inside. Every way into a slice passes here.
    bool confirmPlateFits();

    // "Estimated Time hh:mm:ss         Volume v.vvmL         Layers  n" for the status bar,
    // followed by how many layers were closed across narrow openings of a mesh and how many were
    // left open (not lit where open), each when there were any.
    static QString statusText(int printTimeS, float volumeMl, int layers, int closedLayers = 0, int openLayers = 0);
    // Hours are not limited to two digits.
    static QString timeText(int seconds);

signals:
    void slicingModel();
    void beforeSlicingModel();
    void afterSlicingModel();
    void sliceFileNameChanged(const QString& fileName, const QString& type);
    void startPrint(int request);

public slots:
    void onSliceWorkFinished(TevkSliceWoker::SliceTaskInfo info);
    void onSliceWorkFailed(int code);
    // The ranges the slicer now holds; a call without them counts as a change to unknown ranges.
    void onSliderInfoChanged(const SliderInfo& info = SliderInfo());
    // What the layer editor set aside on a printer change: said in the status bar, and with the
    // word on the last job when that follows.
    void onPrinterValuesSetAside(const QString& text);
    void onshowSliceBtnClicked();
    // Slices the plate, or, when the last job is still what a slice would make and no print is
    // wanted, says so in the status bar and leaves the job as it is.
    void onSliceButtonClicked();
    // The advanced settings' wall thickness or fill style were changed: the job was cut with others.
    void onAdvancedSettingsChanged();

protected:
    // The status bar's tooltip gives the whole of a word it shows cut.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setControlsEnabled(bool on);
    void showStatus(const QString& text);
    // The layer editor's word on what a printer keeps can be long: the bar shows it cut at its
    // end where it has no room, not in its middle as it cuts a path, and whole in its tooltip
    // (the editor logs it whole too).
    QString fittedToBar(const QString& text);
    // The job no longer matches the plate: its figures leave the status bar.
    void markStale();
    // The print request's slice has ended: the box is the user's again.
    void endPrintRequest();
    // A stale job whose printer, ranges and plate are those it was sliced with is current again.
    void reviewJob();
    // The hollowing values of the advanced settings that the slicer reads.
    struct HollowValues
    {
        int wallThicknessMm = 0;
        int fillStyle = 0;
        bool operator==(const HollowValues& o) const
        {
            return wallThicknessMm == o.wallThicknessMm && fillStyle == o.fillStyle;
        }
    };
    static HollowValues hollowValuesNow();
    // Nothing the last job was made from changed and its file is still in place.
    bool jobIsCurrent() const;
    static QString currentJobText();
    static bool sameRanges(const QVector<SliceSegment>& a, const QVector<SliceSegment>& b);

    TevkSliceModelHost* m_host = nullptr; // not owned
    QString m_printerType;
    // Not owned; the view's manager goes before the view's child widgets do.
    QPointer<TevkModelInstanceManager> m_manager;
    QCheckBox* m_printWhenFinished = nullptr;
    TevkTextButton* m_sliceButton = nullptr;
    TevkTextButton* m_showSlicesButton = nullptr;
    TevkSliceWoker::SliceTaskInfo m_last; // its layer list is what the viewer shows
    // The printer type the last job was made for: it decides how the viewer reads the job
    // (pictures or outlines), whatever type is chosen since.
    QString m_lastPrinterType;
    // The last job's figures as the status bar shows them; shown while they describe the plate.
    QString m_summary;
    QString m_shownText;       // what this panel last put in the status bar
    bool m_jobOffered = false; // the last job is with the printers of its model
    bool m_dirty = true;
    bool m_printRequest = false;           // a print request ticked the box for the running slice
    bool m_userAutoPrint = false;          // the box as the user had it before that
    QVector<SliceSegment> m_ranges;        // the ranges the slicer holds now
    QVector<SliceSegment> m_requestRanges; // those of the last slice request
    QVector<SliceSegment> m_jobRanges;     // those the last job was sliced with
    bool m_jobRangesKnown = false;
    HollowValues m_requestHollow; // those of the last slice request
    HollowValues m_jobHollow;     // those the last job was sliced with
    // The plate changed since the last slice request, since the last job's request. Set from the
    // thread that changes the plate, as m_dirty is.
    bool m_plateChangedSinceRequest = true;
    bool m_plateChangedSinceJob = true;
    QString m_printerNote; // what the layer editor set aside on the printer change under way
    QString m_cutText;     // the last word the bar showed cut, and its whole
    QString m_wholeText;
};
