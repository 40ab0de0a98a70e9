/*
 * Drives the upload window through its widgets and checks what reaches a fake HTTP service, what
 * the message boxes and progress bar say, and which files stay in a temporary folder. prepare()
 * plays the workspace: it answers prepareSceneFile by writing the project file and queuing
 * compressFile, so packing waits for the event loop, which the QTRY macros run. The tests share
 * the recorded boxes, the top view's colour and one progress bar through members that
 * initTestCase() wires up. Each test starts its own service and points the cloud address at it
 * before the upload begins.
 */
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkProgressBar.h"
#include "TevkTestEnv.h"
#include "TevkUpLoadWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>

namespace {
// In multipart bodies a delimiter is two dashes followed by the boundary, so the boundary itself
// is ----Tevk3dZUReroBoundary. A body built with another one gives an empty map from partsOf().
const QByteArray kDelimiter = "------Tevk3dZUReroBoundary\r\n";

// The parts of a recorded multipart body, by name.
QMap<QByteArray, QByteArray> partsOf(const QByteArray& body)
{
    // QMap sorts its keys, so the order in which the parts were sent is lost, and of two parts
    // with one name the later replaces the earlier.
    QMap<QByteArray, QByteArray> parts;
    const QByteArray end = "------Tevk3dZUReroBoundary--\r\n";
    // A body that lacks the opening or the closing delimiter gives no parts at all, so a body that
    // arrived incomplete fails the comparison of the part names in uploads().
    if (!body.startsWith(kDelimiter) || !body.endsWith(end))
        return parts;
    // What is left starts with the first part's headers and ends with the last part's CR LF.
    const QByteArray inner = body.mid(kDelimiter.size(), body.size() - kDelimiter.size() - end.size());
    int from = 0;
    while (from < inner.size()) {
        // The CR LF in front of a delimiter belongs to the delimiter, not to the content. Leaving
        // it out of the part keeps the zip's bytes exact, which the MD5 comparison depends on.
        int next = inner.indexOf("\r\n" + kDelimiter, from);
        if (next < 0)
            next = inner.size() - 2; // the last part's CR LF before the closing delimiter
        const QByteArray part = inner.mid(from, next - from);
        // The first blank line ends the headers; later ones inside binary content stay in the
        // content.
        const int headEnd = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(headEnd);
        // Six is the length of name=" and the first match counts. The text filename=" contains the
        // same characters, so name has to come before it in the part's headers.
        const int nameAt = head.indexOf("name=\"") + 6;
        parts.insert(head.mid(nameAt, head.indexOf('"', nameAt) - nameAt), part.mid(headEnd + 4));
        // After the last part next is inner.size() - 2, so from lands beyond the end and the loop
        // stops.
        from = next + 2 + kDelimiter.size();
    }
    return parts;
}

QByteArray unzip(const QStringList& arguments)
{
    // The unzip program has to be on the path. If it cannot be started the output is empty and the
    // caller's comparison fails; the exit code is not looked at.
    QProcess process;
    process.start(QStringLiteral("unzip"), arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
}
} // namespace

// A whole upload from the window to the fake service: the package that arrives, the replies and
// what the window makes of them, progress and cancel.
class TestNetUploadWin : public QObject
{
    Q_OBJECT

private:
    QStringList m_boxes; // "title|text" of each message box, answered at once
    // Read each time the scene is collected, so a test has to set it before it presses Upload.
    QColor m_topColor = Qt::red;
    TevkProgressBar* m_bar = nullptr;
    // Fake time for the bar: each reading moves it on by 1000.
    qint64 m_clockMs = 0;

