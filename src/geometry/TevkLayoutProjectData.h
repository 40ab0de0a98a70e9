#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector3D>

// The data of one layout project of the older layout code: file name, model files, job name and
// description, and the build space of the current printer derived from the printer settings.
class TevkLayoutProjectData : public QObject
{
    Q_OBJECT
public:
    TevkLayoutProjectData();

    void New();
    void LoadDefaults();
    // Reads pixel size and resolution of the current printer type from the settings and
    // recomputes the build space.
    void Refresh();
    void CalculateBuildArea();

    void SetDirtied(bool dirty) { m_dirty = dirty; }
    bool IsDirtied() const { return m_dirty; }
    QString GetFileName() const { return m_fileName; }
    QString GetJobName() const { return m_jobName; }
    QString GetJobDescription() const { return m_jobDescription; }
    QStringList GetModelFileList() const { return m_modelFiles; }
    QVector3D GetBuildSpace() const { return m_buildSpace; }
    QVector3D GetResolution() const { return m_resolution; }
    double GetPixelSize() const { return m_pixelSizeUm; }

    void SetBuildSpaceSize(const QVector3D& size);
    void SetResolution(const QVector3D& resolution);
    void SetPixelSize(double pixelSizeUm);
    void SetJobName(const QString& name) { m_jobName = name; }
    void SetJobDescription(const QString& description) { m_jobDescription = description; }

signals:
    void DirtChanged(bool dirty);
    void ProjectLoaded();

private:
    bool m_dirty = false;
    QString m_fileName = "untitled";
    QStringList m_modelFiles;
    QVector3D m_buildSpace;   // mm: width, depth, height
    QVector3D m_resolution;   // pixels in x and y; z is the build height
    double m_pixelSizeUm = 0; // micrometres
    QString m_jobName;
    QString m_jobDescription;
};
