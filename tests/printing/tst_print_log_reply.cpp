// Reading the print history service's answers: the numbers a server may send in any form, the
// durations and page counts shown from them, and the inputs the fuzzer kept.
#include "TevkLogReplyParser.h"
#include "TevkTestEnv.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

// The tests call the parser's static functions directly, without network or database. Small tables
// pin single values, then whole answers follow: repeated keys, odd rows and the stored fuzz
// inputs. The common rule is that a strange answer gives zeros, blanks or a refusal, never a crash
// or an overflow.
class TestPrintLogReply : public QObject
{
    Q_OBJECT
private slots:
    void durations_data();
    void durations();
    void pageCounts_data();
    void pageCounts();
    void numbersInAnyForm_data();
    void numbersInAnyForm();
    void repeatedKeys_data();
    void repeatedKeys();
    void rowsFromOddEntries();
    void fuzzFixtures();
};

void TestPrintLogReply::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    QTest::newRow("59 s") << qint64(59) << "00:00:59";
    // Hours run on past 24 instead of turning into days.
    QTest::newRow("one day") << qint64(86400) << "24:00:00";
    QTest::newRow("100 h") << qint64(360000) << "100:00:00";
    QTest::newRow("negative") << qint64(-5) << "00:00:00";
    // 9223372036854775807 s is 2562047788015215 full hours with 1807 s left, which is 30 min 7 s.
    // The hours need 64 bits.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "2562047788015215:30:07";
}

void TestPrintLogReply::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, shown);
    QCOMPARE(TevkLogReplyParser::formatDuration(seconds), shown);
}

// Pages hold 15 rows and a part page counts as one, so 16 rows need 2 pages.
void TestPrintLogReply::pageCounts_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("pages");
    QTest::newRow("none") << qint64(0) << 0;
    QTest::newRow("negative") << qint64(-3) << 0;
    QTest::newRow("one") << qint64(1) << 1;
    QTest::newRow("a full page") << qint64(15) << 1;
    QTest::newRow("one more") << qint64(16) << 2;
    // Adding 14 before dividing would overflow at this total, and the quotient is far too large
    // for an int, so the result stops at the largest int.
    QTest::newRow("beyond int") << std::numeric_limits<qint64>::max() << std::numeric_limits<int>::max();
}

void TestPrintLogReply::pageCounts()
{
    QFETCH(qint64, total);
    QFETCH(int, pages);
    QCOMPARE(TevkLogReplyParser::pageCount(total, 15), pages);
}

void TestPrintLogReply::numbersInAnyForm_data()
{
    QTest::addColumn<QByteArray>("json"); // {"v": ...}
    QTest::addColumn<qint64>("whole");
    QTest::addColumn<double>("decimal");
    QTest::newRow("digits") << QByteArray(R"({"v":"240"})") << qint64(240) << 240.0;
    QTest::newRow("number") << QByteArray(R"({"v":240})") << qint64(240) << 240.0;
    QTest::newRow("decimal text") << QByteArray(R"({"v":"12.345"})") << qint64(12) << 12.345;
    QTest::newRow("blank around") << QByteArray(R"({"v":" 7 "})") << qint64(7) << 7.0;
    QTest::newRow("words") << QByteArray(R"({"v":"twelve"})") << qint64(0) << 0.0;
    QTest::newRow("null") << QByteArray(R"({"v":null})") << qint64(0) << 0.0;
    QTest::newRow("object") << QByteArray(R"({"v":{}})") << qint64(0) << 0.0;
    // Beyond the range of qint64 the whole number stops at the nearest limit, while the decimal
    // keeps 1e300.
    QTest::newRow("huge number") << QByteArray(R"({"v":1e300})") << std::numeric_limits<qint64>::max() << 1e300;
    QTest::newRow("huge negative text") << QByteArray(R"({"v":"-1e300"})") << std::numeric_limits<qint64>::min()
                                        << -1e300;
    // Qt's own text conversion accepts "inf" and "nan", so the parser has to turn them into 0
    // itself.
    QTest::newRow("infinite text") << QByteArray(R"({"v":"inf"})") << qint64(0) << 0.0;
    QTest::newRow("not a number text") << QByteArray(R"({"v":"nan"})") << qint64(0) << 0.0;
}

void TestPrintLogReply::numbersInAnyForm()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, whole);
    QFETCH(double, decimal);
    const QJsonValue v = QJsonDocument::fromJson(json).object().value("v");
    QCOMPARE(TevkLogReplyParser::wholeNumber(v), whole);
    QCOMPARE(TevkLogReplyParser::decimal(v), decimal);
}

