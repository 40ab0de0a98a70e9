// Opening model files and projects, the plate checks of freshly loaded models, and placing them.
#include "TevkLayout.h"

#include "TevkArchiveCheck.h"
#include "TevkColorSlider.h"
#include "TevkFileTypes.h"
#include "TevkHandOverCheck.h"
#include "TevkMainWindow.h"
#include "TevkMessageBox.h"
#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkPlateFit.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSceneInfoManager.h"
#include "TevkSliceModelWidget.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkWorldView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include <utility>

using namespace TevkOperationMode;

namespace {

// A print's wait before its load (Stop ends it as it would end the load).
constexpr int kPrintLoadWaitMs = 3000;

std::function<QStringList()>& openDialogAnswer()
{
    static std::function<QStringList()> answer;
    return answer;
}

QString& lastOpenFolder()
{
    static QString folder;
    return folder;
}

void setProgress(const QString& text, int percent)
{
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}

QString joinedPaths(const TevkModelLoader::ModelInfo& items)
{
    QStringList paths;
    for (const TevkModelLoader::LoadItem& item : items)
        paths << item.path;
    return paths.join(QLatin1Char(','));
}

// The box's first line names the files as it always has; each file's reason follows on a line of
// its own, in the log's words, so the user need not look for the log.
QString refusedText(const TevkModelLoader::ModelInfo& failed)
{
    QStringList lines{QCoreApplication::translate("TevkLayout", "%1 could not be opened:").arg(joinedPaths(failed))};
    for (const TevkModelLoader::LoadItem& item : failed)
        lines << item.path + QStringLiteral(": ") + item.reason;
    return lines.join(QLatin1Char('\n'));
}

// The files of a load that were read, in the order asked for: what a given-up open leaves out.
QString readPaths(const TevkModelLoader::ModelInfo& items)
{
    QStringList paths;
    for (const TevkModelLoader::LoadItem& item : items) {
        if (item.loaded && item.instance)
            paths << item.path;
    }
    return paths.join(QStringLiteral(", "));
}

// The question about defective models is the last step of their load, and Ctrl+Q stops the
// running task: while the question is open the key closes it as its title bar's button would.
// The box keeps every key for itself, so the key is taken from the application's events.
class StopKeyClosesBox : public QObject
{
public:
    StopKeyClosesBox() { qApp->installEventFilter(this); }
    ~StopKeyClosesBox() override { qApp->removeEventFilter(this); }
    StopKeyClosesBox(const StopKeyClosesBox&) = delete;
    StopKeyClosesBox& operator=(const StopKeyClosesBox&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The question is the first box to show once the filter is in.
        if (event->type() == QEvent::Show && !m_box)
            m_box = qobject_cast<TevkMessageBox*>(watched);
        if (event->type() != QEvent::KeyPress || !m_box || !m_box->isVisible())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Q || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return false;
        m_box->reject(); // answers Closed
        return true;
    }

private:
    QPointer<TevkMessageBox> m_box;
};

enum class DefectiveAnswer
{
    Repair,
    Place,  // Ignore: placed as they are
    GiveUp, // the title bar's button, Escape or Ctrl+Q: the whole open is given up
};

// What the user makes of the defective models before anything of the load is placed. Only the
// Ignore button places them unrepaired; closing the question leaves the plate as it was.
DefectiveAnswer askAboutDefective(QWidget* parent, const TevkModelLoader::ModelInfo& defective)
{
    const StopKeyClosesBox stopKey;
    const int answer = TevkMessageBox::choise(parent, QPoint(), TevkLayout::tr("Defective Model"),
                                              joinedPaths(defective) +
                                                  TevkLayout::tr(" is defective, repair with built-in auto-repair?"),
                                              TevkLayout::tr("Repair"), TevkLayout::tr("Ignore"));
    if (answer == TevkMessageBox::Yes)
        return DefectiveAnswer::Repair;
    return answer == TevkMessageBox::Cancel ? DefectiveAnswer::Place : DefectiveAnswer::GiveUp;
}

TevkModelRepair::ModelInfo repairRequest(const TevkModelLoader::ModelInfo& defective, bool fromScene,
                                         TevkCancelTokens::Token cancelToken)
{
    TevkModelRepair::ModelInfo request;
    request.items = defective;
    request.fromScene = fromScene;
    request.cancelToken = cancelToken;
    return request;
}

// What the project reader would say of a project that did not read, from the archive's start and
// end alone: the whole file is not read again on the window's thread.
QString whyProjectNotRead(const QString& path)
{
    QFile file(path);
    switch (TevkArchiveCheck::whyNotOpened(&file)) {
    case TevkArchiveCheck::Kind::Unreadable:
        return TevkLayout::tr("it cannot be opened");
    case TevkArchiveCheck::Kind::Empty:
        return TevkLayout::tr("the file is empty");
    case TevkArchiveCheck::Kind::NotZip:
        return TevkLayout::tr("not a project file");
    case TevkArchiveCheck::Kind::CutOff:
        return TevkLayout::tr("the project is cut off");
    case TevkArchiveCheck::Kind::NoEntries:
        return TevkLayout::tr("not a project file: an archive with nothing in it");
    case TevkArchiveCheck::Kind::Damaged:
        break;
    }
    return TevkLayout::tr("the project is damaged and cannot be read");
}

} // namespace

