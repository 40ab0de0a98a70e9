// The process-wide support settings: initial values, the notify flag, ignored negative sizes,
// the name tables the panels fill their lists from, and the listener list.
#include "TevkSupportParam.h"
#include "TevkTestEnv.h"

#include <QtTest>

namespace {
// Counts the callbacks it receives. The tests create it on the stack and register it by address
// with an object that lives longer, so each test unregisters it before it goes out of scope.
struct Listener : TevkSupportParam::TevkSupportParamDelegate
{
    int calls = 0;
    void supportParamValueChanged() override { ++calls; }
};

// Every test starts from the defaults: the object lives for the whole process.
void restoreDefaults(TevkSupportParam* p)
{
    // The setters that take a notify flag get false here, so putting the defaults back is not
    // itself a change that listeners hear of.
    p->setSupportStyle(TevkSupportParam::Tree, false);
    p->setSupportShape(TevkSupportParam::Plus);
    p->setBaseStyle(TevkSupportParam::Linear);
    p->setEditModeStyle(TevkSupportParam::Normal);
    // This also undoes setSupportTouchHeadTouchRate, which writes the same stored value.
    p->setCurrentTouchHeadRate(0.5f, false);
    p->setSupportPointSpace(4.8f, false);
    p->setSupportTouchPointRadius(0.3f, false);
    p->setSupportHeadLength(1.8f, false);
    p->setSupportBodyRadius(1.0f, false);
    p->setTiltAngle(0.0f, false);
    p->setFootHeight(1.0f, false);
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data supplies the rows for the slot it is named after. Because this Q_OBJECT class sits in a
// .cpp file, the generated .moc file has to be included at the end.
class TestSupportParam : public QObject
{
    Q_OBJECT
private slots:
    // Must stay the first slot: any test run before it would leave values that came from
    // restoreDefaults instead of the initial ones.
    void freshValues();
    void notifyFlag_data();
    void notifyFlag();
    void negativeSizesAreIgnored_data();
    void negativeSizesAreIgnored();
    void textSetters();
    void nameTables();
    void listeners();
    // Qt Test calls this after each test function and after each data row, also when a check
    // failed, so one row's value does not reach the next.
    void cleanup() { restoreDefaults(TevkSupportParam::Instance()); }
};

void TestSupportParam::freshValues()
{
    // Checked before any other test changes a value.
    TevkSupportParam* p = TevkSupportParam::Instance();
    QCOMPARE(p, TevkSupportParam::Instance());
    QCOMPARE(p->supportStyle(), TevkSupportParam::Tree);
    QCOMPARE(p->supportShape(), TevkSupportParam::Plus);
    QCOMPARE(p->baseStyle(), TevkSupportParam::Linear);
    QCOMPARE(p->editModeStyle(), TevkSupportParam::Normal);
    QCOMPARE(p->currentTouchHeadRate(), 0.5f);
    QCOMPARE(p->supportPointSpace(), 4.8f);
    QCOMPARE(p->supportTouchPointRadius(), 0.3f);
    QCOMPARE(p->supportHeadLength(), 1.8f);
    QCOMPARE(p->supportBodyRadius(), 1.0f);
    QCOMPARE(p->tiltAngle(), 0.0f);
    QCOMPARE(p->footHeight(), 1.0f);
    // No test here changes these four flags and restoreDefaults does not touch them.
    QVERIFY(p->hasConn());
    QVERIFY(p->showAllSupport());
    QVERIFY(!p->generateLittleSupport());
    QVERIFY(p->internalSupport());
}

void TestSupportParam::notifyFlag_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("notify");
    // Eight setters, each quiet and notifying, give 16 rows. The bound has to match the cases of
    // the switch in notifyFlag: a number without a case would call no setter, and its notifying
    // row would fail with 0 calls.
    for (int which = 0; which < 8; ++which) {
        QTest::addRow("setter %d quiet", which) << which << false;
        QTest::addRow("setter %d notifying", which) << which << true;
    }
}

void TestSupportParam::notifyFlag()
{
    QFETCH(int, which);
    QFETCH(bool, notify);
    TevkSupportParam* p = TevkSupportParam::Instance();
    Listener listener;
    p->registerParamDelegate(&listener);
    // Each case stores a value that differs from the default, so the read-back cannot pass on a
    // setter that did nothing.
    switch (which) {
    case 0:
        p->setSupportStyle(TevkSupportParam::Single, notify);
        QCOMPARE(p->supportStyle(), TevkSupportParam::Single);
        break;
    case 1:
        p->setCurrentTouchHeadRate(0.8f, notify);
        QCOMPARE(p->currentTouchHeadRate(), 0.8f);
        break;
    case 2:
        // Read back through currentTouchHeadRate, since this setter and the one of case 1 share
        // one value.
        p->setSupportTouchHeadTouchRate(0.9f, notify);
        QCOMPARE(p->currentTouchHeadRate(), 0.9f);
        break;
    case 3:
        p->setSupportPointSpace(3.0f, notify);
        QCOMPARE(p->supportPointSpace(), 3.0f);
        break;
    case 4:
        // Zero is the edge of the allowed range: it is stored and notified, while a negative
        // radius is ignored.
        p->setSupportBodyRadius(0.0f, notify);
        QCOMPARE(p->supportBodyRadius(), 0.0f);
        break;
    case 5:
        p->setTiltAngle(12.0f, notify);
        QCOMPARE(p->tiltAngle(), 12.0f);
        break;
    case 6:
        p->setFootHeight(2.0f, notify);
        QCOMPARE(p->footHeight(), 2.0f);
        break;
    case 7:
        p->setBaseStyle(QStringLiteral("Full"), notify);
        QCOMPARE(p->baseStyle(), TevkSupportParam::Full);
        break;
    }
    p->unRegisterParamDelegate(&listener);
    // Exactly one call is expected, so a setter that notified twice would fail as well.
    QCOMPARE(listener.calls, notify ? 1 : 0);
}

void TestSupportParam::negativeSizesAreIgnored_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("touch radius") << 0;
    QTest::newRow("head length") << 1;
    QTest::newRow("body radius") << 2;
}