void TestPrintLogReply::repeatedKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("plain") << QByteArray(R"({"a":1,"b":2})") << false;
    QTest::newRow("same key, sibling objects") << QByteArray(R"([{"a":1},{"a":2}])") << false;
    QTest::newRow("same key, nested") << QByteArray(R"({"a":{"a":{"a":1}}})") << false;
    QTest::newRow("key text as a value") << QByteArray(R"({"a":"a","b":["a","a"]})") << false;
    // The names seen in the outer object must survive the nested one: the second "a" comes after
    // {"x":1} has closed.
    QTest::newRow("after a nested object") << QByteArray(R"({"a":{"x":1},"b":2,"a":3})") << true;
    // Both keys decode to a"b, so names have to be compared after their escapes are resolved, not
    // byte by byte.
    QTest::newRow("escaped spelling") << QByteArray(R"({"a\"b":1,"a\u0022b":2})") << true;
    // The first key is a","a as one name. A scan that ended it at the escaped quote would see "a"
    // twice.
    QTest::newRow("quote inside a key") << QByteArray(R"({"a\",\"a":1,"a":2})") << false;
}

void TestPrintLogReply::repeatedKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, repeated);
    // A QJsonObject holds one value per key, so a repeat can be seen only in the raw bytes, which
    // is why those are passed in.
    QCOMPARE(TevkLogReplyParser::hasRepeatedKey(json), repeated);
    // A repeated key is no answer, for a save as for a search.
    if (repeated) {
        QCOMPARE(TevkLogReplyParser::saveOutcome(json), int(TevkLogReplyParser::Failed));
        QJsonObject data;
        QVERIFY(!TevkLogReplyParser::searchData(json, &data));
    }
}

void TestPrintLogReply::rowsFromOddEntries()
{
    const QJsonObject data = QJsonDocument::fromJson(R"({"datas":[
        {"task_name":7,"time":-30,"slice":"x","volumn":"1e308","status":"0"},
        "not an object",
        {"status":2}]})")
                                 .object();
    // Each entry gives a row, even one that is no object, so the rows keep their places. Each has
    // the full number of columns, so the cells can be read by number.
    const QVector<QStringList> rows = TevkLogReplyParser::rows(data, 15);
    QCOMPARE(rows.size(), 3);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), TevkLogReplyParser::kColumns);
    QCOMPARE(rows.at(0).at(0), QString("7"));
    QCOMPARE(rows.at(0).at(3), QString("00:00:00"));
    QCOMPARE(rows.at(0).at(5), QString("0"));
    // The status came as the text "0" and is read like the number.
    QCOMPARE(rows.at(0).at(9), QString("Cancelled"));
    QCOMPARE(rows.at(1).at(0), QString());
    QCOMPARE(rows.at(1).at(9), QString("Cancelled")); // no status counts as 0
    QCOMPARE(rows.at(2).at(9), QString("Printed"));
    // The second argument caps the rows: 2 of the 3 entries are kept, and a negative cap gives
    // none.
    QCOMPARE(TevkLogReplyParser::rows(data, 2).size(), 2);
    QCOMPARE(TevkLogReplyParser::rows(data, -1).size(), 0);
}

void TestPrintLogReply::fuzzFixtures()
{
    const QDir dir(QStringLiteral(TEVK_FIXTURES_DIR "/fuzz/log_reply"));
    // Leaves out the .md files, which are notes rather than inputs.
    const QStringList files = dir.entryList(QDir::Files).filter(QRegularExpression("^(?!.*\\.md$)"));
    // A missing or empty directory would otherwise let the loop run zero times and the test pass.
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray body = file.readAll();
        // No particular result is expected of a fuzz input, only one of the two permitted outcomes
        // and, where a search reads it, at most 15 rows.
        const int outcome = TevkLogReplyParser::saveOutcome(body);
        QVERIFY2(outcome == TevkLogReplyParser::Failed || outcome == TevkLogReplyParser::SaveAnswered,
                 qPrintable(name));
        QJsonObject data;
        if (TevkLogReplyParser::searchData(body, &data))
            QVERIFY(TevkLogReplyParser::rows(data, 15).size() <= 15);
    }
}

TEVK_TEST_MAIN(TestPrintLogReply)
#include "tst_print_log_reply.moc"
