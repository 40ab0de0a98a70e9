#include "TevkSliceModelWidget.h"
#include "TevkDialogPlacement.h"

#include "TevkAdvanceSettingModel.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkNumberField.h"
#include "TevkPrinterPropertyManager.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelHost.h"
#include "TevkSliceSettingManager.h"
#include "TevkSliceView.h"
#include "TevkSupportManager.h"
#include "TevkTextButton.h"
#include "TevkWorldViewTray.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

TevkSliceModelWidget::TevkSliceModelWidget(QWidget* parent, TevkSliceModelHost* host)
    : TevkFrameWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("sliceModelWidget"));
    setFixedWidth(224);
    // The type in force now; later changes come through updateType.
    m_printerType = TevkPrinterTypeMgr::getInstance()->getPrinterType();

    auto* title = new QLabel(tr("Slice"), this);
    title->setObjectName(QStringLiteral("title_label"));
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 6, 0, 0);
    titleRow->addWidget(title, 0, Qt::AlignLeft);

    m_sliceButton = new TevkTextButton(this);
    m_sliceButton->setObjectName(QStringLiteral("sliceButton"));
    m_sliceButton->setText(tr("Slice"));
    m_sliceButton->setFixedHeight(23);
    m_showSlicesButton = new TevkTextButton(this);
    m_showSlicesButton->setObjectName(QStringLiteral("showSlicesButton"));
    m_showSlicesButton->setText(tr("Show Slices"));
    m_showSlicesButton->setFixedHeight(23);
    m_printWhenFinished = new QCheckBox(tr("Print When Finished"), this);
    m_printWhenFinished->setObjectName(QStringLiteral("printWhenFinished"));
    auto* controls = new QVBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(m_sliceButton);
    controls->addWidget(m_showSlicesButton);
    controls->addWidget(m_printWhenFinished);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 8, 16, 8);
    column->setSpacing(3);
    column->addLayout(titleRow);
    column->addLayout(controls);

    connect(m_sliceButton, &TevkTextButton::clicked, this, &TevkSliceModelWidget::onSliceButtonClicked);
    connect(m_sliceButton, &TevkTextButton::clicked, this, [this]() {
        if (m_host && m_host->sliceMessageParent())
            m_host->sliceMessageParent()->setFocus();
    });
    connect(m_showSlicesButton, &TevkTextButton::clicked, this, &TevkSliceModelWidget::onshowSliceBtnClicked);
    // Whoever asks for the slice (this panel, the workspace's one-click print), the slicer takes
    // the ranges sent last: those are the job's.
    connect(this, &TevkSliceModelWidget::slicingModel, this, [this] {
        m_requestRanges = m_ranges;
        m_requestHollow = hollowValuesNow();
        m_plateChangedSinceRequest = false;
    });
    TevkPrinterTypeMgr::getInstance()->registerUpdater(this);
}

TevkSliceModelWidget::~TevkSliceModelWidget()
{
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(this);
    if (m_manager)
        m_manager->unRegisterSceneDirtyListener(this);
}

void TevkSliceModelWidget::setModelInstanceManager(TevkModelInstanceManager* manager)
{
    if (m_manager)
        m_manager->unRegisterSceneDirtyListener(this);
    m_manager = manager;
    if (m_manager)
        m_manager->registerSceneDirtyListener(this);
}

void TevkSliceModelWidget::setAutoPrint(bool on)
{
    m_printWhenFinished->setChecked(on);
}

bool TevkSliceModelWidget::autoPrint() const
{
    return m_printWhenFinished->isChecked();
}

void TevkSliceModelWidget::sceneDirtied()
{
    m_dirty = true;
    m_plateChangedSinceRequest = true;
    m_plateChangedSinceJob = true;
    // The plate may be changed from a task's end on another thread; the bar is the GUI's.
    QMetaObject::invokeMethod(this, [this] { markStale(); });
}

void TevkSliceModelWidget::onSliderInfoChanged(const SliderInfo& info)
{
    m_ranges = info.segments;
    m_dirty = true;
    markStale();
    // Ranges put back as they were sliced (a printer's values returning with it) make the job
    // the plate's again.
    reviewJob();
}

void TevkSliceModelWidget::onPrinterValuesSetAside(const QString& text)
{
    m_printerNote = text;
    if (!text.isEmpty())
        showStatus(fittedToBar(text));
}

