// Printer type names, the two series tests and the manager that tells its updaters of a change.
#include "TevkPrinterType.h"
#include "TevkPrinterTypeMgr.h"
#include "TevkPrinterTypeUpdater.h"
#include "TevkTestEnv.h"
#include "TevkUtils.h"

namespace {

// Checks the printer type names, the sorting of names into series and the manager that stores the
// current type and notifies updaters. The manager is one object for the process and keeps its type
// from test to test, so the check for an empty type has to run before the first update. Updaters
// are registered by bare pointer: the tests build them on the stack, register them, send updates
// and compare what was noted. Recorders keep the types they received, and a list shared between
// them shows the order of the calls.
struct RecordingUpdater : TevkPrinterTypeUpdater
{
    explicit RecordingUpdater(QStringList* log = nullptr, const QString& name = QString()) : log(log), name(name) {}
    void updateType(const QString& type) override
    {
        seen << type;
        if (log)
            *log << name;
    }
    QStringList seen;
    QStringList* log;
    QString name;
};

// Registers for one test and always unregisters, so a failing test leaves no dangling pointer in
// the process-wide manager.
struct Registration
{
    // Has to be declared after its updater: locals are destroyed in reverse, so the manager lets
    // go of the pointer before the updater is gone, also when a failed QCOMPARE returns early.
    explicit Registration(TevkPrinterTypeUpdater* u) : u(u) { TevkPrinterTypeMgr::getInstance()->registerUpdater(u); }
    ~Registration() { TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(u); }
    TevkPrinterTypeUpdater* u;
};

// The three values stand for the results of two tests: First passes isSeriesOne, ImageJob passes
// isSeriesTORVUC and Second passes neither.
enum Series
{
    First,
    ImageJob,
    Second
};

} // namespace

// Lets Series travel through QVariant as a data column. The macro specialises a Qt template and so
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Series)

class TestPrinterType : public QObject
{
    Q_OBJECT
private slots:
    void emptyBeforeFirstUpdate();
    void series_data();
    void series();
    void notifiesEveryUpdaterInOrderEachTime();
    void registerTwiceKeepsOneEntry();
    void unregisterKeepsOrderAndIgnoresStrangers();
    void updatersGetTheStoredCopy();
};

void TestPrinterType::emptyBeforeFirstUpdate()
{
    // Must run before any test stores a type.
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QString());
    QVERIFY(TevkPrinterTypeMgr::getInstance() == TevkPrinterTypeMgr::getInstance());
}

void TestPrinterType::series_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Series>("series");
    using namespace TevkPrinterType;
    const struct
    {
        const QString& constant;
        const char* text;
        Series series;
    } rows[] = {
        {VK5, "VK5", First},
        {TORVU, "TORVU", First},
        {TORVU_B, "TORVU B", ImageJob},
        {TORVU_C, "TORVU C", ImageJob},
        {TORVU_C_BETA, "TORVU C BETA", Second},
        {TORVU_2, "TORVU 2", Second},
        {TORVU_2_BETA, "TORVU 2 BETA", Second},
        {TORVU_2_BRAX, "TORVU 2 BRAX", Second},
        {TORVU_2_PRO, "TORVU 2 PRO", Second},
        {TORVU_2_PRO_PLUS, "TORVU 2 PRO PLUS", Second},
        {TORVU_PLUSSIGN, "TORVU+", First},
        {TORVU_PIRL, "TORVU PIRL", First},
        {TORVU_PIRL2, "TORVU PIRL2", First},
        {TORVU_J, "TORVU J", First},
        {TORVU_J_JVX, "TORVU J JVX", First},
        {QX8, "QX 8", Second},
        {TORVU_KIRN, "TORVU KIRN", First},
        {TORVU_BRAX, "TORVU BRAX", First},
        {TORVU_PLUS, "TORVU PLUS", First},
        {TORVU_PLUS_JVX, "TORVU PLUS JVX", First},
        {TORVU_PRO, "TORVU PRO", First},
        {TORVU_PRO_BRAX, "TORVU PRO BRAX", First},
        {TORVU_PRO_JVX, "TORVU PRO JVX", First},
        {KDUNL_13_WENO, "kDUNL 13 WENO", First},
        {KDUNL_15, "kDUNL 15", First},
        {KDUNL_23, "kDUNL 23", First},
        {VELK, "VELK", Second},
    };
    // Fails when a row is added or dropped without a look at the count.
    QCOMPARE(int(sizeof(rows) / sizeof(rows[0])), 27);
    for (const auto& row : rows)
        QTest::newRow(row.text) << row.constant << QString::fromLatin1(row.text) << row.series;
    // Names outside the table: the second series. Case and blanks matter.
    QTest::newRow("empty") << QString() << QString() << Second;
    QTest::newRow("lower case") << QString("torvu") << QString("torvu") << Second;
    QTest::newRow("trailing blank") << QString("TORVU ") << QString("TORVU ") << Second;
    QTest::newRow("leading blank") << QString(" TORVU C") << QString(" TORVU C") << Second;
    QTest::newRow("unknown") << QString("Some Printer") << QString("Some Printer") << Second;
}

