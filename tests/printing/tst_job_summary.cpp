// The job summary at the end of a vector job: the records found in either series' trailer, and
// what a short file or a value reaching past the trailer leaves.
#include "TevkJobSummary.h"
#include "TevkTestEnv.h"

#include <QTemporaryDir>

class TestJobSummary : public QObject
{
    Q_OBJECT
private slots:
    // A record is a tag byte (2C layers, 2B volume, 2A time), 0xFF filler and a four-byte value,
    // high byte first: 00003034 is 12340. The first series has one filler byte, so 6 bytes a
    // record and 18 in all; the second has three, so 8 a record and 24 in all.
    void trailer_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<bool>("seriesOne");
        QTest::addColumn<uint>("layers");
        QTest::addColumn<uint>("volume");
        QTest::addColumn<uint>("time");
        QTest::newRow("first series") << QByteArray("2CFF000000F0 2BFF00003034 2AFF00000E10") << true << 240u << 12340u
                                      << 3600u;
        QTest::newRow("second series") << QByteArray("2CFFFFFF000000F0 2BFFFFFF00003034 2AFFFFFF00000E10") << false
                                       << 240u << 12340u << 3600u;
        QTest::newRow("order does not matter")
            << QByteArray("2AFF00000E10 2CFF000000F0 2BFF00003034") << true << 240u << 12340u << 3600u;
        // The zeros hold the place of the layer record and keep the trailer at 18 bytes; a shorter
        // one would yield nothing at all.
        QTest::newRow("a record missing stays 0")
            << QByteArray("000000000000 2BFF00003034 2AFF00000E10") << true << 0u << 12340u << 3600u;
        QTest::newRow("a later tag overwrites")
            << QByteArray("2CFF00000001 2CFF00000002 2AFF00000003") << true << 2u << 0u << 3u;
        QTest::newRow("tag without its 0xFF")
            << QByteArray("2C00000000F0 2BFF00003034 2AFF00000E10") << true << 0u << 12340u << 3600u;
        // A marker in the last four bytes would read its value past the trailer's end.
        QTest::newRow("value past the end")
            << QByteArray("000000000000 000000000000 00000000 2CFF") << true << 0u << 0u << 0u;
        // The tag sits at byte 20 of 24, so its value would begin at byte 24, just past the end.
        QTest::newRow("second series, marker at the end")
            << QByteArray("0000000000000000 0000000000000000 00000000 2CFFFFFF") << false << 0u << 0u << 0u;
        QTest::newRow("largest values stay unsigned") << QByteArray("2CFFFFFFFFFF 2BFF80000000 2AFFFFFFFFFF") << true
                                                      << 0xFFFFFFFFu << 0x80000000u << 0xFFFFFFFFu;
        // Both records are whole, but 12 bytes are fewer than the 18 of a trailer, so neither is
        // read.
        QTest::newRow("shorter than a trailer") << QByteArray("2CFF000000F0 2BFF00003034") << true << 0u << 0u << 0u;
        QTest::newRow("empty") << QByteArray() << false << 0u << 0u << 0u;
    }
    void trailer()
    {
        QFETCH(QByteArray, hex);
        QFETCH(bool, seriesOne);
        QFETCH(uint, layers);
        QFETCH(uint, volume);
        QFETCH(uint, time);
        const TevkJobSummary s = TevkJobSummary::fromTrailer(QByteArray::fromHex(hex.replace(' ', "")), seriesOne);
        QCOMPARE(uint(s.layers), layers);
        QCOMPARE(uint(s.volumeMicrolitres), volume);
        QCOMPARE(uint(s.timeS), time);
    }

    // From a file: only the last bytes count, and a file shorter than its trailer yields nothing.
    void file()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("job.kstl"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The body is filled with the layer tag's own byte, which must not disturb the 18 bytes
        // that follow it.
        f.write(QByteArray(1000, '\x2C'));
        f.write(QByteArray::fromHex("2CFF000000F02BFF000030342AFF00000E10"));
        // Closing writes out the buffered bytes; before that, fromFile() could find the file
        // without its trailer.
        f.close();
        const TevkJobSummary s = TevkJobSummary::fromFile(f.fileName(), true);
        QCOMPARE(s.layers, 240u);
        // 1000 microlitres make a millilitre, so 12340 reads as 12.34mL.
        QCOMPARE(s.volumeText(), QString("12.34mL"));
        QCOMPARE(TevkJobSummary::durationText(s.timeS), QString("01:00:00"));

        QFile shortFile(dir.filePath("short.kstl"));
        QVERIFY(shortFile.open(QIODevice::WriteOnly));
        shortFile.write(QByteArray::fromHex("2CFF000000F02BFF00003034"));
        shortFile.close();
        QCOMPARE(TevkJobSummary::fromFile(shortFile.fileName(), true).layers, 0u);
        // A file that does not exist leaves the layers at 0, just like a short one.
        QCOMPARE(TevkJobSummary::fromFile(dir.filePath("missing.kstl"), false).layers, 0u);
    }

    void durationText_data()
    {
        QTest::addColumn<uint>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0u << "00:00:00";
        QTest::newRow("3725") << 3725u << "01:02:05";
        // Hours neither wrap at 24 nor stop at two digits: 360000 / 3600 = 100.
        QTest::newRow("over 99 hours") << 360000u << "100:00:00";
        // 4294967295 s are 1193046 hours and 1695 s, which are 28 minutes and 15 s.
        QTest::newRow("largest") << 0xFFFFFFFFu << "1193046:28:15";
    }
    void durationText()
    {
        QFETCH(uint, seconds);
        QFETCH(QString, text);
        QCOMPARE(TevkJobSummary::durationText(seconds), text);
    }
};

TEVK_TEST_MAIN(TestJobSummary)
#include "tst_job_summary.moc"