void TevkSliceModelWidget::updateType(const QString& type)
{
    if (type == m_printerType)
        return;
    m_printerType = type;
    m_dirty = true;
    markStale();
    if (m_jobOffered) {
        // The printers of the last job's model keep no job that the window no longer stands for:
        // Print asks for a slice, as it does before the first one.
        m_jobOffered = false;
        emit sliceFileNameChanged(QString(), type);
    }
    // Back on the job's printer with its ranges: the job and its figures are current again.
    reviewJob();
    const QString note = m_printerNote;
    m_printerNote.clear();
    TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr;
    if (!bar || bar->getCaption() != m_shownText)
        return;
    // The word on the last job names the printer chosen now.
    QString text;
    if (!m_dirty)
        text = m_summary;
    else if (m_lastPrinterType == type)
        text = tr("Ready"); // stale by its plate or ranges, as any change makes it
    else if (!m_lastPrinterType.isEmpty())
        text = tr("The last slice was for %1: slice again for %2").arg(m_lastPrinterType, type);
    if (!note.isEmpty())
        text = fittedToBar(text.isEmpty() ? note : text + QStringLiteral(". ") + note);
    if (!text.isEmpty())
        showStatus(text);
}

void TevkSliceModelWidget::markStale()
{
    if (m_summary.isEmpty() || !m_dirty)
        return;
    // Only the words this panel put there: a running task's progress is not the panel's to clear.
    TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr;
    if (bar && (bar->getCaption() == m_summary || bar->getCaption() == currentJobText()))
        showStatus(tr("Ready"));
}

void TevkSliceModelWidget::onAdvancedSettingsChanged()
{
    m_dirty = true;
    markStale();
    // Put back as the job was cut with, the job is the plate's again.
    reviewJob();
}

TevkSliceModelWidget::HollowValues TevkSliceModelWidget::hollowValuesNow()
{
    const TevkAdvanceSettingModel* advanced = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    HollowValues values;
    values.wallThicknessMm = advanced->getWallThickness();
    values.fillStyle = advanced->getFillStyle();
    return values;
}

QString TevkSliceModelWidget::currentJobText()
{
    return tr("The job is current: nothing changed since the last slice");
}

bool TevkSliceModelWidget::jobIsCurrent() const
{
    // The hollowing values are compared as well as marked: they are settings of their own, which
    // whatever writes them may change without a word to this panel.
    return !m_dirty && !m_last.fileName.isEmpty() && m_lastPrinterType == m_printerType &&
           m_jobHollow == hollowValuesNow() && QFileInfo::exists(m_last.fileName);
}

bool TevkSliceModelWidget::sameRanges(const QVector<SliceSegment>& a, const QVector<SliceSegment>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const SliceSegment& x = a.at(i);
        const SliceSegment& y = b.at(i);
        if (x.upRatio != y.upRatio || x.downRatio != y.downRatio || x.resinType != y.resinType ||
            x.thickness != y.thickness || x.exposure != y.exposure || x.cooldown != y.cooldown ||
            x.pixelShrink != y.pixelShrink || x.flicker != y.flicker || x.flickerValue != y.flickerValue ||
            x.flickerRatio != y.flickerRatio || x.ledPower != y.ledPower || x.speed != y.speed ||
            x.height != y.height || x.infill != y.infill || x.pause != y.pause || x.jvx != y.jvx ||
            x.offsetX != y.offsetX || x.offsetY != y.offsetY)
            return false;
    }
    return true;
}

void TevkSliceModelWidget::reviewJob()
{
    if (!m_dirty || m_last.fileName.isEmpty() || !m_last.layers || m_lastPrinterType != m_printerType ||
        m_plateChangedSinceJob || !m_jobRangesKnown || !sameRanges(m_ranges, m_jobRanges) ||
        !(m_jobHollow == hollowValuesNow()))
        return;
    m_dirty = false;
    TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr;
    if (bar && bar->getCaption() == m_shownText)
        showStatus(m_summary);
    if (!m_jobOffered) {
        m_jobOffered = true;
        emit sliceFileNameChanged(m_last.fileName, m_printerType);
    }
}