void TevkLayout::setOpenFileDialogAnswer(std::function<QStringList()> answer)
{
    openDialogAnswer() = std::move(answer);
}

QString TevkLayout::lastOpenDialogFolder()
{
    return lastOpenFolder();
}

void TevkLayout::onOpenButtonClicked()
{
    // What is opened joins the plate that Slice mode shows as it will be sliced, or replaces it.
    if (!isBusy() && refusedInSliceMode(tr("open"), true))
        return;
    const QString start = fileDialogStartFolder();
    lastOpenFolder() = start;
    const QString filter = TevkFileTypes::openDialogFilter();
    const QStringList files =
        openDialogAnswer() ? openDialogAnswer()() : QFileDialog::getOpenFileNames(window(), tr("Open"), start, filter);
    loadingFiles(files);
}

void TevkLayout::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasFormat(QStringLiteral("text/uri-list")) || data->urls().isEmpty())
        return;
    for (const QUrl& url : data->urls()) {
        if (!TevkFileTypes::isOpenableSuffix(QFileInfo(url.toLocalFile()).suffix()))
            return;
    }
    event->acceptProposedAction();
}

void TevkLayout::dropEvent(QDropEvent* event)
{
    // While a task runs the drop goes to the gate like any other open; otherwise a page that
    // takes no files (a support editor) says so.
    if (!isBusy() && !m_pToolOpen->isEnabled()) {
        TevkMessageBox::warning(this, QPoint(), tr("Warning"), tr("Tevk desktop is busy, try again later."), tr("OK"));
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        files << url.toLocalFile();
    loadingFiles(files);
}

void TevkLayout::loadingFiles(const QStringList& requested, bool startPrint, QString resinType, QString thickness, bool,
                              bool useparam)
{
    if (requested.isEmpty())
        return;
    QStringList names;
    for (const QString& path : requested)
        names << QFileInfo(path).fileName();
    m_pGate->pass(tr("open %1").arg(names.join(QStringLiteral(", "))), tr("Open"), TevkPlateGate::AskToStop,
                  [this, requested, startPrint, resinType, thickness, useparam] {
                      loadFilesNow(requested, startPrint, resinType, thickness, useparam);
                  });
}

void TevkLayout::loadFilesNow(const QStringList& requested, bool startPrint, const QString& resinType,
                              const QString& thickness, bool useparam, OpenAsker asker)
{
    // An open that nobody waits for any more is told so; the new one takes its place.
    endOpen(false, tr("another open came first"));
    m_openAsker = std::move(asker);
    m_askerGaveUp = false;
    QStringList files;
    for (const QString& path : requested) {
        const QFileInfo info(path);
        files << (info.isSymLink() ? info.symLinkTarget() : path);
    }
    setFocus();
    QStringList projects, models;
    for (const QString& path : files)
        (TevkFileTypes::isProjectSuffix(QFileInfo(path).suffix()) ? projects : models) << path;

    if (projects.size() > 1 || (!projects.isEmpty() && !models.isEmpty())) {
        TevkMessageBox::warning(this, QPoint(), tr("Error"), tr("Cannot open multiple Project files at the same time."),
                                tr("OK"));
        return;
    }
    QSettings settings;
    if (!projects.isEmpty()) {
        const QString project = projects.first();
        settings.setValue(QStringLiteral("WorkingDir"), QFileInfo(project).absolutePath());
        if (sceneCreate(true))
            m_sceneToOpen = project;
        else if (m_createAborted)
            endOpen(false, tr("Not opened %1.").arg(project));
        else
            whenOpenStillWanted(project, [this, project] { openProjectReplacingPlate(project); });
        return;
    }
    settings.setValue(QStringLiteral("WorkingDir"), QFileInfo(models.first()).absolutePath());
    m_startPrint = startPrint;
    m_resinType = resinType;
    m_thickness = thickness;
    if (useparam) {
        m_pColorSlider->resetSegments();
        m_delayedFiles = models;
        // The wait is part of the load: the plate is held from here, so nothing changes it before
        // the load it waits for, and Stop ends the wait as it would end the load.
        beginTask(TevkPlateGate::Loading);
        if (!m_delayedLoad) {
            m_delayedLoad = new QTimer(this);
            m_delayedLoad->setSingleShot(true);
            connect(m_delayedLoad, &QTimer::timeout, this, &TevkLayout::startDelayedLoad);
        }
        m_delayedLoad->start(kPrintLoadWaitMs);
        return;
    }
    beginTask(TevkPlateGate::Loading);
    emit readModelFiles(models, m_pModelLoader->makeCancelToken());
}

void TevkLayout::openProjectReplacingPlate(const QString& project)
{
    // The plate is held, not cleared, while the file is read: a project that cannot be read
    // leaves the plate, its selection and its undo history as they were.
    beginTask(TevkPlateGate::Loading);
    m_sceneReading = project;
    emit readSceneFile(project, m_pModelLoader->makeCancelToken());
}

void TevkLayout::startDelayedLoad()
{
    // Not inside a dialog's loop (a printer's panel and the Library stay reachable while the plate
    // is held): the load waits, still held and still stoppable, until the dialog is answered.
    if (TevkPlateGate::questionOpen()) {
        m_delayedLoad->start(TevkPlateGate::kLookMs);
        return;
    }
    emit readModelFiles(m_delayedFiles, m_pModelLoader->makeCancelToken());
}

void TevkLayout::onLoadingModelFinished(TevkModelLoader::ModelInfo modelInfo)
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
    autoAdjustValueUnit(modelInfo);
    TevkModelLoader::ModelInfo failed, good, defective;
    for (const TevkModelLoader::LoadItem& item : modelInfo) {
        if (!item.loaded || !item.instance)
            failed << item;
        else if (item.closed)
            good << item;
        else
            defective << item;
    }
    // A later start's file is read here for the first time: one that does not read is refused to
    // that start, with the reader's reason, as the window refuses what it cannot open.
    if (!failed.isEmpty() && m_openAsker.refuseUnreadable) {
        QStringList said;
        for (const TevkModelLoader::LoadItem& item : failed) {
            const QString why = TevkHandOverCheck::asClause(item.reason);
            qWarning().noquote() << "Not opening" << item.path + ":" << why;
            said << tr("Cannot open %1: %2.").arg(item.path, why);
        }
        m_pGate->tell(said.join(QLatin1Char(' ')));
        endOpen(false, said.join(QLatin1Char(' ')));
        m_startPrint = false;
        return;
    }
    if (!failed.isEmpty())
        TevkMessageBox::error(this, QPoint(), tr("Not Opened"), refusedText(failed), tr("OK"));
    if (m_openAsker.read && failed.isEmpty())
        m_openAsker.read();
    if (good.isEmpty() && defective.isEmpty() && !failed.isEmpty()) {
        QStringList reasons;
        for (const TevkModelLoader::LoadItem& item : failed)
            reasons << item.path + QStringLiteral(": ") + item.reason;
        endOpen(false, tr("Not opened %1.").arg(reasons.join(QStringLiteral("; "))));
    }
    const QString paths = readPaths(modelInfo);
    if (!defective.isEmpty()) {
        const auto answer =
            DefectiveAnswer(askForOpen([this, &defective] { return int(askAboutDefective(this, defective)); }));
        if (answer == DefectiveAnswer::Repair) {
            // Asked right before the repair, whose end asks again before it places anything.
            whenOpenStillWanted(paths, [this, good, defective, modelInfo] {
                m_pendingItems = good;
                m_pendingNoticeItems = modelInfo;
                beginTask(TevkPlateGate::Repairing);
                emit setModelInstance(repairRequest(defective, false, m_pModelRepair->makeCancelToken()));
                emit repair();
            });
            return;
        }
        if (answer == DefectiveAnswer::GiveUp) {
            m_startPrint = false;
            // Nothing of the load is placed, the models that needed no repair included.
            const QString said = notOpened(paths);
            m_pGate->tell(said);
            endOpen(false, said);
            return;
        }
        good << defective;
    }
    if (good.isEmpty()) {
        showLoadNotices(modelInfo, false, false, QString());
        emit filesPlaced(0);
        if (m_startPrint)
            startAutomaticSlice();
        return;
    }
    // Every question first (the plate's size among them), then the asker: what it confirms is
    // placed as it was asked about.
    adaptModel(good);
    whenOpenStillWanted(paths, [this, good, modelInfo] {
        placeItems(good, true, false);
        endOpen(true);
        showLoadNotices(modelInfo, false, false, QString());
        emit filesPlaced(good.size());
        if (m_startPrint)
            startAutomaticSlice();
    });
}

