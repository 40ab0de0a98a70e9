#pragma once

#include "TevkModelInstanceManager.h"
#include "TevkSliceWoker.h"

#include <QFrame>
#include <QPointer>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class TevkSliceModelHost;

// The Slice panel: starts slicing the plate and shows what the last slice gave. It tells the
// workspace before a slice (beforeSlicingModel) and after every slice however it ended
// (afterSlicingModel), and names the finished job for the printer bar and the upload window.
class TevkSliceModelWidget : public QFrame, public TevkModelInstanceManager::SceneDirtyListener
{
    Q_OBJECT
public:
    TevkSliceModelWidget(QWidget* parent, TevkSliceModelHost* host);
    ~TevkSliceModelWidget() override;

    void setModelInstanceManager(TevkModelInstanceManager* manager);
    void setAutoPrint(bool on);
    bool autoPrint() const;
    // False only between a finished slice and the next change of the plate or the ranges.
    bool isSliceDirty() const { return m_dirty; }
    // The last finished slice; empty file name before the first.
    TevkSliceWoker::SliceTaskInfo lastResult() const { return m_last; }
    void sceneDirtied() override { m_dirty = true; }

signals:
    void beforeSlicingModel();
    void slicingModel();
    void afterSlicingModel();
    void sliceFileNameChanged(const QString& fileName, const QString& type);
    void startPrint(int request);

public slots:
    void onSliderInfoChanged();
    void onSliceWorkFinished(TevkSliceWoker::SliceTaskInfo info);
    void onSliceWorkFailed(int code);
    void onSliceButtonClicked();

private:
    void setButtonsEnabled(bool on);

    TevkSliceModelHost* m_host = nullptr; // not owned
    // Not owned; the view's manager goes before the view's child widgets do.
    QPointer<TevkModelInstanceManager> m_manager;
    TevkSliceWoker::SliceTaskInfo m_last;
    bool m_dirty = true;
    QPushButton* m_sliceButton = nullptr;
    QCheckBox* m_printWhenFinished = nullptr;
    QLabel* m_result = nullptr;
};