QString TevkSliceModelWidget::timeText(int seconds)
{
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg((seconds % 3600) / 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString TevkSliceModelWidget::statusText(int printTimeS, float volumeMl, int layers, int closedLayers, int openLayers)
{
    // The bar shows one line: with the words on openings after the figures, the figures stand
    // closer together, so that the window's width still shows the layer count whole.
    const QString gap(closedLayers > 0 || openLayers > 0 ? 3 : 9, QLatin1Char(' '));
    QString text = tr("Estimated Time ") + timeText(printTimeS) + gap + tr("Volume ") +
                   QString::number(double(volumeMl), 'f', 2) + QStringLiteral("mL") + gap + tr("Layers  ") +
                   QString::number(layers);
    if (closedLayers > 0)
        text += gap + tr("Gaps closed  ") + QString::number(closedLayers);
    // An opening wider than the slicer closes leaves that part of the layer dark: the print loses
    // it, so the count stands beside the figures, not only in the log.
    if (openLayers > 0)
        text += gap + tr("Left open  %1: parts not lit").arg(openLayers);
    return text;
}

QString TevkSliceModelWidget::fittedToBar(const QString& text)
{
    TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr;
    // A bar not on screen has no width of its own yet to fit to.
    if (!bar || !bar->isVisible())
        return text;
    const QString fitted =
        QFontMetrics(TevkProgressBar::captionFont(), bar).elidedText(text, Qt::ElideRight, bar->width());
    if (fitted != text) {
        m_cutText = fitted;
        m_wholeText = text;
        bar->installEventFilter(this);
    }
    return fitted;
}

bool TevkSliceModelWidget::eventFilter(QObject* watched, QEvent* event)
{
    TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr;
    // The whole word, while the bar still shows it cut.
    if (watched == bar && event->type() == QEvent::ToolTip && !m_cutText.isEmpty() && bar->getCaption() == m_cutText) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), m_wholeText, bar);
        return true;
    }
    return TevkFrameWidget::eventFilter(watched, event);
}

void TevkSliceModelWidget::showStatus(const QString& text)
{
    m_shownText = text;
    if (TevkProgressBar* bar = m_host ? m_host->progressBar() : nullptr)
        bar->setinfo(text, 100);
}

bool TevkSliceModelWidget::confirmPlateFits()
{
    if (!m_manager)
        return true;
    const QVector3D area =
        TevkPrinterPropertyManager::getInstance()->getPrinterProperty(m_printerType).computeBuildArea();
    // Judged by the walls' own rule, so that the question comes exactly when they glow.
    TevkWorldViewTray walls;
    walls.setBuildArea(area);
    walls.checkCollisionWithModels(m_manager->getSceneBoundingBox());
    bool outside = false;
    for (int side = 0; side < TevkWorldViewTray::SideCount; ++side)
        outside = outside || walls.hasCollision(TevkWorldViewTray::Side(side));
    if (!outside)
        return true;
    const auto mm = [](float v) { return QString::number(double(v), 'f', 0); };
    const QString text =
        tr("Part of the plate lies outside the build volume of the printer (%1 x %2 x %3 mm), where the walls "
           "show red. That part will not be printed. Slice anyway?")
            .arg(mm(area.x()), mm(area.y()), mm(area.z()));
    QWidget* parent = m_host ? m_host->sliceMessageParent() : nullptr;
    return TevkMessageBox::choise(parent, QPoint(), tr("Slice"), text, tr("Slice Anyway"), tr("Cancel")) ==
           TevkMessageBox::Yes;
}

void TevkSliceModelWidget::sliceForPrintRequest()
{
    if (!m_printRequest)
        m_userAutoPrint = m_printWhenFinished->isChecked();
    m_printRequest = true;
    m_printWhenFinished->setChecked(true);
    onSliceButtonClicked();
}

void TevkSliceModelWidget::endPrintRequest()
{
    if (!m_printRequest)
        return;
    m_printRequest = false;
    m_printWhenFinished->setChecked(m_userAutoPrint);
}

void TevkSliceModelWidget::onSliceButtonClicked()
{
    // A number still being typed in a panel is taken or refused before the slice reads the ranges.
    TevkNumberField::judgeFocused();
    // The same slice would make the same job again. A print wanted goes on as it always has: the
    // slice it asks for ends in the print.
    const bool printWanted = m_printWhenFinished->isChecked() || (m_host && m_host->isOnePrintMode());
    if (!printWanted && jobIsCurrent()) {
        showStatus(currentJobText());
        return;
    }
    if (!confirmPlateFits()) {
        endPrintRequest();
        return;
    }
    setControlsEnabled(false);
    emit beforeSlicingModel();
    emit slicingModel();
}