    template <typename T> static T* child(TevkUpLoadWin& win, const char* name)
    {
        // QVERIFY leaves a function with a bare return and so does not fit one that returns a
        // pointer. A missing widget therefore ends the whole run instead of one test.
        T* widget = win.findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        // The file is closed when it goes out of scope, so its bytes can be read by the time the
        // function returns. An existing file is overwritten.
        QFile file(path);
        // A failure here leaves only this helper: the test is marked as failed but its caller goes
        // on. The same holds for the checks in expectUnlockedWithTexts().
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Sets the window up for the job plate.kstl in dir, with a form that passes every check; the
    // project file is written, as the workspace does, once the window asks for it.
    void prepare(TevkUpLoadWin& win, const QTemporaryDir& dir)
    {
        // uploads() compares the job unpacked from the zip with these same 200000 bytes, so both
        // places have to change together.
        writeFile(dir.filePath("plate.kstl"), QByteArray(200000, 'j'));
        win.setTemporaryFolder(dir.path());
        win.onSliceNameChanged(dir.filePath("plate.kstl"), "TORVU 2");
        // Typed after the slice is announced, because a new slice puts its own name in this field,
        // as the bracket cases below check.
        child<QLineEdit>(win, "modelname_lineedit")->setText("Gear");
        // Index 2 is the category that uploads() expects to be sent as 8.
        child<QComboBox>(win, "category_combobox")->setCurrentIndex(2);
        child<QTextEdit>(win, "description_lineedit")->setPlainText("A gear.");
        child<QLineEdit>(win, "dollar_lineedit")->setText("2.5");
        child<QCheckBox>(win, "agree_checkbox")->setChecked(true);
        // The zero timer starts compressFile from the event loop, after the code that emitted the
        // signal has returned. The window is the context of both the connection and the timer, so
        // neither runs once it is destroyed.
        connect(&win, &TevkUpLoadWin::prepareSceneFile, &win, [&win](const QString& path) {
            writeFile(path, "project bytes");
            QTimer::singleShot(0, &win, &TevkUpLoadWin::compressFile);
        });
        win.show();
    }

    // Whether the form is back to use after an upload, and what it still holds; name is what the
    // name field holds when it differs from what was typed.
    void expectUnlockedWithTexts(TevkUpLoadWin& win, bool kept, const QString& name = QString())
    {
        QVERIFY(child<QPushButton>(win, "upload_btn")->isEnabled());
        QVERIFY(child<QLineEdit>(win, "modelname_lineedit")->isEnabled());
        QVERIFY(!child<QPushButton>(win, "cancel_btn")->isEnabled());
        // A null name leaves the choice to kept: Gear if true, empty if false. With kept false and
        // the name bracket, the name field holds bracket while the description and price are
        // empty.
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), !name.isNull() ? name
                                                                      : kept         ? QString("Gear")
                                                                                     : QString());
        QCOMPARE(child<QTextEdit>(win, "description_lineedit")->toPlainText(), kept ? QString("A gear.") : QString());
        QCOMPARE(child<QLineEdit>(win, "dollar_lineedit")->text(), kept ? QString("2.5") : QString());
        // The category is expected to stay in both cases: a success clears the texts but not this
        // choice.
        QCOMPARE(child<QComboBox>(win, "category_combobox")->currentIndex(), 2);
    }

    static QStringList filesIn(const QTemporaryDir& dir)
    {
        // Hidden entries and folders are listed too, so a leftover of either kind makes a
        // comparison fail. Sorting by name puts bracket.kstl before plate.kstl, the order the
        // expected lists use.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the QStandardPaths locations to separate folders, away from the user's
        // own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        // The top view alone gets m_topColor and the other two are gray, so one pixel of
        // scene_top.png tells whether the right picture was packed and whether it was taken anew.
        connect(TevkMessageCollection::getInstance(), &TevkMessageCollection::collectInfo, this, [this] {
            QImage top(8, 6, QImage::Format_RGB32), other(8, 6, QImage::Format_RGB32);
            top.fill(m_topColor);
            other.fill(Qt::gray);
            TevkMessageCollection::getInstance()->setTopview(top);
            TevkMessageCollection::getInstance()->setFrontview(other);
            TevkMessageCollection::getInstance()->setPerspectiveView(other);
        });
        // The hook gives Yes in place of a click, so the tests run unattended. A label that is not
        // found leaves its side of the recorded text empty, and the comparison with the expected
        // box fails.
        TevkMessageBox::setAnswerHook([this](TevkMessageBox& box) {
            const auto* title = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelTitle"));
            const auto* text = box.findChild<QLabel*>(QStringLiteral("m_pMessageboxLabelText"));
            m_boxes << (title ? title->text() : QString()) + "|" + (text ? text->text() : QString());
            return int(TevkMessageBox::Yes);
        });
        m_bar = new TevkProgressBar;
        // Every report is taken: the bar's refresh throttle is not under test here.
        m_bar->setClock([this] { return m_clockMs += 1000; });
        // The window is never handed the bar by the tests; this global is the way to it, and it is
        // set while holding the lock that goes with it.
        QMutexLocker locker(&probar_lock);
        probar_wid = m_bar;
    }
    void cleanupTestCase()
    {
        // The hook captures this, so it is removed before the test object goes away.
        TevkMessageBox::setAnswerHook(nullptr);
        delete m_bar;
    }
    void init() { m_boxes.clear(); }

