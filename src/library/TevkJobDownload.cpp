/*
 * Runs one resumable HTTP download through three reply signals. The headers are judged first:
 * onMetaData sets m_accepted once the answer fits the partial file, and onReadyRead writes only
 * after that. Errors go through fail, which stores the text and aborts, so that onFinished remains
 * the place where a started request is closed and its outcome chosen. m_offset plus m_written is
 * the position in the whole file and is held against m_total on the way and at the end.
 */
#include "TevkJobDownload.h"

#include "TevkCloudAddress.h"
#include "TevkStoreImpl.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace {
// Enough to keep the network busy between two writes, small enough to keep memory flat.
constexpr qint64 kReadBufferBytes = 1 << 20;
} // namespace

TevkJobDownload::TevkJobDownload(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // A redirect is not followed, so it arrives as a 3xx status, which onMetaData turns down.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

TevkJobDownload::~TevkJobDownload()
{
    // The reply is disconnected before the abort: abort emits finished at once, and that must not
    // run onFinished or reach the owner from a half destroyed object.
    if (m_reply) {
        m_stopped = true;
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_partial.close();
}

bool TevkJobDownload::start(const QUrl& url, const QString& finalPath)
{
    // This refusal sends no signal, since finished still belongs to the download that is running.
    if (m_reply)
        return false;
    m_finalPath = finalPath;
    m_partial.setFileName(partialPath(finalPath));
    // The size on disk is the resume point, 0 without a partial file. With 1000 bytes there the
    // request asks for "bytes=1000-".
    m_offset = QFileInfo(m_partial.fileName()).exists() ? QFileInfo(m_partial.fileName()).size() : 0;
    m_written = 0;
    m_total = -1;
    m_accepted = false;
    m_cancelled = false;
    m_stopped = false;
    m_error.clear();
    if (!url.isValid() || !TevkCloudAddress::isAcceptable(url)) {
        // Sent from the event loop, so the caller has the false return in hand before the signal
        // comes.
        QTimer::singleShot(0, this, [this] { emit finished(Outcome::Failed, TevkStore::Impl::refusedMessage()); });
        return false;
    }
    QNetworkRequest request = TevkStore::Impl::makeRequest(url, QByteArray());
    request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + "-");
    m_reply = m_manager->get(request);
    // Once this much is waiting unread, the reply stops taking more from the network until
    // onReadyRead drains it.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &TevkJobDownload::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &TevkJobDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TevkJobDownload::onFinished);
    return true;
}

void TevkJobDownload::cancel()
{
    if (!m_reply)
        return;
    // Set before the abort, because onFinished runs inside that call and reads the flag to choose
    // the outcome.
    m_cancelled = true;
    // The abort finishes the reply at once, so no chunk arrives after the file is gone.
    m_reply->abort();
    m_partial.close();
    QFile::remove(m_partial.fileName());
}

void TevkJobDownload::stop()
{
    if (!m_reply)
        return;
    m_stopped = true;
    m_reply->abort();
}

// Abort leads straight into onFinished, which reports m_error, so the text must be stored first.
// The first error is kept, as later ones tend to follow from it. Clearing m_accepted keeps
// onFinished from writing the remaining bytes.
void TevkJobDownload::fail(const QString& error)
{
    if (m_error.isEmpty())
        m_error = error;
    m_accepted = false;
    if (m_reply)
        m_reply->abort();
}

void TevkJobDownload::onMetaData()
{
    if (!m_reply || m_accepted || !m_error.isEmpty())
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // No HTTP status yet means there is nothing to judge; a later signal or onFinished decides.
    if (status == 0)
        return;
    if (status == 206) {
        // "bytes <first>-<last>/<whole size>": the rest of the file from exactly the partial size.
        static const QRegularExpression range(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
        const QRegularExpressionMatch m =
            range.match(QString::fromLatin1(m_reply->rawHeader("Content-Range")).trimmed());
        bool ok1 = false, ok2 = false, ok3 = false;
        const qint64 first = m.hasMatch() ? m.captured(1).toLongLong(&ok1) : -1;
        const qint64 last = m.hasMatch() ? m.captured(2).toLongLong(&ok2) : -1;
        const qint64 whole = m.hasMatch() ? m.captured(3).toLongLong(&ok3) : -1;
        bool lengthOk = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthOk);
        // For a partial file of 1000 bytes and a whole of 5000, "bytes 1000-4999/5000" passes,
        // with a length of 4000 if one is given. Another first byte would leave a gap or an
        // overlap in the file, and an earlier last byte would leave it short.
        if (!ok1 || !ok2 || !ok3 || first != m_offset || last != whole - 1 || whole <= first ||
            (lengthOk && length != last - first + 1))
            return fail(tr("The server sent another part of the file than asked for."));
        m_total = whole;
    } else if (status == 200) {
        // The whole file again: what the partial file holds is replaced.
        bool ok = false;
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (!ok || length < 0)
            return fail(tr("The server did not announce the size of the file."));
        // Counting restarts at 0, so resumeOffset() no longer gives the old partial size after
        // such an answer.
        m_offset = 0;
        m_total = length;
        if (m_partial.exists() && !m_partial.resize(0))
            return fail(tr("The partial file could not be emptied: %1").arg(m_partial.errorString()));
    } else {
        return fail(tr("The server answered %1.").arg(status));
    }
    if (m_total > maxJobBytes())
        return fail(tr("The file is larger than a print job can be."));
    // Append puts the bytes of a 206 answer behind those already there; for a 200 answer the file
    // is empty or new by now.
    if (!m_partial.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(tr("The file could not be written: %1").arg(m_partial.errorString()));
    m_accepted = true;
    emit progress(m_offset, m_total);
}

void TevkJobDownload::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_accepted) {
        // Nothing of an answer that was not accepted reaches the disk.
        if (!m_error.isEmpty() || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 0)
            m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = m_reply->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        // Checked before the write, so the file cannot grow past the announced size: at 5000 of
        // 5000 bytes, one more gives 5001 and fails.
        if (m_offset + m_written + n > m_total)
            return fail(tr("The server sent more than the announced %1 bytes.").arg(m_total));
        if (m_partial.write(buffer, n) != n)
            return fail(tr("The file could not be written: %1").arg(m_partial.errorString()));
        m_written += n;
    }
    // On disk before the next chunk: a cut or a crash leaves exactly what arrived.
    if (!m_partial.flush())
        return fail(tr("The file could not be written: %1").arg(m_partial.errorString()));
    emit progress(m_offset + m_written, m_total);
}

