// The report collector: the defaults a reader sees before anyone wrote, the serial number's
// bound, and the request that makes the listeners answer before it returns.
#include "TevkMessageCollection.h"

#include "TevkTestEnv.h"

#include <QtTest>

class TestMessageCollection : public QObject
{
    Q_OBJECT
private slots:
    void resinType_data();
    void resinType();
    void serialNumberKeepsAtMost32_data();
    void serialNumberKeepsAtMost32();
    void requestWithoutListenersChangesNothing();
    void listenersAnswerBeforeTheRequestReturns();
};

void TestMessageCollection::resinType_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("never set") << false << QString() << QStringLiteral("kABS");
    QTest::newRow("null text reads as never set") << true << QString() << QStringLiteral("kABS");
    // Null means that nobody told the collector, while empty counts as an answer: only null is
    // replaced by "kABS".
    QTest::newRow("empty text stays empty") << true << QStringLiteral("") << QString("");
    QTest::newRow("a name") << true << QStringLiteral("Standard Grey") << QStringLiteral("Standard Grey");
}

void TestMessageCollection::resinType()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    TevkMessageCollection* c = TevkMessageCollection::getInstance();
    // The collector is one object for the whole run, so the value of the row before would
    // otherwise survive into "never set".
    c->setResinType(QString()); // back to "never told"
    if (set)
        c->setResinType(value);
    QCOMPARE(c->getResinType(), expected);
    // QCOMPARE takes a null and an empty QString as equal, so nullness needs a check of its own.
    QCOMPARE(c->getResinType().isNull(), expected.isNull());
}

void TestMessageCollection::serialNumberKeepsAtMost32_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("kept");
    // Ten digits, 26 capitals and four small letters; the first 32 characters end at "V".
    const QString forty = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    QTest::newRow("40 characters") << forty << forty.left(32);
    QTest::newRow("exactly 32") << forty.left(32) << forty.left(32);
    // One over the bound: the closing "W" is dropped and the front is kept.
    QTest::newRow("33") << forty.left(33) << forty.left(32);
    QTest::newRow("short") << QStringLiteral("SN1") << QStringLiteral("SN1");
    QTest::newRow("empty") << QString("") << QString("");
}

void TestMessageCollection::serialNumberKeepsAtMost32()
{
    QFETCH(QString, serial);
    QFETCH(QString, kept);
    TevkMessageCollection::getInstance()->setSN(serial);
    QCOMPARE(TevkMessageCollection::getInstance()->getSN(), kept);
}

void TestMessageCollection::requestWithoutListenersChangesNothing()
{
    TevkMessageCollection* c = TevkMessageCollection::getInstance();
    c->setPrintTime(3725);
    c->setVolume(12.5f);
    c->setResinType(QStringLiteral("Clear"));
    c->setPrinterType(QStringLiteral("TORVU C"));
    c->setModelLength(10.0f);
    QImage top(4, 3, QImage::Format_RGB32);
    top.fill(Qt::red);
    c->setTopview(top);
    // The spy counts the signal but writes nothing back, so the values set above must come through
    // the request unchanged.
    QSignalSpy asked(c, &TevkMessageCollection::collectInfo);
    c->collectApplicationInfo();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(c->getPrintTime(), 3725);
    QCOMPARE(c->getVolume(), 12.5f);
    QCOMPARE(c->getResinType(), QStringLiteral("Clear"));
    QCOMPARE(c->getPrinterType(), QStringLiteral("TORVU C"));
    QCOMPARE(c->getModelLength(), 10.0f);
    QCOMPARE(c->getTopView(), top);
    // No test here sets the slice time, so it still has its initial value.
    QCOMPARE(c->getSliceTime(), 0);
}

void TestMessageCollection::listenersAnswerBeforeTheRequestReturns()
{
    TevkMessageCollection* c = TevkMessageCollection::getInstance();
    // The context of both connections: they end when it goes out of scope, so the shared collector
    // does not call these lambdas afterwards.
    QObject listener;
    // Within one thread the signal calls the lambda directly, so the answer is stored before
    // collectApplicationInfo() returns.
    connect(c, &TevkMessageCollection::collectInfo, &listener, [c]() { c->setResinType(QStringLiteral("Tough")); });
    connect(c, &TevkMessageCollection::collectOverview, &listener, [c]() {
        QImage overview(2, 2, QImage::Format_RGB32);
        overview.fill(Qt::blue);
        c->setOverviewImage(overview);
    });
    // Wipes what earlier tests left, such as "Clear", so that the values checked below can come
    // only from the listeners.
    c->setResinType(QString());
    c->setOverviewImage(QImage());
    c->collectApplicationInfo();
    QCOMPARE(c->getResinType(), QStringLiteral("Tough"));
    // The two requests are separate: asking for the application info must not run the overview
    // listener.
    QVERIFY(c->getOverviewImage().isNull());
    c->collectOverviewInfo();
    QCOMPARE(c->getOverviewImage().size(), QSize(2, 2));
}

TEVK_TEST_MAIN(TestMessageCollection)
#include "tst_message_collection.moc"
