// The tracker of unsaved changes: its state table, that only a save that wrote the file marks the
// workspace clean, and that a close waiting on a save goes ahead only when that save succeeded.

#include "TevkModelInstance.h"
#include "TevkModelInstanceManager.h"
#include "TevkSceneInfoManager.h"
#include "TevkTestEnv.h"

#include <QSignalSpy>
#include <QtTest/QtTest>

class TestSceneInfoManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void stateTable_data();
    void stateTable();
    void needSaveAsksForInstances();
    void closingWaitsForTheSave();
    void eachSaveEndsUnderItsOwnTicket();
};

static TevkSceneInfoManager* tracker()
{
    return TevkSceneInfoManager::getInstance();
}

// Every test starts clean and with no save requested.
void TestSceneInfoManager::init()
{
    tracker()->doSaveStuffFinished();
    tracker()->setModelInstanceManager(nullptr);
    QVERIFY(!tracker()->isDirty());
}

void TestSceneInfoManager::stateTable_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<int>("saveScene");
    QTest::addColumn<int>("saveSceneFinished");
    QTest::addColumn<int>("saveSceneFailed");
    QTest::addColumn<bool>("requestLeft"); // a save request still waits for a completed save

    QTest::newRow("instances changed") << QStringList{"scene"} << true << 0 << 0 << 0 << false;
    QTest::newRow("ranges changed") << QStringList{"slice"} << true << 0 << 0 << 0 << false;
    QTest::newRow("loaded") << QStringList{"slice", "load"} << false << 0 << 0 << 0 << false;
    QTest::newRow("save requested") << QStringList{"scene", "save"} << true << 1 << 0 << 0 << true;
    QTest::newRow("load leaves the request") << QStringList{"save", "load"} << false << 1 << 0 << 0 << true;
    QTest::newRow("save without request") << QStringList{"scene", "finished"} << false << 0 << 0 << 0 << false;
    QTest::newRow("requested save done") << QStringList{"scene", "save", "finished"} << false << 1 << 1 << 0 << false;
    QTest::newRow("requested save failed") << QStringList{"scene", "save", "failed"} << true << 1 << 0 << 1 << false;
    QTest::newRow("unrequested save failed") << QStringList{"scene", "failed"} << true << 0 << 0 << 0 << false;
    QTest::newRow("change after the save") << QStringList{"save", "finished", "slice"} << true << 1 << 1 << 0 << false;
    QTest::newRow("request never completed, then a save")
        << QStringList{"save", "scene", "save", "finished"} << false << 2 << 1 << 0 << false;
}

void TestSceneInfoManager::stateTable()
{
    QFETCH(QStringList, events);
    QFETCH(bool, dirty);
    QFETCH(int, saveScene);
    QFETCH(int, saveSceneFinished);
    QFETCH(int, saveSceneFailed);
    QFETCH(bool, requestLeft);

    TevkSceneInfoManager* t = tracker();
    QSignalSpy asked(t, &TevkSceneInfoManager::saveScene);
    QSignalSpy closed(t, &TevkSceneInfoManager::saveSceneFinished);
    QSignalSpy failed(t, &TevkSceneInfoManager::saveSceneFailed);
    for (const QString& event : events) {
        if (event == "scene")
            t->sceneDirtied();
        else if (event == "slice")
            t->onSliceInfoDirty();
        else if (event == "load")
            t->doLoadSceneFinished();
        else if (event == "save")
            t->doSaveStuff();
        else if (event == "finished")
            t->doSaveStuffFinished();
        else if (event == "failed")
            t->doSaveStuffFailed();
        else
            QFAIL(qPrintable("unknown event " + event));
    }
    QCOMPARE(t->isDirty(), dirty);
    QCOMPARE(asked.count(), saveScene);
    QCOMPARE(closed.count(), saveSceneFinished);
    QCOMPARE(failed.count(), saveSceneFailed);

    // Whether a request is left shows in the next completed save.
    t->doSaveStuffFinished();
    QCOMPARE(closed.count(), saveSceneFinished + (requestLeft ? 1 : 0));
}