void TevkLayout::placeItems(const TevkModelLoader::ModelInfo& items, bool withLocation, bool adapt)
{
    if (items.isEmpty())
        return;
    if (adapt)
        adaptModel(items);
    TevkModelInstanceManager::EntryList entries;
    for (const TevkModelLoader::LoadItem& item : items) {
        auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
        entry->instance = item.instance;
        entry->name = item.path;
        entry->supportGroup = item.supportGroup;
        entry->supportList = item.supports;
        entries << entry;
    }
    if (withLocation)
        getModelInstanceManager()->addInstanceEntryList(entries);
    else
        getModelInstanceManager()->addInstanceEntryListWithoutLocation(entries);
}

void TevkLayout::showLoadNotices(const TevkModelLoader::ModelInfo& items, bool damaged, bool dropped,
                                 const QString& scenePath)
{
    // Everything the loader wants the user to know, in one box after the models are on the plate.
    QStringList lines;
    if (damaged)
        lines << tr("%1 is damaged: only what could be read before the fault was opened.").arg(scenePath);
    if (dropped)
        lines
            << tr("%1 holds values out of range: some objects, supports or layer ranges were left out.").arg(scenePath);
    for (const TevkModelLoader::LoadItem& item : items) {
        if (item.loaded && !item.notice.isEmpty())
            lines << item.path + QStringLiteral(": ") + item.notice;
    }
    if (!lines.isEmpty())
        TevkMessageBox::warning(this, QPoint(), tr("Warning"), lines.join(QLatin1Char('\n')), tr("OK"));
}

