/*
 * Collects the parts of a model upload step by step: form values and report figures become one
 * JSON text, pictures are registered by name, and the job and project files are located and joined
 * with the pictures in one map of devices. The map holds plain pointers, two of them to file
 * members of this object, so it is usable only while this object and the callers' buffers live.
 * Pictures enter the map inside prepareFile(), so one registered afterwards is missing until that
 * runs again.
 */
#include "TevkPrepareUpload.h"

#include "TevkMessageCollection.h"
#include "TevkOSWrapperFunctions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

TevkPrepareUpload::TevkPrepareUpload(const QString& suffix)
    : m_suffix(suffix.isNull() ? QString(QLatin1String("")) : suffix)
{
}

double TevkPrepareUpload::shortestDouble(float value)
{
    // Tries 6, 7 and 8 significant digits and takes the first that converts back to the same
    // float. For 16777216, six digits give 16777200 and seven give 16777220, so eight are needed.
    for (int digits = 6; digits < std::numeric_limits<float>::max_digits10; ++digits) {
        const double candidate = QString::number(double(value), 'g', digits).toDouble();
        if (float(candidate) == value)
            return candidate;
    }
    // Nine significant digits are enough to identify any finite float, so no check is needed here.
    return QString::number(double(value), 'g', std::numeric_limits<float>::max_digits10).toDouble();
}

bool TevkPrepareUpload::preparePrintInfo(const QString& modelName, const QString& authorName,
                                         const QString& description, const QString& category, const QString& price,
                                         int lic)
{
    m_pictures.clear();
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    QJsonObject info;
    info.insert(QStringLiteral("model_name"), modelName);
    info.insert(QStringLiteral("author_name"), authorName);
    info.insert(QStringLiteral("model_description"), description);
    info.insert(QStringLiteral("model_category"), category);
    info.insert(QStringLiteral("model_price"), price);
    info.insert(QStringLiteral("lic"), lic);
    info.insert(QStringLiteral("model_length"), shortestDouble(collection->getModelLength()));
    info.insert(QStringLiteral("model_width"), shortestDouble(collection->getModelWidth()));
    info.insert(QStringLiteral("model_height"), shortestDouble(collection->getModelHeight()));
    info.insert(QStringLiteral("printer_sn"), collection->getSN());
    info.insert(QStringLiteral("printer_type"), collection->getPrinterType());
    info.insert(QStringLiteral("resin_type"), collection->getResinType());
    info.insert(QStringLiteral("resin_consumption"), shortestDouble(collection->getVolume()));
    info.insert(QStringLiteral("print_time"), collection->getPrintTime());
    info.insert(QStringLiteral("slice_time"), collection->getSliceTime());
    m_printInfo = QJsonDocument(info).toJson(QJsonDocument::Compact);
    return true;
}

void TevkPrepareUpload::prepareImageView(const QString& name, QBuffer& buffer)
{
    m_pictures.insert(name, &buffer);
}

QString TevkPrepareUpload::folder() const
{
    // Looked up on each call instead of being stored, so a changed temporary folder is picked up.
    return m_folder.isEmpty() ? CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR")) : m_folder;
}

bool TevkPrepareUpload::prepareFile(const QString& job)
{
    m_error.clear();
    const QString dir = folder();
    // A relative job name is resolved against the folder, while an absolute path is taken as it
    // stands.
    const QFileInfo jobInfo(QDir(dir), job);
    // Only the last extension is cut: "part.v2.kcode" gives "part.v2", so the project looked for
    // is "part.v2.tevk".
    const QString baseName = jobInfo.completeBaseName();
    if (job.isEmpty() || baseName.isEmpty() || !jobInfo.isFile()) {
        m_error = QCoreApplication::translate("TevkPrepareUpload", "Slice not found, please slice a model first");
        return false;
    }
    const QString project = QDir(dir).filePath(baseName + QStringLiteral(".tevk"));
    if (!QFileInfo(project).isFile()) {
        m_error = QCoreApplication::translate("TevkPrepareUpload", "Tevk not found, please add a model first");
        return false;
    }
    // Nothing of the previous package is touched before this point, which is why both checks come
    // first.
    m_zipPath = QDir(dir).filePath(baseName + m_suffix + QStringLiteral(".zip"));
    m_package.clear();
    m_jobFile.setFileName(jobInfo.absoluteFilePath());
    m_projectFile.setFileName(project);
    m_package.insert(m_jobFile.fileName(), &m_jobFile);
    m_package.insert(m_projectFile.fileName(), &m_projectFile);
    for (auto it = m_pictures.constBegin(); it != m_pictures.constEnd(); ++it)
        m_package.insert(it.key(), it.value());
    return true;
}