void TevkJobDownload::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // What arrived before a cut is part of the file and is kept for the resume.
    if (m_accepted && m_error.isEmpty() && !m_cancelled)
        onReadyRead();
    // Cleared before any outcome is sent, so a slot of finished can call start again at once.
    m_reply = nullptr;
    reply->deleteLater();
    m_partial.close();
    if (m_cancelled)
        return end(Outcome::Cancelled, QString());
    if (m_stopped)
        return end(Outcome::Cancelled, QString());
    if (!m_error.isEmpty())
        return end(Outcome::Failed, m_error);
    if (reply->error() != QNetworkReply::NoError)
        return end(Outcome::Failed, reply->errorString());
    if (!m_accepted)
        return end(
            Outcome::Failed,
            tr("The server answered %1.").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
    // The file is closed by now, so its size includes all that was written. A short file keeps its
    // temporary name and serves the next resume.
    const qint64 onDisk = QFileInfo(m_partial.fileName()).size();
    if (onDisk != m_total)
        return end(Outcome::Failed, tr("The download ended after %1 of %2 bytes.").arg(onDisk).arg(m_total));
    // An existing file of the final name is not replaced; the download then fails and the complete
    // partial file stays.
    if (QFileInfo::exists(m_finalPath) || !QFile::rename(m_partial.fileName(), m_finalPath))
        return end(Outcome::Failed, tr("The downloaded file could not be named %1.").arg(m_finalPath));
    end(Outcome::Finished, QString());
}

void TevkJobDownload::end(Outcome outcome, const QString& error)
{
    emit finished(outcome, error);
}