void TevkLayout::onLoadSceneFinished(TevkModelLoader::SceneInfo sceneInfo)
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
    TevkModelLoader::ModelInfo good, defective;
    for (const TevkModelLoader::LoadItem& item : sceneInfo.modelInfo)
        (item.closed ? good : defective) << item;
    if (!defective.isEmpty()) {
        const auto answer =
            DefectiveAnswer(askForOpen([this, &defective] { return int(askAboutDefective(this, defective)); }));
        if (answer == DefectiveAnswer::Repair) {
            // The plate stays until the repair brings the project's models: a repair given up
            // (Ctrl+Q) leaves the plate with its selection, undo history and name, the printer and
            // the layer ranges as they were.
            m_pendingItems = good;
            m_pendingNoticeItems.clear();
            m_pendingScene = sceneInfo;
            m_pendingScene.modelInfo.clear();
            beginTask(TevkPlateGate::Repairing);
            emit setModelInstance(repairRequest(defective, true, m_pModelRepair->makeCancelToken()));
            emit repair();
            return;
        }
        // The project has not touched the plate yet.
        if (answer == DefectiveAnswer::GiveUp) {
            const QString said = notOpened(sceneInfo.scenePath);
            m_pGate->tell(said);
            endOpen(false, said);
            return;
        }
        good << defective;
    }
    whenOpenStillWanted(sceneInfo.scenePath, [this, sceneInfo, good] {
        placeProject(sceneInfo, good);
        endOpen(true);
        showLoadNotices(sceneInfo.modelInfo, sceneInfo.damaged, sceneInfo.dropped, sceneInfo.scenePath);
        emit filesPlaced(good.size());
    });
}

