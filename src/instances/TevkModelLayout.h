#pragma once

#include <QMap>
#include <QObject>
#include <QPair>
#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <QVector>

#include <atomic>

class TevkModelData;
class TevkModelInstance;
class TevkModelInstanceManager;

// Arranges every instance on the plate on the workspace worker thread. It reads the instances and
// works on copies of their transforms: nothing in the scene changes during a run. The result, the
// posture map, comes back to the GUI thread, which applies it as one undo step (updateArrange).
class TevkModelLayout : public QObject
{
    Q_OBJECT
public:
    using PostureMap = QMap<TevkModelInstance*, QPair<QVector3D, QQuaternion>>;

    TevkModelLayout();
    ~TevkModelLayout() override;

    void setModelInstanceManager(TevkModelInstanceManager* manager) { this->manager = manager; }
    // The worker's own map, valid from emitStartLayoutInstances until the next run.
    PostureMap* getInstancePostureMaps() { return &postureMap; }
    double spacing() const { return spacingMm; }

    // The nester's callbacks.
    void processBar(unsigned remaining);
    bool stopCondition() const { return !running.load(); }

    // How the last run ended.
    bool lastRunCancelled() const { return cancelled; }
    int lastOutsideCount() const { return outsideCount; }

signals:
    void emitRedirectedProgress(int percent);
    // What the user must know before "Ready": a cancel, or models left beyond the plate.
    void emitArrangeNotice(const QString& text);
    void emitStartLayoutInstances();

public slots:
    void startAutoArrange(int mode);
    // Safe from any thread: only the running flag is written.
    void cancelAutoArrange();
    // Keeps values above 0; zero, negative and not-a-number values leave the spacing as it is.
    void setModelSpance(double mm);
    void run(int mode, double spacing);

private:
    QVector<QPair<TevkModelInstance*, TevkModelData*>> instances;
    std::atomic_bool running{false};
    double spacingMm = 2.0;
    TevkModelInstanceManager* manager = nullptr;
    PostureMap postureMap;
    bool cancelled = false;
    int outsideCount = 0;
};
