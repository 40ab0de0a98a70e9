/*
 * Builds the upload form as bytes around the zip and posts it. post() gets a body from makeBody(),
 * which puts head() and tail() around the file and computes the MD5 unless the caller brings one;
 * it then opens the body, sets the length header and hands the body to the reply. The delimiter,
 * the content type and the closing line all take their text from boundary(), so they cannot drift
 * apart.
 */
#include "TevkUploadRequest.h"

#include "TevkCloudAddress.h"
#include "TevkSharedConstants.h"
#include "TevkStoreImpl.h"
#include "TevkUploadBody.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

QByteArray delimiter()
{
    return QByteArrayLiteral("--") + TevkUploadRequest::boundary() + kCrLf;
}

// Opens a part: the delimiter, the header line and the blank line that ends the headers. The
// caller appends the value and its closing CRLF.
QByteArray field(const char* name)
{
    return delimiter() + QByteArrayLiteral("Content-Disposition: form-data; name=\"") + name + QByteArrayLiteral("\"") +
           kCrLf + kCrLf;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}
} // namespace

QByteArray TevkUploadRequest::boundary()
{
    return QByteArrayLiteral("----Tevk3dZUReroBoundary");
}

QByteArray TevkUploadRequest::contentType()
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary();
}

QUrl TevkUploadRequest::address()
{
    return TevkCloudAddress::endpoint(TevkSharedConstants::PATH_FILE_UPLOAD);
}

QString TevkUploadRequest::partFileName(const QString& zipPath)
{
    QString name = QFileInfo(zipPath).fileName();
    name.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return name;
}

QByteArray TevkUploadRequest::fileMd5(const QString& path, QString* error)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return QByteArray();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0) {
            setError(error, file.errorString());
            return QByteArray();
        }
        if (got == 0)
            break;
        // The cast to int cannot overflow, as a read returns at most the 1 MiB chunk.
        hash.addData(chunk.constData(), int(got));
    }
    return hash.result().toHex();
}

QByteArray TevkUploadRequest::head(const QByteArray& md5Hex, const QString& zipPath)
{
    return field("file_md5") + md5Hex + kCrLf + delimiter() +
           QByteArrayLiteral("Content-Disposition: form-data; name=\"filename\"; filename=\"") +
           partFileName(zipPath).toUtf8() + QByteArrayLiteral("\"") + kCrLf +
           QByteArrayLiteral("Content-Type: application/octet-stream") + kCrLf + kCrLf;
}

QByteArray TevkUploadRequest::tail(const QByteArray& info)
{
    // The first CRLF ends the zip's part, since the file's bytes carry no line end of their own.
    // The last delimiter has two more hyphens after the boundary, which tells the receiver that no
    // part follows.
    return kCrLf + field("model_info") + info + kCrLf + field("init") + QByteArrayLiteral("0") + kCrLf +
           QByteArrayLiteral("--") + boundary() + QByteArrayLiteral("--") + kCrLf;
}

TevkUploadBody* TevkUploadRequest::makeBody(const QString& zipPath, const QByteArray& info, QString* error,
                                            const QByteArray& md5Hex)
{
    QString reason;
    // A digest passed in is used as it is and not compared with the file, so it must belong to
    // this very zip.
    const QByteArray md5 = md5Hex.isEmpty() ? fileMd5(zipPath, &reason) : md5Hex;
    if (md5.isEmpty()) {
        setError(error, reason);
        return nullptr;
    }
    return new TevkUploadBody(head(md5, zipPath), zipPath, tail(info));
}

QNetworkReply* TevkUploadRequest::post(QNetworkAccessManager& manager, const QUrl& url, const QString& zipPath,
                                       const QByteArray& info, QString* error, const QByteArray& md5Hex)
{
    if (url.isEmpty()) {
        setError(error, TevkStore::Impl::refusedMessage());
        return nullptr;
    }
    TevkUploadBody* body = makeBody(zipPath, info, error, md5Hex);
    if (!body)
        return nullptr;
    // The body has no parent until the reply exists, so a failed open must delete it here.
    if (!body->open(QIODevice::ReadOnly)) {
        setError(error, body->errorString());
        delete body;
        return nullptr;
    }
    QNetworkRequest request = TevkStore::Impl::makeRequest(url, contentType());
    // Read only after open(), because the file's size is part of the sum from then on.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QNetworkReply* reply = manager.post(request, body);
    // The network layer reads the body while the request runs, so it has to live as long as the
    // reply and goes with it.
    body->setParent(reply);
    return reply;
}