void TevkSliceModelWidget::onSliceWorkFinished(TevkSliceWoker::SliceTaskInfo info)
{
    // The result is placed before the warning is asked: the warning's loop runs whatever else is
    // due, and the job is the plate's from here on.
    m_last = info;
    m_jobRanges = m_requestRanges;
    m_jobRangesKnown = !m_requestRanges.isEmpty();
    m_jobHollow = m_requestHollow;
    m_plateChangedSinceJob = m_plateChangedSinceRequest;
    // The printer may have been changed while the slice ran: the job is for the one it was made
    // for, and stays that printer's without being offered to the one now chosen.
    const QString jobType = info.printerType.isEmpty() ? m_printerType : info.printerType;
    const bool current = jobType == m_printerType;
    m_dirty = !current;
    m_lastPrinterType = jobType;
    m_summary = statusText(info.printTime, info.volume, info.layerCount, info.closedLayers, info.openLayers);
    showStatus(current ? m_summary : tr("The last slice was for %1: slice again for %2").arg(jobType, m_printerType));

    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    collection->setPrintTime(info.printTime);
    collection->setVolume(info.volume);
    collection->setPrinterType(jobType);
    collection->collectApplicationInfo();

    if (current) {
        emit sliceFileNameChanged(info.fileName, m_printerType);
        m_jobOffered = true;
    }
    if (info.gap) {
        QWidget* parent = m_host ? m_host->sliceMessageParent() : nullptr;
        // The two blanks after "mm," are the text as it has always read.
        TevkMessageBox::warning(parent, QPoint(), tr("Slices Warning"),
                                tr("There is no slice at ") + QString::number(info.gapHeight, 'g', 6) + tr(" mm, ") +
                                    tr(" and your print may fail.Please re-check your model,and try again."),
                                tr("OK"));
    }
    // One job, one start: a one-click run prints it anyway, so the box's request would start the
    // same job a second time.
    // The printer chosen now has no job to print.
    if (current && m_host && m_host->isOnePrintMode())
        emit startPrint(1);
    else if (current && m_printWhenFinished->isChecked())
        emit startPrint(0);
    endPrintRequest();

    emit afterSlicingModel();
    setControlsEnabled(true);
}

void TevkSliceModelWidget::onSliceWorkFailed(int code)
{
    if (code == TevkSliceWoker::WorkNoDiskSpace) {
        QWidget* workspace = m_host ? m_host->sliceMessageParent() : nullptr;
        QWidget* mainWindow = workspace ? workspace->window() : nullptr;
        TevkMessageBox::warning(mainWindow, QPoint(), tr("Warning"), tr("Not enough space on system partition."),
                                tr("OK"));
    }
    // Every other failure has said what it had to (the workspace shows the slicer's warnings) or
    // needs no word (nothing to slice). A stop says so, so that Ctrl+Q is seen to have worked. The
    // last good job stays.
    endPrintRequest();
    showStatus(code == TevkSliceWoker::WorkCanceled ? tr("Slice stopped: no job was made.") : tr("Ready"));
    emit afterSlicingModel();
    setControlsEnabled(true);
}

void TevkSliceModelWidget::onshowSliceBtnClicked()
{
    QWidget* parent = m_host ? m_host->sliceMessageParent() : nullptr;
    if (!m_last.layers || m_last.layers->isEmpty() || m_dirty) {
        TevkMessageBox::warning(parent, QPoint(0, 0), tr("Warning"), noJobText(), tr("OK"));
        return;
    }
    TevkSliceView viewer(nullptr);
    viewer.resize(1024, 720);
    TevkDialogPlacement::placeOnShow(&viewer, this);
    viewer.setSliceFileName(m_last.fileName);
    viewer.setPrinterType(m_lastPrinterType);
    viewer.setSliceInstances(m_manager ? m_manager->getAllInstance() : QVector<QSharedPointer<TevkModelInstance>>());
    if (TevkSupportManager* supports = m_host ? m_host->sliceSupportManager() : nullptr)
        viewer.setSliceSupports(supports->getAllSupports());
    viewer.setLayerInfo(m_last.layers);
    viewer.exec();
}

QString TevkSliceModelWidget::noJobText() const
{
    // A job made before a printer change is there, but not for the printer chosen: said as the
    // status bar says it, not as if there were none.
    if (m_last.layers && !m_last.layers->isEmpty() && !m_lastPrinterType.isEmpty() &&
        m_lastPrinterType != m_printerType)
        return tr("The last slice was for %1: slice again for %2.").arg(m_lastPrinterType, m_printerType);
    return tr("Slice not found, please slice a model first.");
}

void TevkSliceModelWidget::setControlsEnabled(bool on)
{
    m_sliceButton->setEnabled(on);
    m_showSlicesButton->setEnabled(on);
    m_printWhenFinished->setEnabled(on);
}