void TestPrinterType::series()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(Series, series);
    QCOMPARE(type, text);
    // TORVU C BETA begins with TORVU C and TORVU 2 with TORVU, yet both count as Second, so
    // neither test may go by the beginning of the name.
    QCOMPARE(TevkPrinterTypeMgr::isSeriesOne(type), series == First);
    QCOMPARE(TevkPrinterTypeMgr::isSeriesTORVUC(type), series == ImageJob);
    // The utility's copy of the first-series test must agree with the manager's.
    QCOMPARE(TevkUtils::isSeriesOne(type), series == First);
}

void TestPrinterType::notifiesEveryUpdaterInOrderEachTime()
{
    QStringList order;
    RecordingUpdater a(&order, "a"), b(&order, "b"), c(&order, "c");
    Registration ra(&a), rb(&b), rc(&c);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PLUS");
    // Storing the type that is already current still calls the updaters again, so the journal
    // holds two full rounds.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU PLUS");
    QCOMPARE(order, (QStringList{"a", "b", "c", "a", "b", "c"}));
    QCOMPARE(a.seen, (QStringList{"TORVU PLUS", "TORVU PLUS"}));
    QCOMPARE(c.seen, (QStringList{"TORVU PLUS", "TORVU PLUS"}));
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QString("TORVU PLUS"));

    // Unknown names are stored and passed on like known ones.
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("No Such Printer");
    QCOMPARE(b.seen.last(), QString("No Such Printer"));
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QString("No Such Printer"));
}

void TestPrinterType::registerTwiceKeepsOneEntry()
{
    RecordingUpdater a;
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&a);
    // This is the second registration of the same pointer. Its destructor unregisters once more at
    // the end, when the updater is already out, and the manager has to accept that.
    Registration ra(&a);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("VELK");
    // An updater entered twice would have recorded VELK twice.
    QCOMPARE(a.seen, QStringList{"VELK"});
    // One unregistration removes it completely.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&a);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("QX 8");
    QCOMPARE(a.seen, QStringList{"VELK"});
}

void TestPrinterType::unregisterKeepsOrderAndIgnoresStrangers()
{
    QStringList order;
    RecordingUpdater a(&order, "a"), b(&order, "b"), c(&order, "c"), stranger(&order, "x");
    Registration ra(&a), rb(&b), rc(&c);
    // Taking out a pointer that was not registered must leave the other three in place.
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&stranger);
    TevkPrinterTypeMgr::getInstance()->unRegisterUpdater(&b);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    QCOMPARE(order, (QStringList{"a", "c"}));
    // Registering again appends at the end.
    TevkPrinterTypeMgr::getInstance()->registerUpdater(&b);
    // Clearing leaves just the next round to compare. b came back by a direct call, and rb, still
    // in scope, takes it out again at the end.
    order.clear();
    TevkPrinterTypeMgr::getInstance()->updatePrinterType("TORVU");
    QCOMPARE(order, (QStringList{"a", "c", "b"}));
}

void TestPrinterType::updatersGetTheStoredCopy()
{
    // The first updater changes the caller's string while it is being notified; the one after it
    // must still see the name that was stored.
    struct CallerChanger : TevkPrinterTypeUpdater
    {
        QString* callers = nullptr;
        // Writes into the string the test passed to updatePrinterType. If the updaters were handed
        // that string by reference, the next one would record the changed text instead of TORVU
        // PRO.
        void updateType(const QString&) override { *callers = "changed by the caller"; }
    } changer;
    RecordingUpdater after;
    QString callers = "TORVU PRO";
    changer.callers = &callers;
    // changer has to be registered first, as updaters are called in that order; with after in
    // front, it would get the name before the change and prove nothing.
    Registration r1(&changer), r2(&after);
    TevkPrinterTypeMgr::getInstance()->updatePrinterType(callers);
    QCOMPARE(after.seen, QStringList{"TORVU PRO"});
    QCOMPARE(TevkPrinterTypeMgr::getInstance()->getPrinterType(), QString("TORVU PRO"));
}

TEVK_TEST_MAIN(TestPrinterType)
#include "tst_printertype.moc"