void TevkLayout::placeProject(const TevkModelLoader::SceneInfo& scene, const TevkModelLoader::ModelInfo& items)
{
    // Only now does the project take the plate's place, with its printer first: the printer
    // decides how its ranges are applied.
    clearPlate();
    if (!scene.printerType.isEmpty())
        emit setPrinterType(scene.printerType);
    getModelInstanceManager()->setSceneName(scene.scenePath);
    placeItems(items, false, false);
    applyProjectSegments(scene.segments, scene.selectedSegment);
    TevkSceneInfoManager::getInstance()->doLoadSceneFinished();
}

void TevkLayout::applyProjectSegments(QVector<SliceSegment> segments, int selected)
{
    // These printers lift at one speed whatever the project was made with; a repaired project
    // gets the same as one opened directly.
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    if (type == TevkPrinterType::TORVU_C || type == TevkPrinterType::TORVU_B) {
        for (SliceSegment& segment : segments)
            segment.speed = 10;
    }
    // A refused list leaves the bar as it was, and its selection with it: the saved handle
    // belongs to the ranges that were refused.
    if (m_pColorSlider->setSegmentList(segments))
        m_pColorSlider->setSelected(selected);
}

void TevkLayout::repairFinished(TevkModelRepair::ModelInfo repairedItems)
{
    const TaskEnd end(this);
    // The repair has ended: placing a large model takes a while, under the bar's word that the
    // repair is done, as after a load.
    setProgress(tr("Ready"), 100);
    TevkModelLoader::ModelInfo combined = m_pendingItems;
    combined << repairedItems.items;
    m_pendingItems.clear();
    const QString repairedFiles = repairedItems.fromScene ? m_pendingScene.scenePath : readPaths(combined);
    const TevkModelLoader::SceneInfo scene = std::exchange(m_pendingScene, TevkModelLoader::SceneInfo());
    const TevkModelLoader::ModelInfo notices = std::exchange(m_pendingNoticeItems, {});
    // Every question first (the plate's size among them), then the asker.
    if (!repairedItems.fromScene)
        adaptModel(combined);
    whenOpenStillWanted(repairedFiles, [this, repairedItems, combined, scene, notices] {
        // A project takes the plate's place as it was saved, and is unchanged after its repair;
        // repaired model files join the plate as new ones.
        if (repairedItems.fromScene)
            placeProject(scene, combined);
        else
            placeItems(combined, true, false);
        endOpen(true);
        bool open = false;
        for (const TevkModelLoader::LoadItem& item : repairedItems.items)
            open = open || !item.closed;
        // Bodies the repair could not unite are named, so the user knows where to look in the layers.
        if (open || !repairedItems.notices.isEmpty()) {
            QStringList lines{tr("The model could not be fully repaired. Please check slice layers before printing. ")};
            lines << repairedItems.notices;
            TevkMessageBox::warning(nullptr, QPoint(), tr("Warning"), lines.join(QLatin1Char('\n')), tr("OK"));
        }
        showLoadNotices(notices, false, false, QString());
        emit filesPlaced(combined.size());
        // A print request waits for its models; a repair is part of loading them.
        if (m_startPrint && !repairedItems.fromScene)
            startAutomaticSlice();
    });
}

