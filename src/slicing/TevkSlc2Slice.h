#pragma once

#include "TevkResinRecords.h"
#include "TevkSlcReader.h"
#include "TevkSliceLayerInfo.h"

#include <QMap>
#include <QString>
#include <QThread>
#include <QVector>

class TevkSliceConfigureModel;
class TevkSliceSettingModel;

// Turns one SLC contour file into a print job for the current printer type, without the scene
// or the slicer: a kcode package for the image-job series, a kstl vector job for the first and
// second series. Every layer takes its parameters from the chosen resin's defaults (the
// "firstThree" set for the first three layers, "others" after them).
//
// The owner connects the signals, calls start() and lets go: the converter deletes itself when
// its thread has finished. Exactly one of these ends every conversion: progress 100, the input
// failure fileOpenFail() (source missing, truncated, inconsistent or without a layer that has
// contours) or the output failure fileWriteFail() (folder, command file, image, description,
// package or job file not written). Either failure is preceded by failed() with its cause, and
// leaves no job at the job path. A conversion cannot be cancelled.
class TevkSlc2Slice : public QThread
{
    Q_OBJECT
public:
    // `jobPath` is the job file without its extension; the series' extension is appended.
    TevkSlc2Slice(QString source, QString jobPath, QString resinName, int resinId);

    // The whole conversion on the calling thread (what run() does); true when a job was written.
    bool convert();
    // The job file written (the job path with its extension), known once convert() has started.
    QString jobFile() const { return m_jobFile; }
    // Why the last conversion failed; empty after a success.
    QString errorString() const { return m_error; }

    // The resin's listed thickness nearest to the sampling table's thickness at `heightMm`
    // (the earlier one on a tie); the sampling thickness itself when the resin lists none.
    double getSuitableThickness(float heightMm) const;
    // Loads the resin's parameters for a layer into the current layer parameters.
    void procConvertNeedSegments(int layerIndex);

signals:
    void fileConvertProgress(int percent);
    void fileOpenFail();
    void fileWriteFail();
    // The cause of the failure that follows, in words, for the owner to show.
    void failed(const QString& why);
    // A failure worth a message box, for the GUI thread to show; followed by fileWriteFail().
    void warning(const QString& title, const QString& text);

protected:
    void run() override;

private:
    struct Run; // the state of one conversion

    bool failInput(const QString& why);
    bool failOutput(const QString& why);

    // The conversion in its steps, in this order; each failing step has emitted its failure.
    bool convertFile();
    void setUp(Run& run);
    bool openSource(Run& run);
    bool openOutput(Run& run);
    bool convertLayers(Run& run);
    // Loads and resolves the parameters of the next layer from its area (mm²), adds it to the
    // totals and returns them.
    TevkSliceLayerInfo nextLayerParameters(Run& run, double areaMm2, double thicknessMm);
    // The layer as made (mm): the image job draws it, the vector job stores it.
    bool writeImageLayer(Run& run, const QVector<QPolygonF>& layer, double thicknessMm);
    bool writeVectorLayer(Run& run, const QVector<QPolygonF>& layer);
    bool finishImageJob(Run& run);
    bool finishVectorJob(Run& run);

    TevkSliceConfigureModel* m_configModel = nullptr; // not owned
    TevkSliceSettingModel* m_settingModel = nullptr;  // not owned
    QString m_source;
    QString m_jobPath;
    QString m_jobFile;
    QString m_resinName;
    int m_resinId = 0;
    QString m_error;

    // Copies taken when the conversion starts: the user may edit the resin meanwhile.
    ResinSetting m_resin;
    QVector<double> m_thicknesses; // mm, in the resin's list order
    QMap<float, float> m_sampling; // minimum height -> thickness, mm

    // Parameters of the layer being converted.
    float m_exposure = 0.0f; // s
    float m_cooldown = 0.0f; // s
    int m_liftSpeed = 0;
    int m_liftHeight = 0; // mm
    int m_ledPower = 0;

    double m_printTime = 0.0; // s
    double m_volume = 0.0;    // mm³
};
