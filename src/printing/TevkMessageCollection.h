#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// The facts about the current job and printer, gathered from wherever they arise: the slicer's
// print time and volume (through the Slice panel), the pictures and model sizes from the 3D view
// and the resin from the layer slider, which answer collectInfo() at once, the serial number and
// layer counts from the printer panels, the user name from the sign-in. The print report, the
// print log and the model upload read them. Values stay until overwritten: nothing clears them
// between jobs. GUI thread only.
class TevkMessageCollection : public QObject
{
    Q_OBJECT
public:
    // Longest serial number kept; a printer that reports more sends padding or noise after it.
    static constexpr int MaxSerialLength = 32;

    static TevkMessageCollection* getInstance();

    void setPrintTime(int seconds) { m_printTimeS = seconds; }
    int getPrintTime() const { return m_printTimeS; }
    void setVolume(float millilitres) { m_volumeMl = millilitres; }
    float getVolume() const { return m_volumeMl; }
    // Read by the upload description; no part of the program measures it.
    int getSliceTime() const { return m_sliceTimeS; }

    void setModelLength(float mm) { m_modelLengthMm = mm; }
    void setModelWidth(float mm) { m_modelWidthMm = mm; }
    void setModelHeight(float mm) { m_modelHeightMm = mm; }
    float getModelLength() const { return m_modelLengthMm; }
    float getModelWidth() const { return m_modelWidthMm; }
    float getModelHeight() const { return m_modelHeightMm; }
    float modelLength() const { return m_modelLengthMm; }
    float modelWidth() const { return m_modelWidthMm; }
    float modelHeight() const { return m_modelHeightMm; }

    // A null text means "never told", which reads as the default resin; an empty one stays empty.
    void setResinType(const QString& resin) { m_resinType = resin; }
    QString getResinType() const;

    void setUserName(const QString& name);
    QString userName() const;

    // Keeps at most MaxSerialLength characters.
    void setSN(const QString& serial);
    QString getSN() const { return m_serial; }
    void setPrinterType(const QString& type) { m_printerType = type; }
    QString getPrinterType() const { return m_printerType; }
    void setTaskName(const QString& name) { m_taskName = name; }
    QString getTaskName() const { return m_taskName; }
    void setSliceLayersCount(int layers) { m_sliceLayers = layers; }
    int getSliceLayersCount() const { return m_sliceLayers; }
    void setPrintedLayersCount(int layers) { m_printedLayers = layers; }
    int getPrintedLayersCount() const { return m_printedLayers; }

    void setFrontview(const QImage& image) { m_frontView = image; }
    void setTopview(const QImage& image) { m_topView = image; }
    void setPerspectiveView(const QImage& image) { m_perspectiveView = image; }
    void setOverviewImage(const QImage& image) { m_overviewImage = image; }
    QImage& getTopView() { return m_topView; }
    QImage& getFrontView() { return m_frontView; }
    QImage& getPerspectiveView() { return m_perspectiveView; }
    QImage getOverviewImage() const { return m_overviewImage; }
    QImage frontview() const { return m_frontView; }
    QImage topview() const { return m_topView; }
    QImage perspectiveView() const { return m_perspectiveView; }
    QImage overviewImage() const { return m_overviewImage; }

    // Asks the 3D view (pictures, model size) and the layer slider (resin) for their values; the
    // connections are direct, so the values are stored when this returns.
    void collectApplicationInfo();
    // The same for the overview picture of the print report.
    void collectOverviewInfo();

signals:
    void collectInfo();
    void collectOverview();

private:
    TevkMessageCollection() = default;

    int m_printTimeS = 0;
    float m_volumeMl = 0.0f;
    int m_sliceTimeS = 0;
    float m_modelLengthMm = 0.0f; // extent of all models along x
    float m_modelWidthMm = 0.0f;  // along y
    float m_modelHeightMm = 0.0f; // along z
    QString m_resinType;          // null until told
    QString m_userName;
    QString m_serial;
    QString m_printerType;
    QString m_taskName;
    int m_sliceLayers = 0;
    int m_printedLayers = 0;
    QImage m_topView;
    QImage m_frontView;
    QImage m_perspectiveView;
    QImage m_overviewImage;
};
