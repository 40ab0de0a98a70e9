#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// The values printed in print reports, gathered from wherever they arise: the user name from the
// sign-in, the pictures and model sizes from the 3D view, which renders them when asked.
class TevkMessageCollection : public QObject
{
    Q_OBJECT
public:
    static TevkMessageCollection* getInstance();

    void setUserName(const QString& name);
    QString userName() const;

    // The resin of the bottom range, named by the layer editor when collectInfo asks.
    void setResinType(const QString& name) { m_resinType = name; }
    QString resinType() const { return m_resinType; }

    // Asks the 3D view for the pictures of the current scene (collectInfo); called when a slice
    // has finished and when a model upload packs its files, so that both find them here after.
    void collectApplicationInfo();

    void setFrontview(const QImage& image) { m_frontView = image; }
    void setTopview(const QImage& image) { m_topView = image; }
    void setPerspectiveView(const QImage& image) { m_perspectiveView = image; }
    void setOverviewImage(const QImage& image) { m_overviewImage = image; }
    QImage frontview() const { return m_frontView; }
    QImage topview() const { return m_topView; }
    QImage perspectiveView() const { return m_perspectiveView; }
    QImage overviewImage() const { return m_overviewImage; }

    void setModelLength(float mm) { m_modelLengthMm = mm; }
    void setModelWidth(float mm) { m_modelWidthMm = mm; }
    void setModelHeight(float mm) { m_modelHeightMm = mm; }
    float modelLength() const { return m_modelLengthMm; }
    float modelWidth() const { return m_modelWidthMm; }
    float modelHeight() const { return m_modelHeightMm; }

signals:
    void collectInfo();
    void collectOverview();

private:
    TevkMessageCollection() = default;
    QString m_userName;
    QString m_resinType;
    QImage m_frontView;
    QImage m_topView;
    QImage m_perspectiveView;
    QImage m_overviewImage;
    float m_modelLengthMm = 0.0f; // along x, of all models
    float m_modelWidthMm = 0.0f;  // along y
    float m_modelHeightMm = 0.0f; // along z
};
