/*
 * Checks that the two hubs hand on what they are given, synchronously and unchanged. Each test
 * connects a spy or lambdas to a hub, dispatches an event and compares the results straight away,
 * without running an event loop. The hubs are shared by the whole process, so listeners are tied
 * to local objects and disconnect when those go out of scope.
 */
#include "TevkEventHub.h"
#include "TevkNativeEventManager.h"
#include "TevkTestEnv.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QtTest/QtTest>

// The two process-wide broadcasters between the main window and the parts that react to it.
class TestEventHub : public QObject
{
    Q_OBJECT

private slots:
    void singletons()
    {
        QVERIFY(TevkEventHub::getInstance() != nullptr);
        QCOMPARE(TevkEventHub::getInstance(), TevkEventHub::getInstance());
        QCOMPARE(TevkNativeEventManager::getInstance(), TevkNativeEventManager::getInstance());
    }

    // Each listener gets the very event, directly and in connection order, before the dispatch
    // returns; with nobody connected the press goes nowhere.
    void keyPressesReachListenersInOrder()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_M, Qt::ShiftModifier);
        TevkEventHub::getInstance()->dispatchKeyEvent(&press); // no listener: nothing happens
        QStringList heard;
        QObject first, second;
        // The context object cuts the connection when it is destroyed, which happens before the
        // captured list goes, as locals die in reverse order.
        connect(TevkEventHub::getInstance(), &TevkEventHub::keyPressed, &first,
                [&](QKeyEvent* e) { heard << QStringLiteral("first:%1").arg(e == &press); });
        // A true comparison is formatted as 1, so "second:1" means that both key and modifier
        // matched.
        connect(TevkEventHub::getInstance(), &TevkEventHub::keyPressed, &second, [&](QKeyEvent* e) {
            heard << QStringLiteral("second:%1").arg(e->key() == Qt::Key_M && e->modifiers() == Qt::ShiftModifier);
        });
        TevkEventHub::getInstance()->dispatchKeyEvent(&press);
        QCOMPARE(heard, QStringList({"first:1", "second:1"}));
        // Neither hub decides about the event.
        QVERIFY(press.isAccepted());
    }

    void closeAndNativeEvents()
    {
        QSignalSpy closed(TevkEventHub::getInstance(), &TevkEventHub::closed);
        QCloseEvent close;
        TevkEventHub::getInstance()->dispatchCloseEvent(&close);
        QCOMPARE(closed.count(), 1);

        // These start out empty, so the matches below can only come from the listener having run.
        QByteArray type;
        void* message = nullptr;
        long* result = nullptr;
        int count = 0;
        QObject listener;
        connect(TevkNativeEventManager::getInstance(), &TevkNativeEventManager::execNativeEvent, &listener,
                [&](const QByteArray& t, void* m, long* r) {
                    ++count;
                    type = t;
                    message = m;
                    result = r;
                });
        int payload = 0;
        long answer = 0;
        TevkNativeEventManager::getInstance()->updateNativeEvent("xcb_generic_event_t", &payload, &answer);
        QCOMPARE(count, 1);
        QCOMPARE(type, QByteArray("xcb_generic_event_t"));
        // Comparing addresses shows that the caller's own objects arrive, so a listener could
        // write its answer through the result pointer.
        QCOMPARE(message, static_cast<void*>(&payload));
        QCOMPARE(result, &answer);
    }
};

TEVK_TEST_MAIN(TestEventHub)
#include "tst_event_hub.moc"