void TestSceneInfoManager::needSaveAsksForInstances()
{
    TevkModelInstanceManager manager;
    tracker()->setModelInstanceManager(&manager);
    auto entry = QSharedPointer<TevkModelInstanceManager::InstanceEntry>::create();
    entry->instance = QSharedPointer<TevkModelInstance>::create();

    // The manager's own change notice reaches the tracker.
    manager.internalAddInstanceList({entry});
    QVERIFY(tracker()->isDirty());
    QVERIFY(tracker()->needSave());
    tracker()->doLoadSceneFinished();
    QVERIFY(!tracker()->needSave());

    // Every model deleted: dirty, but nothing to save, so closing does not ask.
    manager.internalRemoveInstanceList({entry});
    QVERIFY(tracker()->isDirty());
    QVERIFY(!tracker()->needSave());

    // Only the ranges changed: still a change worth asking about while a model is on the plate.
    manager.internalAddInstanceList({entry});
    tracker()->doSaveStuffFinished();
    tracker()->onSliceInfoDirty();
    QVERIFY(tracker()->needSave());

    // After switching managers the old one's notices no longer count.
    TevkModelInstanceManager other;
    tracker()->setModelInstanceManager(&other);
    tracker()->doSaveStuffFinished();
    manager.internalRemoveInstanceList({entry});
    QVERIFY(!tracker()->isDirty());
    tracker()->setModelInstanceManager(nullptr);
}

// The main window's close with unsaved changes, as it uses the tracker: "Yes" asks for a save and
// closes once the save has finished; a failed or cancelled save keeps the window open, and a later
// plain save does not close it behind the user's back.
void TestSceneInfoManager::closingWaitsForTheSave()
{
    TevkSceneInfoManager* t = tracker();
    QSignalSpy closed(t, &TevkSceneInfoManager::saveSceneFinished);
    int saves = 0;
    const QMetaObject::Connection c = connect(t, &TevkSceneInfoManager::saveScene, [&saves] { ++saves; });

    t->sceneDirtied();
    t->doSaveStuff();
    QCOMPARE(saves, 1);
    t->doSaveStuffFailed(); // the disk was full
    QCOMPARE(closed.count(), 0);
    QVERIFY(t->isDirty());
    t->doSaveStuffFinished(); // the user saved by hand later
    QCOMPARE(closed.count(), 0);

    t->sceneDirtied();
    t->doSaveStuff();
    t->doSaveStuffFinished();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!t->isDirty());
    disconnect(c);
}

// Two saves asked for at once, a close's and a print's: each end carries its own ticket and ends
// only that save, once; a save nobody asked for (the menu's) marks the plate clean and ends none.
void TestSceneInfoManager::eachSaveEndsUnderItsOwnTicket()
{
    TevkSceneInfoManager* t = tracker();
    QSignalSpy asked(t, &TevkSceneInfoManager::saveScene);
    QSignalSpy finished(t, &TevkSceneInfoManager::saveSceneFinished);
    QSignalSpy failed(t, &TevkSceneInfoManager::saveSceneFailed);
    t->sceneDirtied();
    const quint64 close = t->doSaveStuff();
    const quint64 print = t->noteSaveRequested(); // the print writes by itself
    QVERIFY(close != 0 && print != 0 && close != print);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toULongLong(), close);

    t->endSave(0, true);
    QVERIFY(!t->isDirty());
    QCOMPARE(finished.count(), 0);
    QVERIFY(t->saveAsked(close) && t->saveAsked(print));

    t->sceneDirtied();
    t->endSave(print, false);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toULongLong(), print);
    QVERIFY(t->isDirty());
    QVERIFY(!t->saveAsked(print) && t->saveAsked(close));
    t->endSave(print, true);
    QCOMPARE(finished.count(), 0);

    t->endSave(close, true);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toULongLong(), close);
    QVERIFY(!t->saveAsked(close));
    QCOMPARE(failed.count(), 1);
}

TEVK_TEST_MAIN(TestSceneInfoManager)
#include "tst_scene_info_manager.moc"