    // The checks are made on the bytes the service recorded: partsOf() takes the body apart, and
    // the zip is saved elsewhere and opened with unzip. The window's own copy is already deleted
    // by then.
    void uploads()
    {
        TevkFakeHttpService service;
        QVERIFY(service.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer accepted;
        // The code has to be the number 1 to count as success; failedUploads() has a row where the
        // text "1" is refused.
        accepted.body = R"({"code":1,"msg":"ok","data":{"file_name":"plate.zip"}})";
        service.setAnswer("POST", "/file/upload", accepted);
        QTemporaryDir dir;
        TevkUpLoadWin win;
        prepare(win, dir);

        for (const QColor& color : {QColor(Qt::red), QColor(Qt::yellow)}) {
            // A second upload, without a new window, sends the scene as it is then.
            m_topColor = color;
            // init() does not run between the two rounds, so boxes and requests are emptied here
            // for the counts of 1 below to speak of this round alone.
            m_boxes.clear();
            service.clearRequests();
            // The first round's success has emptied the text fields and hidden the window, so the
            // second has to fill and show it again. The category is still chosen.
            child<QLineEdit>(win, "modelname_lineedit")->setText("Gear");
            child<QTextEdit>(win, "description_lineedit")->setPlainText("A gear.");
            child<QLineEdit>(win, "dollar_lineedit")->setText("2.5");
            win.show();
            child<QPushButton>(win, "upload_btn")->click();
            // The second time a new slice finishes meanwhile: its name is offered for the next
            // upload, while this one still sends the files it started with.
            const bool sliceMidUpload = color == Qt::yellow;
            // The test has not gone back to the event loop since the press, so this slice arrives
            // early in the upload, and the zip must hold plate.kstl all the same.
            if (sliceMidUpload) {
                writeFile(dir.filePath("bracket.kstl"), "new job");
                win.onSliceNameChanged(dir.filePath("bracket.kstl"), "TORVU 2");
            }
            // Packing, sending and the reply all take place while this line runs the event loop.
            QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 20000);
            QCOMPARE(m_boxes.first(), "Upload|Slice uploaded successfully.");
            QVERIFY(!win.isVisible());
            expectUnlockedWithTexts(win, false, sliceMidUpload ? QString("bracket") : QString());
            QCOMPARE(m_bar->getCaption(), "Ready");
            QCOMPARE(m_bar->getPercent(), 100);
            // Project file and zip go after the reply; the job stays.
            QCOMPARE(filesIn(dir),
                     sliceMidUpload ? (QStringList{"bracket.kstl", "plate.kstl"}) : QStringList{"plate.kstl"});

            QCOMPARE(service.requests().size(), 1);
            const auto parts = partsOf(service.requests().first().body);
            QCOMPARE(parts.keys(), (QList<QByteArray>{"file_md5", "filename", "init", "model_info"}));
            const QByteArray zip = parts.value("filename");
            // toHex() writes lower-case digits, so the digest has to be sent in lower case.
            QCOMPARE(parts.value("file_md5"), QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex());
            QCOMPARE(parts.value("init"), QByteArray("0"));
            const QJsonObject info = QJsonDocument::fromJson(parts.value("model_info")).object();
            QCOMPARE(info.value("model_name").toString(), "Gear");
            // toString() gives an empty string for a JSON number, so these lines also check that
            // the price and the category travel as text.
            QCOMPARE(info.value("model_price").toString(), "2.5");
            QCOMPARE(info.value("model_category").toString(), "8");
            // A second folder keeps got.zip out of dir, whose contents are compared again in the
            // next round.
            QTemporaryDir out;
            writeFile(out.filePath("got.zip"), zip);
            // With -Z1 unzip prints one entry name per line in archive order, so the order of the
            // five entries is checked as well as their names.
            QCOMPARE(QString::fromUtf8(unzip({"-Z1", out.filePath("got.zip")})).split('\n', Qt::SkipEmptyParts),
                     (QStringList{"plate.kstl", "plate.tevk", "scene_all.png", "scene_front.png", "scene_top.png"}));
            const QImage top = QImage::fromData(unzip({"-p", out.filePath("got.zip"), "scene_top.png"}), "PNG");
            QCOMPARE(top.pixelColor(0, 0), color);
            QCOMPARE(unzip({"-p", out.filePath("got.zip"), "plate.kstl"}), QByteArray(200000, 'j'));
        }
    }

