#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The window that uploads a new model with its sliced job to the library. It asks the workspace
// for the project file of the plate (prepareSceneFile) and packs the project and the job into one
// archive when that file is ready (compressFile). The sending itself belongs to the library page
// and is not built yet: the packed archive is where the upload starts.
class TevkUpLoadWin : public QWidget
{
    Q_OBJECT
public:
    explicit TevkUpLoadWin(QWidget* parent = nullptr);
    ~TevkUpLoadWin() override;

    QString sliceFileName() const { return m_sliceFile; }
    QString sliceType() const { return m_sliceType; }
    // The project file asked for by the last upload; the packed archive beside it.
    QString sceneFilePath() const { return m_scenePath; }
    QString packagePath() const { return m_packagePath; }

signals:
    void prepareSceneFile(QString path);
    // The archive is complete (or could not be made: empty path, with the reason).
    void packed(QString path, QString error);

public slots:
    void compressFile();
    void onSliceNameChanged(const QString& fileName, const QString& type);
    void startUpload();

private:
    QString m_sliceFile;
    QString m_sliceType;
    QString m_scenePath;
    QString m_packagePath;
    QLineEdit* m_name = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_upload = nullptr;
};
