// The printer panel's PDF report of each job it sends.
#include "TevkAdvanceSettingModel.h"
#include "TevkMessageCollection.h"
#include "TevkPanelHost.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrintReport.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceSettingManager.h"

#include <QDir>
#include <QFile>
#include <QFutureInterface>
#include <QtConcurrent/QtConcurrentRun>

// A future that is already finished and holds one empty string. Callers can treat it like that of
// a real report, and asking for its result does not wait.
QFuture<QString> TevkPrintProcessWid::noReport()
{
    QFutureInterface<QString> done;
    done.reportStarted();
    done.reportResult(QString());
    done.reportFinished();
    return done.future();
}

// Each way out also stores the future in m_lastReport, so that member stands for the latest call
// even when no report is made.
QFuture<QString> TevkPrintProcessWid::generateReports()
{
    TevkAdvanceSettingModel* settings = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    if (!settings->getOutReports())
        return m_lastReport = noReport();
    // Only a test that the job can be read: the temporary file closes at once, and the worker
    // opens the job again by its path.
    if (!QFile(m_sliceFilePath).open(QIODevice::ReadOnly))
        return m_lastReport = noReport();

    TevkPrintReport::Inputs in;
    in.jobPath = m_sliceFilePath;
    in.seriesOne = TevkPrinterTypeMgr::isSeriesOne(m_printerType);
    // Series one is decided first, so the two flags are never both set.
    in.imageJob = !in.seriesOne && TevkPrinterTypeMgr::isSeriesTORVUC(m_printerType);
    in.now = QDateTime::currentDateTime();
    in.jobName = m_jobName;
    in.printerType = m_printerType;
    in.serialNumber = m_serialNumber;
    in.fromWorkspace = TevkPanelHost::installed() && TevkPanelHost::installed()->workspaceVisible();
    if (in.fromWorkspace) {
        // The 3D view draws the picture on this thread; the worker only places it.
        TevkMessageCollection* collector = TevkMessageCollection::getInstance();
        collector->collectOverviewInfo();
        in.overview = collector->getOverviewImage();
    }
    const QString folder = settings->getOutReportsDir();
    QDir().mkpath(folder);
    in.reportPath = TevkPrintReport::reserve(folder, in.now);
    if (in.reportPath.isEmpty())
        return m_lastReport = noReport();
    // The worker gets its own copy of the inputs, so the panel's job name, path and type may
    // change while the report is being written.
    return m_lastReport = QtConcurrent::run(&TevkPrintReport::write, in);
}
