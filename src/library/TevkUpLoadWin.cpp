#include "TevkUpLoadWin.h"

#include "TevkZipWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>

TevkUpLoadWin::TevkUpLoadWin(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("upLoadWin"));
    setWindowTitle(tr("Upload"));
    resize(420, 200);
    auto* layout = new QVBoxLayout(this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("uploadNameEdit"));
    m_name->setPlaceholderText(tr("Model name"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("uploadStatusLabel"));
    m_status->setWordWrap(true);
    m_upload = new QPushButton(tr("Upload"), this);
    m_upload->setObjectName(QStringLiteral("uploadStartButton"));
    auto* close = new QPushButton(tr("Close"), this);
    layout->addWidget(m_name);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_upload);
    layout->addWidget(close);
    connect(m_upload, &QPushButton::clicked, this, &TevkUpLoadWin::startUpload);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
}

TevkUpLoadWin::~TevkUpLoadWin() = default;

void TevkUpLoadWin::onSliceNameChanged(const QString& fileName, const QString& type)
{
    m_sliceFile = fileName;
    m_sliceType = type;
    m_status->setText(tr("Sliced job: %1").arg(QFileInfo(fileName).fileName()));
}

void TevkUpLoadWin::startUpload()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString base = m_name->text().trimmed();
    // The name becomes a file name: nothing of it may leave the temporary folder.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_. -]")), QStringLiteral("_"));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("upload");
    m_scenePath = QDir(folder).filePath(base + QStringLiteral(".tevk"));
    m_packagePath.clear();
    m_upload->setEnabled(false);
    m_status->setText(tr("Preparing the project..."));
    emit prepareSceneFile(m_scenePath);
}

void TevkUpLoadWin::compressFile()
{
    m_upload->setEnabled(true);
    const QString package = m_scenePath.isEmpty() ? QString() : m_scenePath + QStringLiteral(".zip");
    QString error;
    if (package.isEmpty() || !QFileInfo(m_scenePath).isFile()) {
        error = tr("The project file was not written.");
    } else {
        TevkZipWriter zip(package);
        bool ok = zip.open() && zip.addFile(QFileInfo(m_scenePath).fileName(), m_scenePath, {});
        if (ok && QFileInfo(m_sliceFile).isFile())
            ok = zip.addFile(QFileInfo(m_sliceFile).fileName(), m_sliceFile, {});
        ok = zip.close() && ok;
        if (!ok) {
            error = zip.errorString();
            QFile::remove(package);
        }
    }
    m_packagePath = error.isEmpty() ? package : QString();
    m_status->setText(error.isEmpty() ? tr("Packed: %1").arg(QFileInfo(package).fileName()) : error);
    emit packed(m_packagePath, error);
}
