// Disjoint sets: union by size with the first argument winning ties, and unknown elements.
#include "TevkTestEnv.h"
#include "TevkUnionFind.h"

#include <QtTest>
#include <stdexcept>

class TestUnionFind : public QObject
{
    Q_OBJECT
private slots:
    void tieGoesToTheFirstArgument_data();
    void tieGoesToTheFirstArgument();
    void largerSetWins();
    void unionWithinOneSetChangesNothing();
    void makeSetKeepsAnExistingSet();
    void unknownElementThrows_data();
    void unknownElementThrows();
};

void TestUnionFind::tieGoesToTheFirstArgument_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // The same two elements in both orders show that the argument's position decides the root, not
    // the smaller value.
    QTest::newRow("x, y") << 3 << 8;
    QTest::newRow("y, x") << 8 << 3;
    QTest::newRow("negative") << -5 << 2;
}

void TestUnionFind::tieGoesToTheFirstArgument()
{
    QFETCH(int, a);
    QFETCH(int, b);
    TevkUnionFind sets;
    // Both elements need a set of their own first; doUnion throws for an element it doesn't know.
    sets.makeSet(a);
    sets.makeSet(b);
    sets.doUnion(a, b);
    QCOMPARE(sets.find(a), a);
    QCOMPARE(sets.find(b), a);
    // Asked through b, which is not the root: the size belongs to the whole set.
    QCOMPARE(sets.getSize(b), 2);
}

void TestUnionFind::largerSetWins()
{
    TevkUnionFind sets;
    for (int e = 1; e <= 5; ++e)
        sets.makeSet(e);
    sets.doUnion(2, 3); // {2, 3} rooted at 2
    sets.doUnion(1, 2); // the singleton 1 joins the larger set: root stays 2
    QCOMPARE(sets.find(1), 2);
    sets.doUnion(4, 5);
    // Sizes 2 and 3, so the second argument's set wins. The element passed, 1, is not its root, so
    // the union has to go by the sets and not by the elements named.
    sets.doUnion(4, 1); // {4, 5} into {1, 2, 3}: root 2
    for (int e = 1; e <= 5; ++e) {
        QCOMPARE(sets.find(e), 2);
        QCOMPARE(sets.getSize(e), 5);
    }
    QCOMPARE(sets.elements(), (std::vector<int>{1, 2, 3, 4, 5}));
}

void TestUnionFind::unionWithinOneSetChangesNothing()
{
    TevkUnionFind sets;
    sets.makeSet(1);
    sets.makeSet(2);
    // Adding the sizes without noticing that both sides are one set would give 2.
    sets.doUnion(1, 1);
    QCOMPARE(sets.getSize(1), 1);
    sets.doUnion(1, 2);
    // Taken for a tie, this would move the root to 2 and double the size to 4.
    sets.doUnion(2, 1);
    QCOMPARE(sets.find(2), 1);
    QCOMPARE(sets.getSize(1), 2);
}

void TestUnionFind::makeSetKeepsAnExistingSet()
{
    TevkUnionFind sets;
    sets.makeSet(1);
    sets.makeSet(2);
    // Makes 1 a non-root member, so a makeSet that started it afresh would show up as root 1 and
    // size 1.
    sets.doUnion(2, 1);
    sets.makeSet(1);
    QCOMPARE(sets.find(1), 2);
    QCOMPARE(sets.getSize(1), 2);
}

void TestUnionFind::unknownElementThrows_data()
{
    QTest::addColumn<bool>("cleared"); // the element was there before clear()
    QTest::newRow("never added") << false;
    QTest::newRow("after clear") << true;
}

void TestUnionFind::unknownElementThrows()
{
    QFETCH(bool, cleared);
    TevkUnionFind sets;
    sets.makeSet(1);
    if (cleared) {
        sets.makeSet(7);
        sets.clear();
        QVERIFY(sets.isEmpty());
    }
    QVERIFY_EXCEPTION_THROWN(sets.find(7), std::out_of_range);
    QVERIFY_EXCEPTION_THROWN(sets.getSize(7), std::out_of_range);
    // Only without clear() is 1 still known, which pins the exception on 7.
    if (!cleared)
        QVERIFY_EXCEPTION_THROWN(sets.doUnion(1, 7), std::out_of_range);
    // The macro above checks only the exception's type; its text needs a catch. That find(7)
    // throws at all is already established there.
    try {
        sets.find(7);
    } catch (const std::out_of_range& e) {
        QCOMPARE(QString(e.what()), QString("map::at:  key not found"));
    }
}

TEVK_TEST_MAIN(TestUnionFind)
#include "tst_union_find.moc"