void TestSupportParam::negativeSizesAreIgnored()
{
    QFETCH(int, which);
    TevkSupportParam* p = TevkSupportParam::Instance();
    Listener listener;
    p->registerParamDelegate(&listener);
    // Reads the property again on each call, so the same lambda serves before and after the
    // setter.
    auto value = [&] {
        return which == 0 ? p->supportTouchPointRadius() : which == 1 ? p->supportHeadLength() : p->supportBodyRadius();
    };
    const float before = value();
    // The flag is true on purpose: a refused value has to suppress the callback even when the
    // caller asked for one.
    if (which == 0)
        p->setSupportTouchPointRadius(-1.0f, true);
    else if (which == 1)
        p->setSupportHeadLength(-1.0f, true);
    else
        p->setSupportBodyRadius(-1.0f, true);
    QCOMPARE(value(), before);
    QCOMPARE(listener.calls, 0);
    p->unRegisterParamDelegate(&listener);
}

void TestSupportParam::textSetters()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    Listener listener;
    p->registerParamDelegate(&listener);
    p->setCurrentTouchHeadRate(QStringLiteral("0.7"), false);
    QCOMPARE(p->currentTouchHeadRate(), 0.7f);
    // Text that is not a number does not keep the earlier 0.7; it stores 0.
    p->setCurrentTouchHeadRate(QStringLiteral("much"), false);
    QCOMPARE(p->currentTouchHeadRate(), 0.0f);
    p->setBaseStyle(TevkSupportParam::Full);
    QCOMPARE(p->baseStyle(), TevkSupportParam::Full);
    QCOMPARE(listener.calls, 0);
    p->setSupportShape(QStringLiteral("Octagon"));
    QCOMPARE(p->supportShape(), TevkSupportParam::Octagon);
    QCOMPARE(p->currentSupportShapeText(), QStringLiteral("Octagon"));
    p->setEditModeStyle(QStringLiteral("Advanced"));
    QCOMPARE(p->editModeStyle(), TevkSupportParam::Advanced);
    // A text of no entry stores nothing.
    p->setSupportStyle(QStringLiteral("Bush"), true);
    QCOMPARE(p->supportStyle(), TevkSupportParam::Tree);
    // The count runs from registration, so it also shows that the shape and edit mode setters
    // above made no callback.
    QCOMPARE(listener.calls, 0);
    p->unRegisterParamDelegate(&listener);
}

void TestSupportParam::nameTables()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    QCOMPARE(p->trayStyleStringList(), (QStringList{"Point", "Linear", "Triangular", "Full"}));
    QCOMPARE(p->supportShapeNames(), (QStringList{"Plus", "Octagon"}));
    QCOMPARE(p->supportStyleStringList(), (QStringList{"Tree", "Single"}));
    // The lists are compared position by position, so the order is part of the check. The keys are
    // the plain rates as text, and the values are the percentages.
    QCOMPARE(p->supportTouchHeadTouchRate().keys(), (QStringList{"0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}));
    QCOMPARE(p->supportTouchHeadTouchRate().value("1.0"), QStringLiteral("100%"));
    QCOMPARE(p->modelStyleMap().value(TevkSupportParam::Advanced), QStringLiteral("Advanced"));
    // A number outside the enum, here 9, yields an empty text.
    QCOMPARE(p->trayStyleString(TevkSupportParam::BaseStyle(9)), QString());
    QCOMPARE(p->supportStyleString(TevkSupportParam::Single), QStringLiteral("Single"));
}

void TestSupportParam::listeners()
{
    TevkSupportParam* p = TevkSupportParam::Instance();
    Listener a, b;
    p->registerParamDelegate(&a);
    // Registering the same listener again adds a second entry, so one notifyUI reaches it twice.
    p->registerParamDelegate(&a);
    p->registerParamDelegate(&b);
    p->notifyUI();
    QCOMPARE(a.calls, 2);
    QCOMPARE(b.calls, 1);
    // Removes one entry only: the next notify takes a from 2 to 3, and a second call is needed to
    // silence it.
    p->unRegisterParamDelegate(&a);
    p->notifyUI();
    QCOMPARE(a.calls, 3);
    p->unRegisterParamDelegate(&a);
    p->unRegisterParamDelegate(&b);
    p->notifyUI();
    QCOMPARE(a.calls, 3);
    QCOMPARE(b.calls, 2);
}

TEVK_TEST_MAIN(TestSupportParam)
#include "tst_support_param.moc"
