#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

class QBuffer;
class QIODevice;

// Gathers what one model upload sends: the sliced job and the project file of the upload (both
// in the temporary folder), the scene pictures, the zip path, and the model's description as the
// compact JSON text "model_info". It only checks and collects; TevkUploadWorker writes the zip.
// Call preparePrintInfo() first (it drops the pictures of the previous upload), then
// prepareImageView() per picture, then prepareFile(), then the getters. GUI thread; the devices
// it hands out are read by the worker while the caller leaves them alone.
class TevkPrepareUpload
{
public:
    // suffix is added to the zip's base name; a null one counts as empty.
    explicit TevkPrepareUpload(const QString& suffix = QString());

    // Builds and keeps the description from the form's values and the report collection's current
    // values; the pictures registered so far are dropped. Always true.
    bool preparePrintInfo(const QString& modelName, const QString& authorName, const QString& description,
                          const QString& category, const QString& price, int lic);
    // The device of the picture entry name; a later call with the same name replaces it. The
    // buffer stays the caller's and must outlive the packing.
    void prepareImageView(const QString& name, QBuffer& buffer);
    // job is the job file that the slice announced (a bare file name is looked for in the
    // temporary folder); the project file is its base name + ".tevk" in the temporary folder.
    // True when both exist: the package and the zip path are then set. False otherwise, with
    // the reason in getErrorInfo(); the previous package stays.
    bool prepareFile(const QString& job);

    QString getErrorInfo() const { return m_error; }
    QString getZipFile() const { return m_zipPath; }
    // Entry key (a path or a picture name) -> device; the entry takes the key's file-name part.
    QMap<QString, QIODevice*> getZipFiles() const { return m_package; }
    QByteArray getPrintInfo() const { return m_printInfo; }

    // The folder of the project file and the zip; the temporary folder of the current printer
    // type unless set (tests and the benchmark use folders of their own).
    QString folder() const;
    void setFolder(const QString& folder) { m_folder = folder; }

    // The shortest decimal text that reads back as the same float ("12.3", not 12.300000190734863).
    static double shortestDouble(float value);

private:
    QString m_suffix;
    QString m_folder;
    QString m_error;
    QFile m_jobFile;
    QFile m_projectFile;
    QString m_zipPath;
    QByteArray m_printInfo;
    QMap<QString, QIODevice*> m_pictures;
    QMap<QString, QIODevice*> m_package;
};
