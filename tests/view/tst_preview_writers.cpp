// The job previews' writers at the end of the program: the write under way finishes while the
// application still exists, the queued ones are dropped, none runs afterwards and none leaves a
// picture or a folder behind. Run in a program of its own that really ends its application.
#include "TevkTestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

class TestPreviewWriters : public QObject
{
    Q_OBJECT
private slots:
    void endOfTheApplication_data();
    void endOfTheApplication();
};

void TestPreviewWriters::endOfTheApplication_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("event loop quits") << "quit";
    QTest::newRow("application object destroyed without quitting") << "destroy";
}

void TestPreviewWriters::endOfTheApplication()
{
    QFETCH(QString, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two jobs still waiting for their pictures, one whose folder is already gone.
    const QStringList folders{dir.filePath("job1"), dir.filePath("job2"), dir.filePath("gone")};
    QVERIFY(QDir().mkpath(folders.at(0)));
    QVERIFY(QDir().mkpath(folders.at(1)));

    QProcess helper;
    helper.start(TEVK_PREVIEW_EXIT_HELPER, QStringList{mode} + folders);
    QVERIFY(helper.waitForFinished(20000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList({"slow with-application", "late write dropped"}));

    for (const QString& folder : folders.mid(0, 2))
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(!QFileInfo::exists(folders.at(2)));
}

TEVK_TEST_MAIN(TestPreviewWriters)
#include "tst_preview_writers.moc"
