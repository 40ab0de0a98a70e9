// The reason a file was refused, kept from the log line of the thread that read it, while every
// line still reaches the log as before and the log's own handler is back in place afterwards.
#include "TevkLoadReason.h"
#include "TevkTestEnv.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

namespace {

QMutex s_linesLock;
QStringList s_lines; // what reached the log, guarded by s_linesLock

void logHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&s_linesLock);
    s_lines << text;
}

QtMessageHandler s_underRecorder = nullptr; // what the recorder on top passes on to
QStringList s_recorded;                     // guarded by s_linesLock

// A handler put on top while a scope lives, passing on to what it replaced, as a test's
// capture of the log does.
void recorderOnTop(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&s_linesLock);
        s_recorded << text;
    }
    if (s_underRecorder)
        s_underRecorder(type, context, text);
}

QStringList logged()
{
    QMutexLocker lock(&s_linesLock);
    return s_lines;
}

} // namespace

class TestLoadReason : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QMutexLocker lock(&s_linesLock);
        s_lines.clear();
        m_before = qInstallMessageHandler(logHandler);
    }
    void cleanup() { qInstallMessageHandler(m_before); }

    void reasonIn_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("line of the file") << "Loading Error: /a b/x.stl line 11: the vertex coordinate \"blah\" is "
                                             "not a number."
                                          << "/a b/x.stl"
                                          << "line 11: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("blanks after the name") << "Loading Error: /x.stl  is not ASCII or Binary."
                                               << "/x.stl"
                                               << "is not ASCII or Binary.";
        // A reason that names the file elsewhere is given whole.
        QTest::newRow("name later") << "Loading Error: get the first file in the archive file /x.amf"
                                    << "/x.amf"
                                    << "get the first file in the archive file /x.amf";
        QTest::newRow("no loading error") << "Loading: /x.stl - the header counts 2 facets"
                                          << "/x.stl" << QString();
    }
    void reasonIn()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QCOMPARE(TevkLoadReason::reasonIn(line, name), reason);
    }

    // The first loading error of the scope's own thread is its reason; warnings, other threads'
    // lines and the lines after it are not; every line reaches the log.
    void keepsItsOwnThreadsFirstReason()
    {
        QString reason;
        {
            const TevkLoadReason scope("/p/x.stl");
            qWarning().noquote() << "Loading Error: /p/x.stl warned only";
            QThread* other = QThread::create([] { qCritical().noquote() << "Loading Error: /p/x.stl elsewhere"; });
            other->start();
            QVERIFY(other->wait(10000));
            delete other;
            qCritical().noquote() << "Loading Error: /p/x.stl  has no triangles.";
            qCritical().noquote() << "Loading Error: /p/x.stl cannot be read.";
            reason = scope.text();
        }
        QCOMPARE(reason, QString("has no triangles."));
        QCOMPARE(logged().size(), 4);
        // The log's handler is the one installed again.
        QVERIFY(qInstallMessageHandler(logHandler) == &logHandler);
        qCritical().noquote() << "Loading Error: /p/x.stl after";
        QCOMPARE(logged().size(), 5);
    }

    // An inner scope keeps what is logged while it lives; the outer one goes on afterwards.
    void nestedScopes()
    {
        const TevkLoadReason outer("/p/a.stl");
        {
            const TevkLoadReason inner("/p/b.obj");
            qCritical().noquote() << "Loading Error: /p/b.obj face corner 9 names no vertex, line 4";
            QCOMPARE(inner.text(), QString("face corner 9 names no vertex, line 4"));
        }
        QVERIFY(outer.text().isEmpty());
        qCritical().noquote() << "Loading Error: /p/a.stl cannot be opened.";
        QCOMPARE(outer.text(), QString("cannot be opened."));
    }

    // Scopes on two threads at once each keep their own, and the last to end puts the log's
    // handler back.
    void scopesOnTwoThreads()
    {
        QString mine, theirs;
        QSemaphore inside, logged;
        QThread* other = QThread::create([&] {
            const TevkLoadReason scope("/p/t.stl");
            inside.release();
            logged.acquire();
            qCritical().noquote() << "Loading Error: /p/t.stl theirs";
            theirs = scope.text();
        });
        other->start();
        QVERIFY(inside.tryAcquire(1, 10000));
        {
            const TevkLoadReason scope("/p/m.stl");
            qCritical().noquote() << "Loading Error: /p/m.stl mine";
            logged.release();
            QVERIFY(other->wait(10000));
            mine = scope.text();
        }
        delete other;
        QCOMPARE(mine, QString("mine"));
        QCOMPARE(theirs, QString("theirs"));
        QVERIFY(qInstallMessageHandler(logHandler) == &logHandler);
    }

    // A handler put on top of the scope's while it lives stays on top after it ends, passing on to
    // it; the next scope keeps its reasons from under that handler, and no line goes round for ever.
    // (Last: the scopes stay in the chain beneath the recorder from here on.)
    void aHandlerPutOnTopStaysThere()
    {
        {
            const TevkLoadReason scope("/p/a.stl");
            s_underRecorder = qInstallMessageHandler(recorderOnTop);
        }
        QString reason;
        {
            const TevkLoadReason scope("/p/b.stl");
            qCritical().noquote() << "Loading Error: /p/b.stl has no triangles.";
            reason = scope.text();
        }
        QCOMPARE(reason, QString("has no triangles."));
        QMutexLocker lock(&s_linesLock);
        QCOMPARE(s_recorded, QStringList{"Loading Error: /p/b.stl has no triangles."});
        QCOMPARE(s_lines, QStringList{"Loading Error: /p/b.stl has no triangles."});
    }

private:
    QtMessageHandler m_before = nullptr;
};

TEVK_TEST_MAIN(TestLoadReason)
#include "tst_load_reason.moc"
