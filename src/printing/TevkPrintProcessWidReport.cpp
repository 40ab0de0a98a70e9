// The printer panel's PDF report of each job it sends.
#include "TevkAdvanceSettingModel.h"
#include "TevkJobSummary.h"
#include "TevkMessageCollection.h"
#include "TevkPanelHost.h"
#include "TevkParseKcode.h"
#include "TevkPrintProcessWid.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkSliceSettingManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextOption>

namespace {

// The report folder's first free name for `stamp`: "stamp.pdf", then "stamp-1.pdf", "stamp-2.pdf" ...
// so that two jobs sent within one second keep both reports.
QString freeReportPath(const QString& folder, const QString& stamp)
{
    QString path = folder + QLatin1Char('/') + stamp + QStringLiteral(".pdf");
    for (int n = 1; QFile::exists(path); ++n)
        path = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
    return path;
}

} // namespace

QString TevkPrintProcessWid::generateReports()
{
    TevkAdvanceSettingModel* settings = TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    if (!settings->getOutReports())
        return QString();
    {
        QFile job(m_sliceFilePath);
        if (!job.open(QIODevice::ReadOnly))
            return QString();
    }

    quint32 layers = 0;
    quint32 seconds = 0;
    QString volume;
    if (TevkPrinterTypeMgr::isSeriesOne(m_printerType) || !TevkPrinterTypeMgr::isSeriesTORVUC(m_printerType)) {
        const TevkJobSummary summary =
            TevkJobSummary::fromFile(m_sliceFilePath, TevkPrinterTypeMgr::isSeriesOne(m_printerType));
        layers = summary.layers;
        seconds = summary.timeS;
        volume = summary.volumeText();
    } else {
        // An image job describes itself; its volume is in millilitres already.
        TevkParseKcode reader(m_sliceFilePath);
        reader.parseTask();
        const TevkParseKcode::JobInfo info = reader.getJobInfo();
        layers = quint32(qMax(0, info.layers));
        seconds = quint32(qMax(0, info.time));
        volume = TevkJobSummary::volumeText(double(info.volume));
    }

    const QString folder = settings->getOutReportsDir();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = freeReportPath(folder, now.toString(QStringLiteral("yyyyMMddhhmmss")));
    // Written aside and moved in place when complete: a failed report leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();

    const bool fromWorkspace = TevkPanelHost::installed() && TevkPanelHost::installed()->workspaceVisible();
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(60, 60, 60, 60), QPageLayout::Point);
        QPainter painter(&writer);

        const QStringList labels{tr("Task Name:"), tr("Producted:"), tr("Printer Type:"), tr("Printer SN:"),
                                 tr("Volume:"),    tr("Layers:"),    tr("Printer Time:")};
        const QStringList values{m_jobName,
                                 now.toString(QStringLiteral("MMM dd,yyyy hh:mm:ss")),
                                 m_printerType,
                                 m_serialNumber,
                                 volume,
                                 QString::number(layers),
                                 TevkJobSummary::durationText(seconds)};
        QFont bold(QStringLiteral("Arial"), 14);
        bold.setWeight(QFont::Bold);
        const QFont plain(QStringLiteral("Arial"), 14);
        const QTextOption option;
        for (int row = 1; row <= labels.size(); ++row) {
            painter.setFont(bold);
            painter.drawText(QRectF(0, 100 * row, 2100, 60), labels.at(row - 1), option);
            painter.setFont(plain);
            painter.drawText(QRectF(600, 100 * row, 1500, 60), values.at(row - 1), option);
        }
        if (fromWorkspace) {
            painter.setFont(bold);
            painter.drawText(QRectF(0, 800, 2100, 60), tr("Models on Tray:"), option);
            TevkMessageCollection* collector = TevkMessageCollection::getInstance();
            collector->collectOverviewInfo();
            const QImage image = collector->getOverviewImage();
            if (!image.isNull() && image.width() > 0) {
                const int w = image.width() < image.height() ? 1260 : 2100;
                const int h = int(qint64(image.height()) * w / image.width());
                painter.drawImage(QRect(0, 900, w, h), image);
            }
        }
        painter.end();
    }
    if (!file.commit())
        return QString();
    return path;
}
