// Support generation, arrangement, one-click print and the hooks around slicing.
#include "TevkLayout.h"

#include "TevkColorSlider.h"
#include "TevkCreateSupports.h"
#include "TevkMessageBox.h"
#include "TevkModelInstanceManager.h"
#include "TevkModelLayout.h"
#include "TevkModelManager.h"
#include "TevkOneClickPrintWidget.h"
#include "TevkPositionWin.h"
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkProgressBar.h"
#include "TevkSliceModelWidget.h"
#include "TevkSupportManager.h"
#include "TevkSupportParam.h"
#include "TevkSupportUIContainer.h"
#include "TevkThicknessConfigWidget.h"
#include "TevkWorldView.h"

#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>

namespace {

void setProgress(const QString& text, int percent)
{
    QMutexLocker lock(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}

} // namespace

void TevkLayout::onContextConstructed()
{
    TevkModelInstanceManager* manager = getModelInstanceManager();
    // Generation works on the selection; with none the button would lock the page and do nothing.
    if (!m_onePrintMode && manager->getSelectedInstance().isEmpty()) {
        TevkMessageBox::info(this, QPoint(), tr("Generate Supports"),
                             tr("Select the models to generate supports for first."), tr("OK"));
        return;
    }
    beginTask(TevkPlateGate::GeneratingSupports);
    manager->removeSupportGroupsFromSelectedInstances();
    // The generator renders on the worker thread with a context of its own that shares the view's
    // buffers; context and surface are made here, on the GUI thread, as the toolkit requires.
    QSharedPointer<QOpenGLContext> context(new QOpenGLContext);
    QOpenGLContext* viewContext = m_pWorldView->context();
    if (viewContext) {
        context->setFormat(viewContext->format());
        context->setShareContext(viewContext);
    }
    context->create();
    context->moveToThread(&m_workerThread);
    QSharedPointer<QOffscreenSurface> surface(new QOffscreenSurface);
    surface->setFormat(QSurfaceFormat::defaultFormat());
    surface->create();
    m_generationCompleted = false;
    m_generationEmpty.clear();
    m_generationRequested = manager->getSelectedInstance().size();
    m_pCreateSupports->setInstances(manager->getSelectedInstance());
    m_pCreateSupports->setContext(context);
    m_pCreateSupports->setOffscreenSurface(surface);
    emit getSupportManager()->sig_startGenerateSupport();
}

void TevkLayout::onFinishGenerateSupport()
{
    const TaskEnd end(this);
    setProgress(tr("Ready"), 100);
    m_pWorldView->update();
    m_pWorldView->repaint();
    if (!m_onePrintMode) {
        // A run that made nothing for a model says why, as a request without models does.
        const QString notice = m_generationCompleted ? noSupportsNotice() : QString();
        if (!notice.isEmpty())
            TevkMessageBox::info(this, QPoint(), tr("Generate Supports"), notice, tr("OK"));
        return;
    }
    if (!m_generationCompleted) {
        // A cancelled (or impossible) generation ends the one-click print: nothing is sliced or
        // printed.
        onAfterSlicingModel();
        return;
    }
    // The arrangement may have left a model beyond the build volume: the user says whether a job
    // that prints only part of it is still wanted. Stopped there, the one-click print ends.
    if (!m_pSliceModelWidget->confirmPlateFits()) {
        onAfterSlicingModel();
        return;
    }
    onBeforeSlicingModel();
    emit m_pSliceModelWidget->slicingModel();
}

QString TevkLayout::noSupportsNotice() const
{
    if (m_generationEmpty.isEmpty())
        return QString();
    QStringList lines;
    if (m_generationEmpty.size() >= m_generationRequested)
        lines << tr("No supports were made.");
    else
        lines << tr("%1 of the %2 models got no supports.").arg(m_generationEmpty.size()).arg(m_generationRequested);
    if (m_generationEmpty.contains(TevkCreateSupports::LiesOnPlate))
        lines << tr("A model lying on the plate (Lift Height 0) is supported only where it hangs over the plate, "
                    "and nothing of it does. Set a Lift Height to raise it and support it from below.");
    if (m_generationEmpty.contains(TevkCreateSupports::NothingToSupport))
        lines << tr("Nothing of the model hangs over far enough to need a support.");
    if (m_generationEmpty.contains(TevkCreateSupports::TooManyTriangles))
        lines << tr("A model of more triangles than the support search can tell apart gets no supports.");
    return lines.join(QLatin1Char(' '));
}

void TevkLayout::startAutoArrange()
{
    if (isBusy()) {
        m_pGate->pass(tr("arrange the models"), tr("Arrange"), TevkPlateGate::Refuse, [] {});
        m_pPositionWin->resetAutoArrangeBtn(true);
        return;
    }
    m_arrangeNotice.clear();
    beginTask(TevkPlateGate::Arranging);
    emit autoArrange(m_onePrintMode ? 1 : 0);
}

void TevkLayout::procArrangeNotice(const QString& text)
{
    m_arrangeNotice = text;
}

void TevkLayout::procRedirectedProgress(int v)
{
    setProgress(tr("Auto Arrange :") + QString::number(v) + QStringLiteral("%"), v);
    if (v != 100)
        return;
    const TaskEnd end(this);
    // What the user must know of the run (a cancel, models left beyond the plate) stays as the
    // caption instead of "Ready".
    setProgress(m_arrangeNotice.isEmpty() ? tr("Ready") : m_arrangeNotice, 100);
    m_pWorldView->update();
    const bool cancelled = m_pModelLayout->lastRunCancelled();
    m_arrangeNotice.clear();
    if (!m_onePrintMode) {
        m_pPositionWin->resetAutoArrangeBtn(true);
        return;
    }
    if (cancelled) {
        // A cancelled arrangement ends the one-click print here.
        onAfterSlicingModel();
        return;
    }
    TevkSupportParam* param = TevkSupportParam::Instance();
    param->setSupportPointSpace(4.8f, true);
    param->setSupportBodyRadius(1.0f, true);
    param->setCurrentTouchHeadRate(0.8f, true);
    param->setSupportTouchPointRadius(0.5f, true);
    param->setSupportHeadLength(3.0f, true);
    param->setBaseStyle(TevkSupportParam::tr("Full"), true);
    param->setFootHeight(1.0f, true);
    m_pSupportUIContainer->onModelHeightChanged(5.0f);
    onContextConstructed();
}

void TevkLayout::procLayoutInstances()
{
    getModelInstanceManager()->updateArrange(*m_pModelLayout->getInstancePostureMaps());
    procRedirectedProgress(100);
}

void TevkLayout::oneClickPrintStart(int type, double th)
{
    if (isBusy() || !getModelInstanceManager()->hasInstance()) {
        m_pOneClickPrintWidget->setOnePrintDone(true);
        return;
    }
    m_onePrintMode = true;
    m_pColorSlider->changeThickness(type, th);
    findPrinters();
    getModelInstanceManager()->selectAllInstances();
    m_arrangeNotice.clear();
    beginTask(TevkPlateGate::Arranging);
    emit autoArrange(1);
}

void TevkLayout::onBeforeSlicingModel()
{
    beginTask(TevkPlateGate::Slicing);
    // The bar moves from the click on: an image job's picture of the plate is rendered before the
    // slicer starts, a second or more on a large plate under a software renderer.
    const QString type = TevkPrinterTypeMgr::getInstance()->getPrinterType();
    const bool picture = !TevkPrinterTypeMgr::isSeriesOne(type) && TevkPrinterTypeMgr::isSeriesTORVUC(type);
    setProgress(picture ? tr("Preprocessing: 0% - a picture of the plate for the job") : tr("Preprocessing: 0%"), 0);
}

void TevkLayout::onAfterSlicingModel()
{
    // The end of a slice, and of a one-click print wherever it stopped.
    const TaskEnd end(this);
    m_pOneClickPrintWidget->setOnePrintDone(true);
    m_onePrintMode = false;
}

void TevkLayout::onSliceWorkWarning(QString title, QString text)
{
    TevkMessageBox::warning(this, QPoint(), title, text, tr("OK"));
}

void TevkLayout::setEnableUpdateSlice(QString type)
{
    using namespace TevkPrinterType;
    // The two OL models have no constant of their own in the type list yet.
    const QStringList uploadable{TORVU,   TORVU_PLUSSIGN, QStringLiteral("TORVU OL"),  TORVU_PLUS, TORVU_PLUS_JVX,
                                 TORVU_2, TORVU_2_BETA,   QStringLiteral("TORVU 2 OL")};
    m_pToolUpload->setEnabled(uploadable.contains(type));
}

void TevkLayout::onHandlePositionChanged(int height)
{
    m_handlePosition = height;
    const int y = m_pColorSlider->mapTo(m_pWorldView, QPoint(0, height)).y();
    const int upH = m_pUpThicknessWidget->height();
    const int downH = m_pDownThicknessWidget->height();
    const int upW = m_pUpThicknessWidget->width();
    const int viewW = m_pWorldView->width();
    const int viewH = m_pWorldView->height();
    int top = y - upH;
    if (top < 0)
        top = -5;
    if (y + downH + 10 > viewH)
        top = viewH - 10 - upH - downH;
    const int x = viewW - upW - 57;
    m_pUpThicknessWidget->move(x, top);
    m_pDownThicknessWidget->move(x, top + upH);
}

void TevkLayout::onExtBtnClicked()
{
    onHandlePositionChanged(m_handlePosition);
}

void TevkLayout::onThicknessWidgetSizeChanged()
{
    onHandlePositionChanged(m_handlePosition);
}
