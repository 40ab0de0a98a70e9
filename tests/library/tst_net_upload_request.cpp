/*
 * Compares the multipart body of a model upload byte for byte with a stored golden file, then
 * checks that a local service receives the same bytes when the body is posted. The body is a
 * readable device built from a zip path and the model's JSON, so it is also read in pieces and
 * after seeks. The network tests set the base in TevkCloudAddress before they ask for the upload
 * address, which is derived from it. The golden file, the zip and the JSON fixture belong
 * together: changing one means renewing the golden file.
 */
#include "TevkCloudAddress.h"
#include "TevkFakeHttpService.h"
#include "TevkTestEnv.h"
#include "TevkUploadBody.h"
#include "TevkUploadRequest.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

namespace {
// Gives an empty array when the file cannot be opened, so a caller has to rule that out before
// trusting a comparison with it.
QByteArray readFixture(const QString& name)
{
    QFile file(QStringLiteral(TEVK_FIXTURES_DIR "/upload/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The upload code opens the zip itself and takes the part's name from the path, so it needs a path
// and not the bytes.
QString fixturePath(const QString& name)
{
    return QStringLiteral(TEVK_FIXTURES_DIR "/upload/") + name;
}
} // namespace

// The multipart request of a model upload: its bytes, and what reaches the service.
class TestNetUploadRequest : public QObject
{
    Q_OBJECT

private slots:
    // Sends QStandardPaths to its test locations, so a run does not touch the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void bodyMatchesTheGoldenFile()
    {
        const QByteArray golden = readFixture("body.golden");
        QVERIFY(!golden.isEmpty());
        QString error;
        std::unique_ptr<TevkUploadBody> body(
            TevkUploadRequest::makeBody(fixturePath("part.zip"), readFixture("model_info.json"), &error));
        QVERIFY2(body, qPrintable(error));
        QVERIFY(body->open(QIODevice::ReadOnly));
        // The size is compared before anything is read, because the request announces it as its
        // content length.
        QCOMPARE(body->size(), qint64(golden.size()));
        const QByteArray all = body->readAll();
        QCOMPARE(all, golden);
        QVERIFY(body->atEnd());
    }

    // Reading single bytes stops at each offset, including both sides of the joins between headers
    // and zip; the larger pieces make one read span such a join.
    void bodyReadsTheSameInAnyPieces_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("bytes") << 1;
        QTest::newRow("odd") << 7;
        QTest::newRow("across the zip") << 300;
    }
    void bodyReadsTheSameInAnyPieces()
    {
        QFETCH(int, piece);
        const QByteArray golden = readFixture("body.golden");
        std::unique_ptr<TevkUploadBody> body(
            TevkUploadRequest::makeBody(fixturePath("part.zip"), readFixture("model_info.json")));
        QVERIFY(body && body->open(QIODevice::ReadOnly));
        QByteArray pieces;
        while (!body->atEnd()) {
            const QByteArray next = body->read(piece);
            // An empty read while atEnd() is still false would otherwise keep this loop running
            // forever.
            QVERIFY(!next.isEmpty());
            pieces += next;
        }
        QCOMPARE(pieces, golden);
        // Rewound, as the network layer does when it sends the request again.
        QVERIFY(body->seek(golden.size() / 2));
        QCOMPARE(body->readAll(), golden.mid(golden.size() / 2));
        QVERIFY(body->reset());
        QCOMPARE(body->readAll(), golden);
        // One past the size is refused; a position beyond the last byte has nothing to send.
        QVERIFY(!body->seek(golden.size() + 1));
    }

    // Quotes would end the quoted file name early and a line break would start a header of its
    // own, so both are dropped: a"b".zip becomes ab.zip. Other characters stay and are written as
    // UTF-8.
    void fileNameOfThePart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder dropped") << "/home/u/.local/x/part.zip"
                                        << "part.zip";
        QTest::newRow("quotes") << "/t/a\"b\".zip"
                                << "ab.zip";
        QTest::newRow("line breaks") << "/t/a\r\nX-Injected: 1.zip"
                                     << "aX-Injected: 1.zip";
        QTest::newRow("unicode kept") << QString::fromUtf8("/t/Zahnrad-Ω.zip") << QString::fromUtf8("Zahnrad-Ω.zip");
    }
    void fileNameOfThePart()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(TevkUploadRequest::partFileName(path), name);
        const QByteArray head = TevkUploadRequest::head("0123", path);
        QVERIFY(head.contains("; filename=\"" + name.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n"));
        // Exactly the header lines of the two parts, whatever the name held.
        QCOMPARE(head.count("\r\n"), 8);
    }

    void md5IsOfTheZipBytes()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("big.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes(3 * (1 << 20) + 11, 'z'); // more than one read of the streamed pass
        // The zero byte near the start catches a hash that treats the data as text and stops after
        // five bytes.
        bytes[5] = '\0';
        file.write(bytes);
        // Closing writes out what is still buffered; before that fileMd5() could read a shorter
        // file.
        file.close();
        QCOMPARE(TevkUploadRequest::fileMd5(file.fileName()),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        QString error;
        QVERIFY(TevkUploadRequest::fileMd5(dir.filePath("missing.zip"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // A missing file and an empty path both give no body at all, and the error argument may be
        // left out.
        QVERIFY(!TevkUploadRequest::makeBody(dir.filePath("missing.zip"), "{}"));
        QVERIFY(!TevkUploadRequest::makeBody(QString(), "{}"));
    }

    void postsTheBodyToTheService()
    {
        TevkFakeHttpService service;
        QVERIFY(service.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer answer;
        answer.body = R"({"code":1,"data":{"file_name":"part.zip"}})";
        service.setAnswer("POST", "/file/upload", answer);

        QNetworkAccessManager manager;
        QString error;
        QNetworkReply* reply = TevkUploadRequest::post(manager, TevkUploadRequest::address(), fixturePath("part.zip"),
                                                       readFixture("model_info.json"), &error);
        QVERIFY2(reply, qPrintable(error));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(service.requests().size(), 1);
        const TevkFakeHttpService::Request& request = service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/file/upload"));
        QCOMPARE(request.headers.value("content-type"),
                 QByteArray("multipart/form-data; boundary=----Tevk3dZUReroBoundary"));
        // The length sent is that of the whole body, headers and closing boundary included, not
        // that of the zip.
        QCOMPARE(request.headers.value("content-length"), QByteArray::number(readFixture("body.golden").size()));
        // The upload carries neither cookies nor credentials.
        QVERIFY(!request.headers.contains("cookie"));
        QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(request.body, readFixture("body.golden"));
        reply->deleteLater();
    }

    void aRedirectIsNotFollowed()
    {
        TevkFakeHttpService service;
        TevkFakeHttpService elsewhere;
        QVERIFY(service.start() && elsewhere.start());
        TevkCloudAddress::setBase(service.baseAddress());
        TevkFakeHttpService::Answer moved;
        moved.status = 307; // would keep the method and the body
        moved.headers = {{"Location", (elsewhere.baseAddress() + "/file/upload").toUtf8()}};
        service.setAnswer("POST", "/file/upload", moved);
        // The second service would accept the upload, so a followed redirect would succeed and
        // show up in its connection count.
        elsewhere.setAnswer("POST", "/file/upload", TevkFakeHttpService::Answer{});

        QNetworkAccessManager manager;
        manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy); // the request's own policy wins
        QNetworkReply* reply =
            TevkUploadRequest::post(manager, TevkUploadRequest::address(), fixturePath("part.zip"), "{}");
        QVERIFY(reply);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        // The redirect itself is the final result, and the caller sees its status.
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
        // Leaves time for a late connection, since a count of zero right after finished() would
        // prove little.
        QTest::qWait(100);
        QCOMPARE(elsewhere.connectionCount(), 0);
        reply->deleteLater();
    }

    void refusedAddress()
    {
        // Plain http to another machine: the package is not sent at all.
        TevkCloudAddress::setBase("http://uploads.example.org");
        // An empty address is how a refused base is reported; post() then returns no reply and
        // fills in the error.
        QVERIFY(TevkUploadRequest::address().isEmpty());
        QNetworkAccessManager manager;
        QString error;
        QVERIFY(!TevkUploadRequest::post(manager, TevkUploadRequest::address(), fixturePath("part.zip"), "{}", &error));
        QVERIFY(!error.isEmpty());
        // Over https another machine is accepted. The base keeps its own path, and its trailing
        // slash is not doubled.
        TevkCloudAddress::setBase("https://uploads.example.org/api/");
        QCOMPARE(TevkUploadRequest::address(), QUrl("https://uploads.example.org/api/file/upload"));
    }
};

TEVK_TEST_MAIN(TestNetUploadRequest)
#include "tst_net_upload_request.moc"
