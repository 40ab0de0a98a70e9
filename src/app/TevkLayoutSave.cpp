// Project saving, New Project, STL export and the upload's project file.
#include "TevkLayout.h"

#include "TevkColorSlider.h"
#include "TevkFileTypes.h"
#include "TevkGroup.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSTLExport.h"
#include "TevkSaveFileDialog.h"
#include "TevkSceneExporter.h"
#include "TevkSceneInfoManager.h"
#include "TevkSceneSnapshot.h"
#include "TevkSupportManager.h"
#include "TevkUndoStack.h"
#include "TevkWorldView.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace {

void setProgress(const QString& text, int percent)
{
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}

const QStringList ProjectExtensions{QLatin1String(TevkFileTypes::kProject)};
const QStringList StlExtensions{QLatin1String(TevkFileTypes::kStl)};

// A chosen name makes its folder the next dialog's start.
QString rememberFolderOf(const QString& name)
{
    if (!name.isEmpty())
        QSettings().setValue(QStringLiteral("WorkingDir"), QFileInfo(name).absolutePath());
    return name;
}

} // namespace

// The folder last used for a file of the plate, else the user's documents. Never the working
// folder, which is the program's own and not writable once installed.
QString TevkLayout::fileDialogStartFolder()
{
    const QString last = QSettings().value(QStringLiteral("WorkingDir")).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool TevkLayout::sceneCreate(bool isReadNew)
{
    m_createAborted = false;
    // Its own controls are locked while a task runs; a call from elsewhere is refused here, as
    // the save and clear it leads to would write and free what the task reads.
    if (isBusy()) {
        m_pGate->pass(tr("start a new project"), tr("New Project"), TevkPlateGate::Refuse, [] {});
        m_createAborted = true;
        return false;
    }
    // The New Project button and Ctrl+N would clear the plate Slice mode shows as it will be sliced.
    if (!isReadNew && refusedInSliceMode(tr("start a new project"), true)) {
        m_createAborted = true;
        return false;
    }
    // A project to open does not offer a plate with nothing unsaved for saving (a project as it
    // was opened or last saved).
    if (!getModelInstanceManager()->hasInstance() || (isReadNew && !TevkSceneInfoManager::getInstance()->needSave())) {
        // A project to open clears the plate once it has been read.
        if (!isReadNew)
            clearPlate();
        return false;
    }
    // A null position centres the box over the window, as every other box of the workspace.
    const int answer = TevkMessageBox::choise(this, QPoint(), tr("New Project"),
                                              tr("Would you like to save current project?"), tr("Yes"), tr("No"));
    if (answer == TevkMessageBox::Yes) {
        m_afterWriteAction = isReadNew ? 2 : 0;
        sceneSave();
        // The pending action belongs to the write the choice starts: without one (no path was
        // chosen) it is dropped rather than carried out after some later save, and what was to
        // follow does not happen.
        if (!m_writing) {
            m_afterWriteAction = 3;
            m_createAborted = true;
            return false;
        }
        return true;
    }
    if (answer == TevkMessageBox::Cancel) {
        // The question's event loop may have let a task take the plate meanwhile (a load handed
        // over by another start): the plate is not cleared under it, and nothing opens onto it.
        // A project to open clears the plate only once it has been read.
        const bool passed =
            isReadNew ? m_pGate->pass(tr("clear the plate"), tr("Clear"), TevkPlateGate::Refuse, [] {}) : sceneClear();
        if (!passed)
            m_createAborted = true;
        return false;
    }
    m_createAborted = true; // the box was closed: nothing changes
    return false;
}

void TevkLayout::sceneSave()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    if (!manager->hasInstance())
        return;
    QString name = manager->getSceneName();
    QFile probe(name);
    if (name.isEmpty() || !probe.exists() || !probe.open(QIODevice::ReadWrite)) {
        name = rememberFolderOf(CROSS_OS_GetSaveFileName(nullptr, tr("Save"), fileDialogStartFolder(),
                                                         tr("Tevk Project (*.tevk)"), ProjectExtensions));
        if (name.isEmpty())
            return;
        manager->setSceneName(name);
    }
    probe.close();
    onSceneSave(name);
}

void TevkLayout::sceneSaveAs()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    if (!manager->hasInstance())
        return;
    const QString name = rememberFolderOf(CROSS_OS_GetSaveFileName(nullptr, tr("Save as"), fileDialogStartFolder(),
                                                                   tr("Tevk Project (*.tevk)"), ProjectExtensions));
    if (name.isEmpty())
        return;
    manager->setSceneName(name);
    onSceneSave(name);
}

