#include "TevkTestEnv.h"
#include "TevkUpLoadWin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <quazip.h>

// The upload window asks for the plate's project file and packs it with the sliced job.
class TestUpLoadWin : public QObject
{
    Q_OBJECT

private:
    static QStringList entriesOf(const QString& archive)
    {
        QuaZip zip(archive);
        if (!zip.open(QuaZip::mdUnzip))
            return {};
        return zip.getFileNameList();
    }

private slots:
    void packs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("writeProject");
        QTest::addColumn<bool>("withJob");
        QTest::addColumn<QString>("expectedBase");
        QTest::newRow("project and job") << "Robot arm" << true << true << "Robot arm";
        QTest::newRow("project only") << "part" << true << false << "part";
        // Whatever the name holds, the project stays in the temporary folder.
        QTest::newRow("path in the name") << "a/../../etc/x" << true << false << "a_.._.._etc_x";
        QTest::newRow("hidden name") << ".profile" << true << false << "upload";
        QTest::newRow("no project written") << "lost" << false << true << "lost";
    }
    void packs()
    {
        QFETCH(QString, name);
        QFETCH(bool, writeProject);
        QFETCH(bool, withJob);
        QFETCH(QString, expectedBase);
        QTemporaryDir dir;
        const QString job = dir.filePath("plate.kcode");
        QFile jobFile(job);
        QVERIFY(jobFile.open(QIODevice::WriteOnly));
        jobFile.write("job bytes");
        jobFile.close();

        TevkUpLoadWin win;
        if (withJob)
            win.onSliceNameChanged(job, "TORVU C");
        QSignalSpy asked(&win, &TevkUpLoadWin::prepareSceneFile);
        QSignalSpy packed(&win, &TevkUpLoadWin::packed);
        win.findChild<QLineEdit*>("uploadNameEdit")->setText(name);
        win.findChild<QPushButton*>("uploadStartButton")->click();
        QCOMPARE(asked.count(), 1);
        const QString project = asked.first().at(0).toString();
        const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QCOMPARE(QFileInfo(project).absolutePath(), QFileInfo(temp).absoluteFilePath());
        QCOMPARE(QFileInfo(project).fileName(), expectedBase + ".tevk");
        QVERIFY(!win.findChild<QPushButton*>("uploadStartButton")->isEnabled());
        if (writeProject) {
            QFile file(project);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("project bytes");
        } else {
            QFile::remove(project);
        }
        win.compressFile();
        QCOMPARE(packed.count(), 1);
        QVERIFY(win.findChild<QPushButton*>("uploadStartButton")->isEnabled());
        const QString archive = packed.first().at(0).toString();
        if (!writeProject) {
            QVERIFY(archive.isEmpty());
            QVERIFY(!packed.first().at(1).toString().isEmpty());
            return;
        }
        QCOMPARE(packed.first().at(1).toString(), QString());
        QStringList expected{expectedBase + ".tevk"};
        if (withJob)
            expected << "plate.kcode";
        QCOMPARE(entriesOf(archive), expected);
        QFile::remove(archive);
        QFile::remove(project);
    }
};

TEVK_TEST_MAIN(TestUpLoadWin)
#include "tst_upload_win.moc"