    void failedUploads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("redirect");
        // A value of -1 marks a reply that is not cut, 4 one that is cut short.
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("sliceMidUpload"); // a new slice finishes while the upload runs
        const QString network =
            "Upload Error|Failed to connect to the server. Please check your network connection and try again.";
        QTest::newRow("refused by the service")
            << 200 << QByteArray(R"({"code":0,"msg":"m"})") << false << qint64(-1) << "Upload Error|m" << false;
        QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"1","msg":"odd"})") << false << qint64(-1)
                                      << "Upload Error|odd" << false;
        // The expected text is only the beginning of the box, which may go on with the parser's
        // reason; failedUploads() therefore compares with startsWith.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>ok</html>") << false << qint64(-1)
                                  << "Upload Error|Unable to parse the response: " << false;
        // An HTTP error fails the upload even if the body says code 1. With no msg to show, the
        // box names the status; the 413 and 503 rows show that a msg is preferred when there is
        // one.
        QTest::newRow("server error") << 500 << QByteArray(R"({"code":1})") << false << qint64(-1)
                                      << "Upload Error|The service refused the upload (HTTP 500)." << false;
        QTest::newRow("server error, not JSON") << 500 << QByteArray("<html>oops</html>") << false << qint64(-1)
                                                << "Upload Error|The service refused the upload (HTTP 500)." << false;
        QTest::newRow("refused with a reason") << 413 << QByteArray(R"({"code":0,"msg":"File too large"})") << false
                                               << qint64(-1) << "Upload Error|File too large" << false;
        QTest::newRow("server error with a reason") << 503 << QByteArray(R"({"msg":"Down for maintenance"})") << false
                                                    << qint64(-1) << "Upload Error|Down for maintenance" << false;
        // A 307 asks the client to repeat the POST, package included, at another address. The
        // window is expected not to follow and to report it like a lost connection.
        QTest::newRow("redirect") << 307 << QByteArray() << true << qint64(-1) << network << false;
        QTest::newRow("reply cut short") << 200 << QByteArray(R"({"code":1,"msg":"ok"})") << false << qint64(4)
                                         << network << false;
        // The next upload must not send the new slice under the name typed for the old one.
        QTest::newRow("refused, new slice meanwhile")
            << 200 << QByteArray(R"({"code":0,"msg":"m"})") << false << qint64(-1) << "Upload Error|m" << true;
        QTest::newRow("reply cut short, new slice meanwhile")
            << 200 << QByteArray(R"({"code":1,"msg":"ok"})") << false << qint64(4) << network << true;
    }
    void failedUploads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, redirect);
        QFETCH(qint64, cutAfter);
        QFETCH(QString, box);
        QFETCH(bool, sliceMidUpload);
        // The second service is the target of the redirect row and has to stay without a
        // connection in all rows.
        TevkFakeHttpService service, elsewhere;
        QVERIFY(service.start() && elsewhere.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer answer;
        answer.status = status;
        answer.body = body;
        answer.cutAfterBytes = cutAfter;
        if (redirect)
            answer.headers = {{"Location", (elsewhere.baseAddress() + "/file/upload").toUtf8()}};
        service.setAnswer("POST", "/file/upload", answer);
        QTemporaryDir dir;
        TevkUpLoadWin win;
        prepare(win, dir);
        child<QPushButton>(win, "upload_btn")->click();
        // The project file is asked for at the press: the upload is under way from here.
        if (sliceMidUpload) {
            writeFile(dir.filePath("bracket.kstl"), "new job");
            win.onSliceNameChanged(dir.filePath("bracket.kstl"), "TORVU 2");
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 20000);
        QVERIFY2(m_boxes.first().startsWith(box), qPrintable(m_boxes.first()));
        // One request exactly: a failed upload is not sent again without the user asking.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(elsewhere.connectionCount(), 0);
        // Nothing the user typed is lost but a name typed for a slice that is no longer the
        // current one; the window stays for another try.
        QVERIFY(win.isVisible());
        expectUnlockedWithTexts(win, true, sliceMidUpload ? QString("bracket") : QString());
        QCOMPARE(m_bar->getCaption(), "Upload Failed");
        // The project file and the zip are removed after a failure too, so the next try packs
        // afresh.
        QCOMPARE(filesIn(dir),
                 sliceMidUpload ? (QStringList{"bracket.kstl", "plate.kstl"}) : QStringList{"plate.kstl"});
    }

    void progress()
    {
        TevkFakeHttpService service;
        QVERIFY(service.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer never;
        // The request gets no answer, which keeps the upload open until Cancel ends it.
        never.silent = true;
        service.setAnswer("POST", "/file/upload", never);
        QTemporaryDir dir;
        TevkUpLoadWin win;
        prepare(win, dir);
        // Packing is skipped here, so the zip that uploadInfo sends has to be put in place by
        // hand.
        writeFile(dir.filePath("plate.zip"), "zip bytes");
        // Straight to the request, so that the progress reports below come before the network's.
        QVERIFY(QMetaObject::invokeMethod(&win, "uploadInfo", Qt::DirectConnection,
                                          Q_ARG(QString, dir.filePath("plate.zip")), Q_ARG(QByteArray, "{}")));
        // This first caption has a space after the colon and the later ones have none; both are
        // compared literally.
        QCOMPARE(m_bar->getCaption(), "Uploading: 0%");
        QCOMPARE(m_bar->getPercent(), 0);
        QVERIFY(child<QPushButton>(win, "cancel_btn")->isEnabled());
        const auto report = [&win](qlonglong sent, qlonglong total) {
            QVERIFY(QMetaObject::invokeMethod(&win, "OnUploadProgressOne", Qt::DirectConnection, Q_ARG(qlonglong, sent),
                                              Q_ARG(qlonglong, total)));
        };
        report(42, 100);
        QCOMPARE(m_bar->getCaption(), "Uploading:42%");
        QCOMPARE(m_bar->getPercent(), 42);
        // A total of 0 allows no percentage, so the report has to leave the bar at 42.
        report(7, 0);
        QCOMPARE(m_bar->getCaption(), "Uploading:42%");
        report(2, 3); // truncated, not rounded
        QCOMPARE(m_bar->getCaption(), "Uploading:66%");
        // With everything sent the bar already says Ready, although no reply has come.
        report(3, 3);
        QCOMPARE(m_bar->getCaption(), "Ready");
        QCOMPARE(m_bar->getPercent(), 100);
        // Waiting for the reply: the form is readable, a second upload waits, Cancel still works.
        QVERIFY(child<QLineEdit>(win, "modelname_lineedit")->isEnabled());
        QVERIFY(child<QPushButton>(win, "close_btn")->isEnabled());
        QVERIFY(!child<QPushButton>(win, "upload_btn")->isEnabled());
        QVERIFY(child<QPushButton>(win, "cancel_btn")->isEnabled());
        QCOMPARE(child<QLineEdit>(win, "modelname_lineedit")->text(), "Gear");
        child<QPushButton>(win, "cancel_btn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->getCaption(), QString("Upload Canceled"), 10000);
        // A cancel is the user's own choice, so it is shown on the bar and not in a box.
        QVERIFY(m_boxes.isEmpty());
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("duringPacking");
        QTest::newRow("while the reply is awaited") << false;
        QTest::newRow("while packing") << true;
    }
    void cancel()
    {
        QFETCH(bool, duringPacking);
        TevkFakeHttpService service;
        QVERIFY(service.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer never;
        never.silent = true;
        service.setAnswer("POST", "/file/upload", never);
        QTemporaryDir dir;
        TevkUpLoadWin win;
        prepare(win, dir);
        // The spy is created before the press so that it cannot miss the signal.
        QSignalSpy packing(&win, &TevkUpLoadWin::compressFromDevice);
        child<QPushButton>(win, "upload_btn")->click();
        if (duringPacking) {
            // Whether the worker stops midway or has just finished, nothing is sent.
            QTRY_COMPARE_WITH_TIMEOUT(packing.count(), 1, 10000);
            child<QPushButton>(win, "cancel_btn")->click();
        } else {
            // Once the request is recorded the package has arrived, and only the reply is
            // outstanding.
            QTRY_COMPARE_WITH_TIMEOUT(service.requests().size(), 1, 20000);
            child<QPushButton>(win, "cancel_btn")->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->getCaption(), QString("Upload Canceled"), 10000);
        QTRY_VERIFY(child<QPushButton>(win, "upload_btn")->isEnabled());
        if (duringPacking) {
            // A request that must not come cannot be waited for, so a late one gets 200 ms to show
            // itself. Counting connections also catches one that was opened without a complete
            // request.
            QTest::qWait(200);
            QCOMPARE(service.connectionCount(), 0);
        }
        QVERIFY(m_boxes.isEmpty());
        QVERIFY(win.isVisible());
        expectUnlockedWithTexts(win, true);
        QCOMPARE(filesIn(dir), QStringList{"plate.kstl"});
    }

    void packageCannotTakeItsName()
    {
        // The zip's name is taken by a folder: the packing fails after writing, as on a full disk.
        TevkFakeHttpService service;
        QVERIFY(service.start());
        TevkCloudAddress::setBase(service.baseAddress());
        QTemporaryDir dir;
        // The inner folder keeps plate.zip from being empty, so it cannot be cleared away by a
        // plain directory removal.
        QVERIFY(QDir(dir.path()).mkpath("plate.zip/inside"));
        TevkUpLoadWin win;
        prepare(win, dir);
        child<QPushButton>(win, "upload_btn")->click();
        // This failure is reported in the window's error label, so the test waits for the button
        // to be usable again and not for a box.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(win, "upload_btn")->isEnabled(), 20000);
        QVERIFY2(child<QLabel>(win, "error_label")->text().startsWith("The package could not be "),
                 qPrintable(child<QLabel>(win, "error_label")->text()));
        QCOMPARE(service.connectionCount(), 0);
        expectUnlockedWithTexts(win, true);
        // The plate.zip listed here is the blocking folder itself; the project file is gone.
        QCOMPARE(filesIn(dir), (QStringList{"plate.kstl", "plate.zip"}));
        QVERIFY(QFileInfo(dir.filePath("plate.zip")).isDir());
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included after it for the
// meta object to be compiled in.
TEVK_TEST_MAIN(TestNetUploadWin)
#include "tst_net_upload_win.moc"