bool TevkLayout::buildWriteInfo(const QString& name, TevkDB::TevkSceneWriteInfo& info)
{
    if (name.isEmpty()) {
        qDebug() << "not have valid name!";
        return false;
    }
    TevkModelInstanceManager* manager = getModelInstanceManager();
    if (!manager->hasInstance()) {
        qDebug() << "not have information to save!";
        return false;
    }
    const auto supports = getSupportManager()->getAllSupports();
    QVector<TevkDB::TevkModelInstanceWithSupports> instances;
    for (const auto& entry : manager->getAllInstanceEntryList()) {
        TevkDB::TevkModelInstanceWithSupports record;
        record.instance = entry->instance;
        record.supports = supports.value(entry->instance.data());
        record.name = entry->name;
        instances << record;
    }
    info.path = name;
    info.segments = m_pColorSlider->getSegmentList();
    info.selectedSegment = m_pColorSlider->getSelected();
    info.printerType = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    TevkSceneSnapshot::take(instances, info);
    return true;
}

void TevkLayout::onSceneSave(QString name)
{
    TevkDB::TevkSceneWriteInfo info;
    if (!buildWriteInfo(name, info))
        return;
    beginTask(TevkPlateGate::Saving);
    m_writing = true;
    m_writingPath = name;
    info.cancelToken = m_pSceneExporter->makeCancelToken();
    emit writeSceneFile(info);
}

void TevkLayout::writeSceneFinished()
{
    const TaskEnd end(this);
    m_writing = false;
    setProgress(tr("Ready"), 100);
    if (m_afterWriteAction == 2) {
        m_afterWriteAction = 3;
        // Through the gate as every open, although it only waits for its own save: a close that
        // came during the write saves the plate the user answered it on before this project
        // takes the plate's place, and a closed window opens nothing.
        const QString project = std::exchange(m_sceneToOpen, QString());
        m_pGate->pass(tr("open %1").arg(QFileInfo(project).fileName()), tr("Open"), TevkPlateGate::Wait,
                      [this, project] { openProjectReplacingPlate(project); });
    } else if (m_afterWriteAction == 0) {
        m_afterWriteAction = 3;
        // The new project's clear waits the same way: a close's save must not find an empty plate.
        m_pGate->pass(tr("start a new project"), tr("New Project"), TevkPlateGate::Wait, [this] { clearPlate(); });
    }
    TevkSceneInfoManager::getInstance()->endSave(std::exchange(m_writeTicket, 0), true);
}

void TevkLayout::endWriteWithoutSave()
{
    // The plate and its unsaved mark stay; what was to follow the save does not happen.
    m_writing = false;
    m_afterWriteAction = 3;
    m_sceneToOpen.clear();
    setProgress(tr("Ready"), 100);
    TevkSceneInfoManager::getInstance()->endSave(std::exchange(m_writeTicket, 0), false);
}

void TevkLayout::writeSceneCanceled()
{
    const TaskEnd end(this);
    if (!m_writing) {
        onPrepareSceneFileFailed(tr("the writing was cancelled"));
        return;
    }
    endWriteWithoutSave();
}

void TevkLayout::writeSceneFailed(QString reason)
{
    const TaskEnd end(this);
    if (!m_writing) {
        onPrepareSceneFileFailed(reason);
        return;
    }
    const QString path = m_writingPath;
    endWriteWithoutSave();
    TevkMessageBox::error(this, QPoint(), tr("Error"),
                          tr("The project could not be saved to %1: %2").arg(QDir::toNativeSeparators(path), reason),
                          tr("OK"));
}

bool TevkLayout::sceneClear()
{
    return m_pGate->pass(tr("clear the plate"), tr("Clear"), TevkPlateGate::Refuse, [this] { clearPlate(); });
}

void TevkLayout::clearPlate()
{
    getModelInstanceManager()->removeAllInstanceEntryList();
    // Supports that stand free on the plate belong to no model and go with none of them.
    getSupportManager()->onRemoveSupportsDetached();
    getModelInstanceManager()->setSceneName(QString());
    m_pUndoStack->clear();
    sweepOrphanedSupports();
}

void TevkLayout::sweepOrphanedSupports()
{
    // With every model and free support gone, whatever still hangs under the container is owned
    // by no record: drawn, sliced into the next job and saved by no project. An empty plate is
    // empty.
    const spTevkGroup container = getSupportManager()->getSupportContainerNode();
    if (!container || getModelInstanceManager()->hasInstance() || container->getNumChildren() == 0)
        return;
    qWarning() << "Plate: cleared" << container->getNumChildren() << "parts that no model or free support owned";
    container->removeChildren(0, container->getNumChildren());
    m_pWorldView->update();
}

