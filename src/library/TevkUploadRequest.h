#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class TevkUploadBody;

// The multipart form that carries a model package to the service: four form-data parts in a
// fixed order (file_md5, filename with the zip, model_info, init) between delimiters of the
// boundary below. The zip is streamed from the disk; its MD5 is computed in one streamed pass
// before the request starts.
class TevkUploadRequest
{
public:
    static QByteArray boundary();    // "----Tevk3dZUReroBoundary"
    static QByteArray contentType(); // "multipart/form-data; boundary=" + boundary()

    // The upload operation on the configured cloud base; empty when that base is refused.
    static QUrl address();

    // The zip's name as the form's file name: no folder, and nothing that could end the quoted
    // value or the header line (double quotes, CR, LF).
    static QString partFileName(const QString& zipPath);
    // 32 lower-case hex digits of the file's MD5, read in blocks; empty when it cannot be read.
    static QByteArray fileMd5(const QString& path, QString* error = nullptr);

    // The body's bytes before the zip's and after them.
    static QByteArray head(const QByteArray& md5Hex, const QString& zipPath);
    static QByteArray tail(const QByteArray& info);

    // The whole body as a device (not yet open); null with the reason when the zip cannot be read.
    // md5Hex, when known, spares the pass over the zip.
    static TevkUploadBody* makeBody(const QString& zipPath, const QByteArray& info, QString* error = nullptr,
                                    const QByteArray& md5Hex = QByteArray());

    // Posts the package to url through manager: redirects are not followed (the body would go
    // to another host), no cookies, no cache. The body belongs to the reply. Null with the reason
    // when the zip cannot be read or the address is empty.
    static QNetworkReply* post(QNetworkAccessManager& manager, const QUrl& url, const QString& zipPath,
                               const QByteArray& info, QString* error = nullptr,
                               const QByteArray& md5Hex = QByteArray());
};