void TevkLayout::repairFailed()
{
    const TaskEnd end(this);
    // Ctrl+Q during the repair gives the whole opening up: nothing of it is placed, and a project
    // has not yet touched the plate. The files are named, so that the user knows what is missing.
    QStringList files;
    if (!m_pendingScene.scenePath.isEmpty()) {
        files << m_pendingScene.scenePath;
    } else {
        for (const TevkModelLoader::LoadItem& item : m_pendingNoticeItems) {
            if (item.loaded && item.instance)
                files << item.path;
        }
    }
    m_pendingItems.clear();
    m_pendingNoticeItems.clear();
    m_pendingScene = TevkModelLoader::SceneInfo();
    m_startPrint = false;
    setProgress(tr("Ready"), 100);
    const QString said = tr("Not opened %1: its repair was stopped.").arg(files.join(QStringLiteral(", ")));
    if (!files.isEmpty())
        m_pGate->tell(said);
    endOpen(false, said);
}

void TevkLayout::onLoadingCanceled()
{
    const TaskEnd end(this);
    endOpen(false, tr("its open was stopped"));
    m_startPrint = false;
    setProgress(tr("Ready"), 100);
}

void TevkLayout::onLoadingFailed()
{
    const TaskEnd end(this);
    // Named with its reason, as a later start's project is refused before its read.
    const QString path = std::exchange(m_sceneReading, QString());
    const QString said = tr("Cannot open %1: %2.").arg(path, whyProjectNotRead(path));
    qWarning().noquote() << "Not opening" << path + ":" << said;
    endOpen(false, said);
    m_startPrint = false;
    setProgress(tr("Ready"), 100);
    TevkMessageBox::error(this, QPoint(), tr("File Error"), said, tr("OK"));
}

void TevkLayout::leaveSliceMode()
{
    if (m_operationMode == SliceMode && m_pToolSlice->isChecked() && m_pToolSlice->isEnabled())
        m_pToolSlice->click();
}

void TevkLayout::whenOpenStillWanted(const QString& files, std::function<void()> act)
{
    if (!m_openAsker.stillWaits) {
        act();
        return;
    }
    // Busy until the answer: nothing else reaches the plate between the question and the act.
    const HoldId hold = holdPlate(TevkPlateGate::Loading);
    const auto ask = [this, files, hold, act = std::move(act)](const auto& self) -> void {
        // Asked from the window's own loop: what it places never runs inside another question's.
        if (TevkPlateGate::questionOpen()) {
            QTimer::singleShot(TevkPlateGate::kLookMs, this, [self] { self(self); });
            return;
        }
        const auto stillWaits = m_openAsker.stillWaits;
        if (!stillWaits) {
            releasePlate(hold);
            return;
        }
        stillWaits([this, files, hold, act, self](bool wanted) {
            if (wanted && TevkPlateGate::questionOpen()) {
                // A question opened while the answer came: asked again once it is answered.
                QTimer::singleShot(TevkPlateGate::kLookMs, this, [self] { self(self); });
                return;
            }
            if (wanted) {
                act();
            } else {
                // The start that asked for it has gone or given up: nothing of it is placed.
                m_startPrint = false;
                m_openAsker = {};
                qInfo().noquote() << "Not opened" << files + ": the start that handed it over no longer waits";
                m_pGate->tell(m_askerGaveUp
                                  ? notOpened(files)
                                  : tr("Not opened %1: the start that handed it over no longer waits.").arg(files));
            }
            releasePlate(hold);
        });
    };
    ask(ask);
}

int TevkLayout::askForOpen(const std::function<int()>& ask)
{
    if (!m_openAsker.onGone)
        return ask();
    QPointer<TevkLayout> self(this);
    const auto gaveUp = std::make_shared<bool>(false);
    m_openAsker.onGone([gaveUp] { *gaveUp = true; });
    const int answer = TevkOwnQuestions::closedOnGone(m_openAsker.onGone, ask);
    if (*gaveUp && self) {
        qInfo() << "A question closed: the start that handed the files over gave up";
        m_askerGaveUp = true;
    }
    return answer;
}