void TevkLayout::exportSTL()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    if (!manager->hasInstance())
        return;
    if (manager->getSelectedInstance().isEmpty()) {
        TevkMessageBox::info(this, QPoint(), tr("Export STL"), tr("Select the models to export first."), tr("OK"));
        return;
    }
    const QString name = rememberFolderOf(CROSS_OS_GetSaveFileName(nullptr, tr("Export STL"), fileDialogStartFolder(),
                                                                   QStringLiteral("STL Files(*.stl)"), StlExtensions));
    if (name.isEmpty())
        return;
    beginTask(TevkPlateGate::Exporting);
    auto* exporter = new TevkSTLExport;
    exporter->setModelInstanceManager(manager);
    exporter->setSupportManager(getSupportManager());
    connect(exporter, &QThread::finished, exporter, &QObject::deleteLater);
    connect(exporter, &TevkSTLExport::writeFileFinished, this, &TevkLayout::writeSTLFileFinished);
    connect(exporter, &TevkSTLExport::writeFileFailed, this, &TevkLayout::writeSTLFileFailed);
    connect(exporter, &TevkSTLExport::writeFileCanceled, this, &TevkLayout::writeSTLFileCanceled);
    exporter->setFileName(name);
    if (exportStackSize() > 0)
        exporter->setStackSize(exportStackSize());
    m_pSTLExport = exporter;
    m_exportPath = name;
    exporter->start(QThread::InheritPriority);
    // A thread that could not be created sends no end: the hold is given back here, and the user
    // told, or the page would stay locked.
    if (!exporter->isRunning() && !exporter->isFinished()) {
        qWarning() << "Export STL: no thread could be started for" << name;
        delete exporter;
        writeSTLFileFailed();
    }
}

uint& TevkLayout::exportStackSize()
{
    static uint bytes = 0;
    return bytes;
}

void TevkLayout::setExportStackSize(uint bytes)
{
    exportStackSize() = bytes;
}

void TevkLayout::writeSTLFileFinished()
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
}

void TevkLayout::writeSTLFileFailed()
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
    TevkMessageBox::error(this, QPoint(), tr("Error"),
                          tr("The STL file %1 could not be written.").arg(QDir::toNativeSeparators(m_exportPath)),
                          tr("OK"));
}

void TevkLayout::writeSTLFileCanceled()
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
}

void TevkLayout::onPrepareSceneFile(QString name)
{
    // The upload's file is written on the worker, after the running task: started now, its end
    // would unlock the page while that task still runs.
    m_pGate->pass(tr("write the upload's project file"), tr("Upload"), TevkPlateGate::Wait,
                  [this, name] { prepareSceneFileNow(name); });
}

void TevkLayout::prepareSceneFileNow(const QString& name)
{
    TevkDB::TevkSceneWriteInfo info;
    if (!buildWriteInfo(name, info)) {
        // The upload window waits for the file; it hears that none will come.
        emit prepareSceneFileFailed(tr("the plate holds no model"));
        return;
    }
    // A file left by an earlier upload must not pass for this one if the write fails.
    QFile::remove(name);
    beginTask(TevkPlateGate::Saving);
    info.cancelToken = m_pSceneExporter->makeCancelToken();
    emit prepareSceneFile(info);
}

void TevkLayout::onPrepareSceneFileFinished()
{
    const TaskEnd end(this);
    emit prepareSceneFileFinished();
}

void TevkLayout::onPrepareSceneFileFailed(const QString& reason)
{
    const TaskEnd end(this);
    emit prepareSceneFileFailed(reason);
}

quint64 TevkLayout::saveProjectNow()
{
    const quint64 ticket = TevkSceneInfoManager::getInstance()->noteSaveRequested();
    return saveProjectFor(ticket) ? ticket : 0;
}

bool TevkLayout::saveProjectFor(quint64 ticket)
{
    sceneSave();
    // A file dialog given up, or an empty plate, starts no write: no end of it would ever come.
    if (!m_writing) {
        TevkSceneInfoManager::getInstance()->endSave(ticket, false);
        return false;
    }
    // The write's end comes from the worker, after this returns.
    m_writeTicket = ticket;
    return true;
}

void TevkLayout::onSaveScene(quint64 ticket)
{
    // Asked for from outside the page (the close prompt, the Library, a print request): the save
    // follows a running task, whose end would otherwise unlock the page under the write.
    m_pGate->pass(tr("save the project"), tr("Save"), TevkPlateGate::Wait, [this, ticket] { saveProjectFor(ticket); });
}
