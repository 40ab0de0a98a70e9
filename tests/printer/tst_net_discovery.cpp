// Printer discovery against the responder on loopback: the request datagrams, the answers
// turned into records, and the real broadcast inside a network namespace made by the test.
#include "TevkFakeDiscoveryResponder.h"
#include "TevkPrinterFinder.h"
#include "TevkTestEnv.h"

#include <QProcess>
#include <QSignalSpy>

namespace {

// A global because qInstallMessageHandler() takes a plain function, which cannot carry a pointer
// to a list of its own.
QStringList g_log;

// Keeps the text and drops type and context. While it is installed messages are not printed, just
// collected.
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_log << text;
}

// Turns one signal's list into text: fields joined by "|", printers by a space. An empty list
// becomes an empty string.
QString describe(const QList<PrinterSettings>& list)
{
    QStringList out;
    for (const PrinterSettings& s : list)
        out << QString("%1|%2|%3").arg(s.address.toString(), s.sn, s.printerType);
    return out.join(' ');
}

// One entry per signal. No signal gives an empty result, while a signal with an empty list gives
// one empty string, so the two cases can be told apart.
QStringList emitted(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out << describe(args.at(0).value<QList<PrinterSettings>>());
    return out;
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    // One request from port 12348 of every local address to port 3532 (the broadcast address
    // pointed at loopback).
    void requestFromEveryAddress()
    {
        TevkFakeDiscoveryResponder responder;
        // The finder keeps its default ports in this test, so the responder needs the fixed one.
        // If another program holds it, the test is skipped instead of failed.
        if (!responder.listen(QHostAddress::LocalHost, TevkPrinterFinder::kPrinterPort))
            QSKIP("port 3532 on 127.0.0.1 is taken by another program");
        TevkPrinterFinder finder;
        finder.setLocalAddresses({QHostAddress("127.0.0.1"), QHostAddress("127.0.0.2")});
        finder.setBroadcastAddress(QHostAddress::LocalHost);
        finder.getPrinterAddress();
        QCOMPARE(finder.socketCount(), 2);
        QTRY_COMPARE(responder.requests().size(), 2);
        // The count of 2 is reached already. The pause gives a surplus datagram time to arrive
        // before the count is checked again.
        QTest::qWait(50);
        QCOMPARE(responder.requests().size(), 2);
        QStringList senders;
        for (const auto& r : responder.requests()) {
            QCOMPARE(r.data, QByteArray("tevk_printer"));
            QCOMPARE(r.fromPort, TevkPrinterFinder::kSourcePort);
            senders << r.from.toString();
        }
        // The two datagrams come from separate sockets and may arrive in either order.
        senders.sort();
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(senders, (QStringList{"127.0.0.1", "127.0.0.2"}));
    }

    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QStringList>("expected"); // one entry per printerDetected
        QTest::newRow("one printer") << QList<QByteArray>{R"({"name":"x","sn":"SN1","printer_type":"TORVU C"})"}
                                     << QStringList{"127.0.0.1|SN1|TORVU C"};
        // Without printer_type the answer gives no record, yet the signal is still emitted, with
        // an empty list. A missing or non-text sn, as in the next rows, just leaves that field
        // empty.
        QTest::newRow("no printer_type") << QList<QByteArray>{R"({"name":"x","sn":"SN1"})"} << QStringList{""};
        QTest::newRow("sn a number") << QList<QByteArray>{R"({"sn":5,"printer_type":"TORVU B"})"}
                                     << QStringList{"127.0.0.1||TORVU B"};
        QTest::newRow("no sn, no name") << QList<QByteArray>{R"({"printer_type":"VK5"})"}
                                        << QStringList{"127.0.0.1||VK5"};
        QTest::newRow("two answers waiting: one signal")
            << QList<QByteArray>{R"({"sn":"A","printer_type":"T1"})", R"({"sn":"B","printer_type":"T2"})"}
            << QStringList{"127.0.0.1|A|T1 127.0.0.1|B|T2"};
        // Cut-off JSON and valid JSON that is not an object both end in an empty list. They differ
        // in the log: the first writes one error line, the second none.
        QTest::newRow("invalid JSON") << QList<QByteArray>{"{\"sn\":"} << QStringList{""};
        QTest::newRow("not an object") << QList<QByteArray>{"[1,2]"} << QStringList{""};
    }
    void answers()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, expected);
        TevkFakeDiscoveryResponder responder;
        // Port 0 lets the system pick a free port, so these rows do not depend on the fixed one.
        // The finder is told the chosen port below.
        QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
        responder.setAnswers(answers);
        TevkPrinterFinder finder;
        finder.setLocalAddresses({QHostAddress::LocalHost});
        finder.setBroadcastAddress(QHostAddress::LocalHost);
        finder.setPorts(0, responder.port());
        QSignalSpy detected(&finder, &TevkPrinterFinder::printerDetected);
        g_log.clear();
        // Installed just around the search, so g_log holds what was logged while answers were
        // handled. Passing nullptr afterwards brings back Qt's default handler.
        qInstallMessageHandler(recordMessage);
        finder.getPrinterAddress();
        QTRY_VERIFY(!detected.isEmpty());
        // Leaves time for a second signal, which would break the rows that expect both answers in
        // one.
        QTest::qWait(50);
        qInstallMessageHandler(nullptr);
        QCOMPARE(emitted(detected), expected);
        // The tag is a char pointer. Wrapping it in QByteArray makes == compare the text and not
        // the addresses.
        const bool invalid = QByteArray(QTest::currentDataTag()) == "invalid JSON";
        QCOMPARE(g_log.size(), invalid ? 1 : 0);
        if (invalid)
            QVERIFY(g_log.first().startsWith("error: "));
    }

    // An answer is prepared although none should come: if a request did go out, it would show up
    // both at the responder and as a signal.
    void noLocalAddress()
    {
        TevkFakeDiscoveryResponder responder;
        QVERIFY(responder.listen(QHostAddress::LocalHost, 0));
        responder.setAnswers({R"({"sn":"A","printer_type":"T1"})"});
        TevkPrinterFinder finder;
        finder.setLocalAddresses({});
        finder.setBroadcastAddress(QHostAddress::LocalHost);
        finder.setPorts(0, responder.port());
        QSignalSpy detected(&finder, &TevkPrinterFinder::printerDetected);
        finder.getPrinterAddress();
        // There is no event to wait for when nothing should happen, so the test waits a fixed
        // time.
        QTest::qWait(100);
        QCOMPARE(finder.socketCount(), 0);
        QCOMPARE(responder.requests().size(), 0);
        QCOMPARE(detected.size(), 0);
    }

    // The real 255.255.255.255 broadcast, sent inside a network namespace that this test makes:
    // only its own loopback device exists there, so nothing can leave the machine.
    void broadcastInNamespace()
    {
        const QString unshare = QStandardPaths::findExecutable("unshare");
        const QString ip = QStandardPaths::findExecutable("ip");
        if (unshare.isEmpty() || ip.isEmpty())
            QSKIP("unshare or ip is missing: the broadcast is not tried");
        // Starts this same test program again inside the new namespace, with broadcastChild as the
        // one function to run.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set in the child's environment alone, so broadcastChild() skips itself in an ordinary
        // run.
        env.insert("TEVK_DISCOVERY_IN_NAMESPACE", "1");
        child.setProcessEnvironment(env);
        // The new namespace starts with its loopback device down, so the script brings it up, adds
        // a second address and routes the broadcast to it. "$0" is the first argument after the
        // script, here the path of the test program. exec puts the program in the shell's place,
        // so its exit code is the one seen below.
        const QString script = QString("%1 link set lo up && %1 addr add 127.0.0.2/8 dev lo && "
                                       "%1 route add 255.255.255.255 dev lo && exec \"$0\" broadcastChild")
                                   .arg(ip);
        child.start(unshare, {"-n", "sh", "-c", script, QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        // Tells a system that forbids namespaces from a real failure: unshare names itself in its
        // error message. Any other bad exit falls through to the check below.
        if (child.exitCode() != 0 && out.contains("unshare"))
            QSKIP(qPrintable("no network namespace here: " + QString::fromLocal8Bit(out).trimmed()));
        QVERIFY2(child.exitCode() == 0, out.constData());
        // The exit code is 0 for a skipped test too, so the PASS line is needed to prove that the
        // child really ran.
        QVERIFY2(out.contains("PASS   : TestDiscovery::broadcastChild()"), out.constData());
    }

    // Runs only inside the namespace made above.
    void broadcastChild()
    {
        if (!qEnvironmentVariableIsSet("TEVK_DISCOVERY_IN_NAMESPACE"))
            QSKIP("runs inside the namespace of broadcastInNamespace");
        TevkFakeDiscoveryResponder responder;
        // Listens on every IPv4 address, because a socket bound to one address would not get the
        // broadcast on Linux.
        QVERIFY(responder.listen(QHostAddress::AnyIPv4, TevkPrinterFinder::kPrinterPort));
        responder.setAnswers({R"({"name":"x","sn":"SN1","printer_type":"TORVU C"})"});
        TevkPrinterFinder finder; // every default: the machine's addresses, 255.255.255.255
        QSignalSpy detected(&finder, &TevkPrinterFinder::printerDetected);
        finder.getPrinterAddress();
        QCOMPARE(finder.socketCount(), 1); // 127.0.0.2: 127.0.0.1 is never used
        QTRY_COMPARE(detected.size(), 1);
        QCOMPARE(responder.requests().size(), 1);
        QCOMPARE(responder.requests().first().from, QHostAddress("127.0.0.2"));
        QCOMPARE(responder.requests().first().fromPort, TevkPrinterFinder::kSourcePort);
        QCOMPARE(emitted(detected), QStringList{"127.0.0.1|SN1|TORVU C"});
    }
};

TEVK_TEST_MAIN(TestDiscovery)
#include "tst_net_discovery.moc"
