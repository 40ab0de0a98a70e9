/*
 * Makes the PDF report of a print job in two steps. The first claims a file name by creating an
 * empty file. The second reads layers, print time and volume from the job, either from its summary
 * or from the job's own description, and draws them as rows of label and value, with the picture
 * of the tray below if there is one. The finished page replaces the claimed file, so the claim has
 * to come first; if saving fails, the claimed file is removed. The steps share nothing but the
 * inputs passed in.
 */
#include "TevkPrintReport.h"

#include "TevkJobSummary.h"
#include "TevkParseKcode.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextOption>

namespace {

// The labels are looked up in the panel's translation context; under another name the existing
// translations would not be found.
QString tr(const char* text)
{
    return QCoreApplication::translate("TevkPrintProcessWid", text);
}

} // namespace

QString TevkPrintReport::reserve(const QString& folder, const QDateTime& now)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMddhhmmss"));
    QString path = folder + QLatin1Char('/') + stamp + QStringLiteral(".pdf");
    // Bounded: a folder that refuses every new file fails here, not in an endless search.
    for (int n = 1; n <= 1000; ++n) {
        QFile file(path);
        // NewOnly tests for the file and creates it in a single step, so two callers cannot both
        // get the same name.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Opening failed although no such file exists: the folder itself refuses, and another
        // number would not help.
        if (!file.exists())
            return QString();
        // The plain name is the first try and "-1" the second, so the 1000 tries end with "-999".
        path = folder + QLatin1Char('/') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
    }
    return QString();
}

QString TevkPrintReport::write(const Inputs& in)
{
    quint32 layers = 0;
    quint32 seconds = 0;
    QString volume;
    if (!in.imageJob) {
        const TevkJobSummary summary = TevkJobSummary::fromFile(in.jobPath, in.seriesOne);
        layers = summary.layers;
        seconds = summary.timeS;
        volume = summary.volumeText();
    } else {
        // An image job describes itself; its volume is in millilitres already.
        TevkParseKcode reader(in.jobPath);
        reader.parseTask();
        const TevkParseKcode::JobInfo info = reader.getJobInfo();
        // Clamped before the cast: -1 would otherwise become 4294967295 layers.
        layers = quint32(qMax(0, info.layers));
        seconds = quint32(qMax(0, info.time));
        volume = TevkJobSummary::volumeText(double(info.volume));
    }

    // Written aside and moved in place when complete: a failed report leaves no half file.
    QSaveFile file(in.reportPath);
    // The empty file from reserve() is still there at this point and would stay behind as a blank
    // report.
    if (!file.open(QIODevice::WriteOnly)) {
        QFile::remove(in.reportPath);
        return QString();
    }
    {
        // The inner block ends the painter and then the writer before commit(), since the end of
        // the PDF is written only when painting ends.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(60, 60, 60, 60), QPageLayout::Point);
        QPainter painter(&writer);

        const QStringList labels{tr("Task Name:"), tr("Producted:"), tr("Printer Type:"), tr("Printer SN:"),
                                 tr("Volume:"),    tr("Layers:"),    tr("Printer Time:")};
        const QStringList values{in.jobName,
                                 in.now.toString(QStringLiteral("MMM dd,yyyy hh:mm:ss")),
                                 in.printerType,
                                 in.serialNumber,
                                 volume,
                                 QString::number(layers),
                                 TevkJobSummary::durationText(seconds)};
        QFont bold(QStringLiteral("Arial"), 14);
        bold.setWeight(QFont::Bold);
        const QFont plain(QStringLiteral("Arial"), 14);
        const QTextOption option;
        // Labels and values are paired by position, so a new entry needs the same place in both
        // lists. The seven rows lie at 100 to 700; an eighth would land on the caption at 800.
        for (int row = 1; row <= labels.size(); ++row) {
            painter.setFont(bold);
            painter.drawText(QRectF(0, 100 * row, 2100, 60), labels.at(row - 1), option);
            painter.setFont(plain);
            painter.drawText(QRectF(600, 100 * row, 1500, 60), values.at(row - 1), option);
        }
        if (in.fromWorkspace) {
            painter.setFont(bold);
            painter.drawText(QRectF(0, 800, 2100, 60), tr("Models on Tray:"), option);
            const QImage& image = in.overview;
            if (!image.isNull() && image.width() > 0) {
                const int w = image.width() < image.height() ? 1260 : 2100;
                // Keeps the proportions: 800 x 600 becomes 2100 x 1575, and 600 x 800 becomes 1260
                // x 1680. The product is taken in 64 bits so that a tall picture cannot overflow
                // it.
                const int h = int(qint64(image.height()) * w / image.width());
                painter.drawImage(QRect(0, 900, w, h), image);
            }
        }
        painter.end();
    }
    if (!file.commit()) {
        QFile::remove(in.reportPath);
        return QString();
    }
    return in.reportPath;
}
