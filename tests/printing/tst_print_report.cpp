// The PDF report written when a job is sent: the values read back from each kind of job, the
// rows, the picture when the print starts from the workspace, the file names, and when no
// report is written. The PDF is read with pdftotext and pdfimages.
#include "TevkAdvanceSettingModel.h"
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageCollection.h"
#include "TevkPrintProcessWid.h"
#include "TevkSliceSettingManager.h"
#include "TevkTestEnv.h"
#include "helper_panel.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    return run("pdftotext", {"-layout", path, "-"});
}

} // namespace

class TestPrintReport : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir jobs;
    std::unique_ptr<QTemporaryDir> reports;
    TevkFakeHttpService cloud;

    TevkAdvanceSettingModel* settings()
    {
        return TevkSliceSettingManager::getInstance()->getSliceAdvanceSettingModel();
    }
    QStringList reportFiles() const { return QDir(reports->path()).entryList({"*.pdf"}, QDir::Files, QDir::Name); }

    QString vectorJob(const QString& name, const QByteArray& trailerHex)
    {
        QFile f(jobs.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(500, '\x01'));
        f.write(QByteArray::fromHex(trailerHex));
        return f.fileName();
    }

    // Sends `job` from an idle panel of `type`; the report folder's one new file.
    QString send(const QString& type, const QString& job, const QString& name = "JobA")
    {
        TevkPrintProcessWid panel("SN42", type, nullptr);
        panel.setSliceFilePath(job);
        panel.onReceiveMessage(32);
        panel.startPrinterTask(QString(), 1, name);
        panel.lastReport().waitForFinished();
        const QStringList files = reportFiles();
        return files.size() == 1 ? reports->filePath(files.first()) : QString();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdfimages").isEmpty())
            QFAIL("pdftotext and pdfimages (poppler-utils, scripts/deps) are needed");
        QVERIFY(cloud.start());
        TevkCloudAddress::setBase(cloud.baseAddress());
    }
    void init()
    {
        reports = std::make_unique<QTemporaryDir>();
        settings()->setOutReports(true);
        settings()->setOutReportsDir(reports->path());
    }

    void vectorJobValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("trailer");
        QTest::newRow("first series") << "TORVU PRO" << QByteArray("2CFF000000F02BFF000030342AFF00000E10");
        QTest::newRow("second series") << "TORVU 2" << QByteArray("2CFFFFFF000000F02BFFFFFF000030342AFFFFFF00000E10");
    }
    void vectorJobValues()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, trailer);
        const QString path = send(type, vectorJob("v.kstl", trailer));
        QVERIFY(!path.isEmpty());
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QRegularExpression("Layers:\\s+240")), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("Volume:\\s+12\\.34mL")));
        QVERIFY(text.contains(QRegularExpression("Printer Time:\\s+01:00:00")));
        QVERIFY(text.contains(QRegularExpression("Task Name:\\s+JobA")));
        QVERIFY(text.contains(QRegularExpression("Printer SN:\\s+SN42")));
        // The printer type printed is the panel's.
        QVERIFY(text.contains(QRegularExpression("Printer Type:\\s+" + type)));
        // Started away from the workspace: seven rows, no picture.
        QVERIFY(!text.contains("Models on Tray:"));
    }

    // A job shorter than its trailer reports zeros rather than bytes from before the trailer.
    void shortJobReportsZeros()
    {
        QFile f(jobs.filePath("short.kstl"));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromHex("2CFF000000F0"));
        f.close();
        const QString text = pdfText(send("TORVU PRO", f.fileName()));
        QVERIFY(text.contains(QRegularExpression("Layers:\\s+0\\b")));
        QVERIFY(text.contains(QRegularExpression("Volume:\\s+0\\.00mL")));
    }

    // An image job is read back by the job reader; its volume is printed as the float it is.
    void imageJob()
    {
        QTemporaryDir folder;
        const QString package = makeImagePackage(folder.path(), "12.7");
        QVERIFY(!package.isEmpty());
        const QString text = pdfText(send("TORVU C", package));
        QVERIFY2(text.contains(QRegularExpression("Volume:\\s+12\\.70mL")), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression("Layers:\\s+3\\b")));
        QVERIFY(text.contains(QRegularExpression("Printer Time:\\s+00:00:10")));
    }

    // Named by date and time; a second report within the same second gets "-1", a third "-2",
    // also when all three are still being written at once.
    void namesWithinOneSecond_data()
    {
        QTest::addColumn<bool>("together");
        QTest::newRow("one after another") << false;
        QTest::newRow("all at once") << true;
    }
    void namesWithinOneSecond()
    {
        QFETCH(bool, together);
        TevkPrintProcessWid panel("SN42", "TORVU PRO", nullptr);
        panel.setSliceFilePath(vectorJob("n.kstl", "2CFF000000F02BFF000030342AFF00000E10"));
        QStringList names;
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (const QString& f : reportFiles())
                QFile::remove(reports->filePath(f));
            names.clear();
            QList<QFuture<QString>> reports;
            for (int i = 0; i < 3; ++i) {
                reports << panel.generateReports();
                if (!together)
                    reports.last().waitForFinished();
            }
            for (const QFuture<QString>& report : reports)
                names << QFileInfo(report.result()).fileName();
            if (names.at(0).left(14) == names.at(2).left(14))
                break;
        }
        QVERIFY2(QRegularExpression("^\\d{14}\\.pdf$").match(names.at(0)).hasMatch(), qPrintable(names.at(0)));
        const QString stamp = names.at(0).left(14);
        QCOMPARE(names, (QStringList{stamp + ".pdf", stamp + "-1.pdf", stamp + "-2.pdf"}));
        QCOMPARE(reportFiles().size(), 3);
    }

    // From the workspace the eighth row carries the overview the 3D view stores in the collector.
    void workspacePicture()
    {
        RecordingHost host;
        host.visible = true;
        TevkMessageCollection* collector = TevkMessageCollection::getInstance();
        int asked = 0;
        QImage overview(800, 600, QImage::Format_RGB32);
        overview.fill(Qt::darkCyan);
        const auto c = connect(collector, &TevkMessageCollection::collectOverview, this, [&] {
            ++asked;
            collector->setOverviewImage(overview);
        });
        const QString path = send("TORVU PRO", vectorJob("w.kstl", "2CFF000000F02BFF000030342AFF00000E10"));
        disconnect(c);
        QCOMPARE(asked, 1);
        QVERIFY(pdfText(path).contains("Models on Tray:"));
        const QStringList images = run("pdfimages", {"-list", path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(images.size(), 1);
        QVERIFY2(images.first().contains(QRegularExpression("\\b800\\s+600\\b")), qPrintable(images.first()));
    }

    // The page is drawn away from the GUI thread: Start returns while a large overview is still
    // being placed, and the report that follows carries it whole.
    void drawnOnWorker()
    {
        RecordingHost host;
        host.visible = true;
        TevkMessageCollection* collector = TevkMessageCollection::getInstance();
        QImage overview(6000, 4500, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < overview.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(overview.scanLine(y));
            for (int x = 0; x < overview.width(); ++x) {
                seed = seed * 1664525u + 1013904223u; // noise: nothing for the compressor to save
                line[x] = seed;
            }
        }
        const auto c = connect(collector, &TevkMessageCollection::collectOverview, this,
                               [&] { collector->setOverviewImage(overview); });
        TevkPrintProcessWid panel("SN42", "TORVU PRO", nullptr);
        panel.setSliceFilePath(vectorJob("big.kstl", "2CFF000000F02BFF000030342AFF00000E10"));
        panel.onReceiveMessage(32);
        panel.startPrinterTask(QString(), 1, "Big");
        disconnect(c);
        QFuture<QString> report = panel.lastReport();
        QVERIFY(!report.isFinished());
        const QString path = report.result();
        QVERIFY(!path.isEmpty());
        QVERIFY(pdfText(path).contains(QRegularExpression("Task Name:\\s+Big")));
        const QStringList images = run("pdfimages", {"-list", path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(images.size(), 1);
        QVERIFY2(images.first().contains(QRegularExpression("\\b6000\\s+4500\\b")), qPrintable(images.first()));
    }

    void noReport_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("jobExists");
        QTest::newRow("reports off") << false << true;
        QTest::newRow("job file missing") << true << false;
    }
    void noReport()
    {
        QFETCH(bool, on);
        QFETCH(bool, jobExists);
        settings()->setOutReports(on);
        const QString job = jobExists ? vectorJob("x.kstl", "2CFF000000F0") : jobs.filePath("gone.kstl");
        QVERIFY(send("TORVU PRO", job).isEmpty());
        QVERIFY(reportFiles().isEmpty());
    }
};

TEVK_TEST_MAIN(TestPrintReport)
#include "tst_print_report.moc"