QString TevkLayout::notOpened(const QString& files) const
{
    if (m_askerGaveUp)
        return tr("Not opened %1: the start that handed it over gave up while the question was open.").arg(files);
    return tr("Not opened %1.").arg(files);
}

TevkOwnQuestions::TevkOwnQuestions()
{
    qApp->installEventFilter(this);
}

TevkOwnQuestions::~TevkOwnQuestions()
{
    qApp->removeEventFilter(this);
}

bool TevkOwnQuestions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal())
            m_open << dialog;
    }
    return false;
}

void TevkOwnQuestions::closeAll()
{
    for (const QPointer<QWidget>& open : qAsConst(m_open)) {
        if (auto* dialog = qobject_cast<QDialog*>(open.data()); dialog && dialog->isVisible())
            dialog->reject();
    }
}

void TevkLayout::endOpen(bool placed, const QString& why)
{
    const auto ended = std::exchange(m_openAsker, {}).ended;
    if (ended)
        ended(placed, why);
}

void TevkLayout::startAutomaticSlice()
{
    // Called from a load's end, whose own hold is ending; any other task would be read under.
    if (taskRuns()) {
        m_startPrint = false;
        m_pGate->pass(tr("slice the plate for printing"), tr("Slice"), TevkPlateGate::Refuse, [] {});
        return;
    }
    if (!m_pUpThicknessWidget->isVisible())
        onChangeOperationMode(SliceMode);
    QString answer = m_pUpThicknessWidget->isValid(m_resinType, m_thickness);
    if (answer.isEmpty())
        answer = m_pDownThicknessWidget->isValid(m_resinType, m_thickness);
    // The window decides whose request this is, as it does for the requests it refuses itself.
    const auto* main = qobject_cast<const TevkMainWindow*>(window());
    const bool ownRequest = main && main->ownsPrintRequest();
    if (!answer.isEmpty()) {
        TevkMessageBox::error(nullptr, QPoint(), QStringLiteral("Error"), answer, tr("OK"));
        m_startPrint = false;
        if (ownRequest)
            window()->close();
        return;
    }
    m_startPrint = false;
    // The request's resin and thickness hold for the whole height, not only for the ranges the
    // two panels show.
    m_pColorSlider->changeThickness(m_pUpThicknessWidget->currentInfo().resinType, m_thickness.toDouble());
    // "Print When Finished" is ticked for this slice only: the user's own next slice prints only
    // if the user ticked it.
    m_pSliceModelWidget->sliceForPrintRequest();
}

void TevkLayout::autoAdjustValueUnit(const TevkModelLoader::ModelInfo& info)
{
    const QVector3D area = TevkPlateFit::unitGuessArea(TevkPrinterTypeMgr::getInstance()->getPrinterType());
    const QVector<TevkModelInstance*> found = TevkPlateFit::inchCandidates(info, area);
    if (found.isEmpty())
        return;
    const int answer = askForOpen([this] {
        return TevkMessageBox::choise(this, QPoint(), tr("Information"),
                                      tr("The model appears very small and maybe it is in inches. Would you "
                                         "like to scale it from inches to millimeters?"),
                                      tr("Yes"), tr("No"));
    });
    if (answer == TevkMessageBox::Yes)
        TevkPlateFit::convertToInch(found);
}

void TevkLayout::adaptModel(const TevkModelLoader::ModelInfo& info)
{
    const QVector3D area = TevkPrinterPropertyManager::getInstance()
                               ->getPrinterProperty(TevkPrinterTypeMgr::getInstance()->getPrinterType())
                               .computeBuildArea();
    const QVector<TevkModelInstance*> found = TevkPlateFit::oversized(info, area);
    if (found.isEmpty())
        return;
    const int answer = askForOpen([this] {
        return TevkMessageBox::choise(
            this, QPoint(), tr("Information"),
            tr("The model is too big, would you like to shrink it to fit in the printing area?"), tr("Yes"), tr("No"));
    });
    if (answer == TevkMessageBox::Yes)
        TevkPlateFit::shrink(found, area);
}
