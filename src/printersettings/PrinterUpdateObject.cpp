/*
 * Drives a firmware update as a chain of asynchronous steps: a paused start, a download into a
 * temporary file, a header record sent through the panel, and, once the printer answers it
 * favourably, a SendFileThread for the file itself. A redirect goes back to the first step with a
 * new address. Failures meet in fail(), whose m_failed flag makes callbacks that arrive later
 * return early. Download and transfer share one progress scale of twice the file size, so each
 * takes half of the bar.
 */
#include "PrinterUpdateObject.h"

#include "SendFileThread.h"
#include "TevkCloudAddress.h"
#include "TevkDefaltProgressHandler.h"
#include "TevkMessageBox.h"
#include "TevkPrintProcessWid.h"
#include "TevkStoreHttpOper.h"

#include <QDebug>
#include <QSslSocket>
#include <QTimer>

#include <cstring>

namespace {
// Read when initDownfile() arms its timer, so a change affects later starts, not a pause already
// running.
int s_startPauseMs = 1000;
// The header record carries the size in 32 bits.
constexpr qint64 kMaxFirmwareBytes = qint64(0xFFFFFFFFu);
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Other 3xx codes, 303 among them, are not followed: httpFinished() treats them as a failed
// download.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 307 || status == 308;
}
} // namespace

void PrinterUpdateObject::setStartPauseMs(int ms)
{
    s_startPauseMs = ms;
}

PrinterUpdateObject::PrinterUpdateObject(QString url, TevkPrintProcessWid* panel, QObject* parent)
    : QObject(parent), m_url(std::move(url)), m_pPanel(panel)
{
    // This only arms a timer, so the panel's replies are connected before a request can start.
    initDownfile();
    initConn();
}

PrinterUpdateObject::~PrinterUpdateObject()
{
    // The connection to the thread is direct, so its stop flag is set before the delete below,
    // which then blocks until run() returns, normally within one pause between chunks.
    emit sig_setThreadRunning(false);
    // The thread sends through the panel: it must end before the panel can go.
    delete m_pThread;
    m_pThread = nullptr;
    dropReply();
    if (m_tempFile.isOpen()) {
        m_tempFile.close();
        m_tempFile.remove();
    }
    delete m_pProgress;
}

void PrinterUpdateObject::stopTransfer()
{
    emit sig_setThreadRunning(false);
}

void PrinterUpdateObject::initConn()
{
    const bool connected =
        bool(connect(m_pPanel, qOverload<UPDATE_COMMAND, void*, int>(&TevkPrintProcessWid::sig_recevicedCommand), this,
                     &PrinterUpdateObject::handleUpdateCommand));
    qDebug() << "firmware update replies connected:" << connected;
}

void PrinterUpdateObject::initWidget()
{
    initDownfile();
}

void PrinterUpdateObject::initDownfile()
{
    // A redirect comes through here again. The old handler is deleted then, so a pointer taken
    // from progress() earlier must not be kept.
    delete m_pProgress;
    m_pProgress = new TevkDefaltProgressHandler(nullptr);
    m_pProgress->title = tr("Updating:");
    m_pProgress->step = 1;
    m_pProgress->stepCount = 1;
    // A pause, not a sleep: the GUI keeps running while the printer settles.
    QTimer::singleShot(s_startPauseMs, this, &PrinterUpdateObject::startRequest);
}

QString PrinterUpdateObject::fileNameOf(const QUrl& url)
{
    // Decoding comes first, so that an encoded separator is cut like a plain one. For the path
    // "/fw/..%5C..image.bin" the decoded backslash becomes a slash, the last segment is
    // "..image.bin", and dropping its two leading dots leaves "image.bin". A path that ends in a
    // slash gives an empty name, which startRequest() treats as a failed download.
    QString path = url.path(QUrl::FullyDecoded);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    name = name.mid(dots);
    name.remove(QChar(0));
    return name;
}

QByteArray PrinterUpdateObject::headerRecord(quint32 size, const QByteArray& md5)
{
    // Layout: four bytes of size, most significant first, then up to 32 characters of MD5 text,
    // then zeros. A size of 70000 (0x00011170) is written as 00 01 11 70; the last four of the 40
    // bytes stay zero.
    QByteArray record(kHeaderBytes, '\0');
    for (int i = 0; i < 4; ++i)
        record[i] = char((size >> (24 - 8 * i)) & 0xFF);
    std::memcpy(record.data() + 4, md5.constData(), size_t(qMin(md5.size(), 32)));
    return record;
}

QString PrinterUpdateObject::firmwarePath() const
{
    return m_folder.path() + QLatin1Char('/') + m_fileName;
}

QString PrinterUpdateObject::tempPath() const
{
    return firmwarePath() + QStringLiteral("_tmp");
}

bool PrinterUpdateObject::transferRunning() const
{
    // m_pThread stays set after the transfer has ended, so the pointer alone does not mean that
    // one is running.
    return m_pThread && m_pThread->isRunning();
}

void PrinterUpdateObject::startRequest()
{
    if (m_failed)
        return;
    const QUrl url(m_url, QUrl::TolerantMode);
    m_fileName = fileNameOf(url);
    if (m_fileName.isEmpty()) {
        failDownload();
        return;
    }
    // Without its folder the path would fall back to the root: no download at all then.
    if (!m_folder.isValid()) {
        failFile();
        return;
    }
    QFile::remove(tempPath());
    m_tempFile.setFileName(tempPath());
    if (!m_tempFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failFile();
        return;
    }
    // A redirect runs this function again, so hash and counters must start afresh for the new
    // body. m_redirects is left alone, because its limit applies to the whole chain.
    m_hash.reset();
    m_counted = 0;
    m_progressed = 0;
    m_scale = 0;
    m_announced = -1;
    m_pReply = TevkStore::HttpOper::getInstance()->requireDownloadFile(m_url);
    QNetworkReply* reply = m_pReply;
    // Bounded: each arrival is written and hashed in a slice the GUI thread does not notice.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::errorOccurred, this, &PrinterUpdateObject::onDownError);
    connect(reply, &QNetworkReply::downloadProgress, this, &PrinterUpdateObject::updateDataReadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &PrinterUpdateObject::httpReadyRead);
    connect(reply, &QNetworkReply::finished, this, &PrinterUpdateObject::httpFinished);
    connect(reply, &QNetworkReply::redirected, this, &PrinterUpdateObject::onRedirected);
    qDebug().noquote() << "firmware download:" << m_url << "valid" << url.isValid();
    // Asking for the TLS library loads it: only when the download needs it anyway.
    if (url.scheme() == QLatin1String("https"))
        qDebug().noquote() << "SSL" << QSslSocket::supportsSsl() << QSslSocket::sslLibraryBuildVersionString()
                           << QSslSocket::sslLibraryVersionString();
}

void PrinterUpdateObject::dropReply()
{
    if (!m_pReply)
        return;
    QNetworkReply* reply = m_pReply;
    // The pointer is cleared and the signals are cut before abort(), which emits finished() at
    // once and would otherwise re-enter httpFinished(). Deletion is deferred because the caller
    // may be running inside one of this reply's own signals.
    m_pReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void PrinterUpdateObject::httpReadyRead()
{
    QNetworkReply* reply = m_pReply;
    if (!reply || m_failed)
        return;
    // Read even when the bytes are then thrown away: the read buffer is bounded, and a redirect's
    // body left in it could stall the reply.
    const QByteArray bytes = reply->readAll();
    // Only the final answer is the firmware; a redirect's body is not.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    if (m_announced < 0 && reply->hasRawHeader("Content-Length"))
        m_announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Checked before writing, so the temporary file never grows past the limits. With 5000 bytes
    // announced and 4000 counted, an arrival of 1500 makes 5500 and ends the download.
    const qint64 total = m_counted + bytes.size();
    if (total > kMaxFirmwareBytes || (m_announced >= 0 && total > m_announced) || m_announced > kMaxFirmwareBytes) {
        failDownload();
        return;
    }
    if (m_tempFile.write(bytes) != bytes.size()) {
        failFile();
        return;
    }
    // Hash and count advance only after a complete write, so both describe exactly the bytes in
    // the file.
    m_hash.addData(bytes);
    m_counted = total;
}

void PrinterUpdateObject::updateDataReadProgress(qint64 received, qint64 total)
{
    // Without a total there is no fraction to show; the bar keeps what it read.
    if (total <= 0 || m_failed)
        return;
    m_progressed = received;
    // Doubling leaves the upper half to the transfer. With a total of 6000 the scale is 12000:
    // 3000 bytes received show 0.25, and the finished download shows 0.5.
    m_scale = 2 * total;
    m_pProgress->update(float(double(received) / double(m_scale)));
}

void PrinterUpdateObject::onDownError(QNetworkReply::NetworkError code)
{
    if (m_failed)
        return;
    QNetworkReply* reply = m_pReply;
    if (reply)
        qDebug() << "firmware download failed:" << code
                 << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() << reply->errorString();
    // fail() disconnects the reply, so the finished() that follows an error does not reach
    // httpFinished().
    failDownload();
}

void PrinterUpdateObject::onRedirected(QUrl url)
{
    qDebug() << "firmware download redirected to" << url;
}

void PrinterUpdateObject::httpFinished()
{
    QNetworkReply* reply = m_pReply;
    if (!reply || m_failed)
        return;
    qDebug() << "firmware reply:" << reply->rawHeader("Server") << reply->rawHeader("Content-Type")
             << reply->rawHeader("Content-Length") << reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status)) {
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // A relative target such as "/v2/image.bin" keeps the scheme and host of the current
        // address. The check below is made on the resolved address.
        const QUrl next = QUrl(m_url, QUrl::TolerantMode).resolved(target);
        // Counted before the comparison: the third redirect is still followed, the fourth is
        // refused.
        ++m_redirects;
        if (target.isEmpty() || m_redirects > kMaxRedirects || !TevkCloudAddress::isAcceptable(next)) {
            qWarning().noquote() << "Firmware redirect not followed:" << next.toString();
            failDownload();
            return;
        }
        // The next address may yield another file name, so the old temporary file is removed here,
        // while its name is still known.
        dropReply();
        m_tempFile.close();
        m_tempFile.remove();
        m_url = next.toString();
        initDownfile();
        return;
    }
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        failDownload();
        return;
    }
    dropReply();
    m_tempFile.close();
    // An empty body is reported as a file fault, ahead of the length check, even if a length was
    // announced.
    if (m_counted == 0) {
        failFile();
        return;
    }
    // A body shorter than announced is a cut download, whatever the transport said.
    if (m_announced >= 0 && m_counted != m_announced) {
        failDownload();
        return;
    }
    // QFile::rename() does not overwrite an existing file, so the target has to be gone first.
    QFile::remove(firmwarePath());
    if (!m_tempFile.rename(firmwarePath())) {
        failFile();
        return;
    }
    m_md5 = QString::fromLatin1(m_hash.result().toHex());
    // The cast loses nothing: httpReadyRead() keeps m_counted within 32 bits.
    const QByteArray record = headerRecord(quint32(m_counted), m_md5.toLatin1());
    // Set before the signal goes out, so that a reply delivered during the emit is already
    // accepted.
    m_announcedHeader = true;
    emit m_pPanel->sendUpdateCommand(UPDATE_FIRMWARE_HEADER, record);
}

void PrinterUpdateObject::handleUpdateCommand(UPDATE_COMMAND commtype, void* data, int dataSize)
{
    // The panel's update replies all arrive here. Only a header reply that follows our own header
    // counts, and an existing thread makes a repeated reply harmless: one header starts one
    // transfer.
    if (commtype != UPDATE_FIRMWARE_HEADER || !m_announcedHeader || m_pThread || m_failed)
        return;
    const auto* bytes = static_cast<const char*>(data);
    // A nonzero first byte means accepted; a null pointer, an empty reply or a zero byte is a
    // refusal.
    if (!bytes || dataSize <= 0 || bytes[0] == 0) {
        qDebug() << "data";
        fail(tr("Firmware Upgrade Error"), tr("The printer did not accept the firmware. Please try again later."));
        return;
    }
    m_pThread = new SendFileThread(firmwarePath(), m_pPanel);
    // The thread emits this and sig_failed from run(). With this object as receiver both are
    // queued to its own thread, where the progress bar and the message box may be used.
    connect(m_pThread, &SendFileThread::sig_readfileprogress, this, &PrinterUpdateObject::sendfileprogress);
    connect(m_pThread, &SendFileThread::sig_failed, this,
            [this] { fail(tr("Firmware Upgrade Error"), tr("Firmware file read error. Please try again later.")); });
    // Direct, because the slot only stores an atomic flag and the request should not wait for an
    // event loop.
    connect(this, &PrinterUpdateObject::sig_setThreadRunning, m_pThread, &SendFileThread::onSetThreadRunning,
            Qt::DirectConnection);
    m_pThread->start(QThread::InheritPriority);
}

void PrinterUpdateObject::sendfileprogress(qint64 read)
{
    // Continues from the downloaded byte count. With a file of 6000 bytes the first chunk gives
    // 9000 / 12001, about 0.75, and the last 12000 / 12001: the added one keeps the value just
    // below 1. Without a known total the scale is 0 and the bar is not moved.
    m_progressed += read;
    if (m_scale > 0)
        m_pProgress->update(float(double(m_progressed) / double(m_scale + 1)));
}

void PrinterUpdateObject::on_m_pBtnCancelUpdate_clicked()
{
    emit sig_setThreadRunning(false);
}

QByteArray PrinterUpdateObject::getFileMD5(QString filename)
{
    QFile file(filename);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The device is read piecewise, not loaded whole. A file that cannot be opened hashes as empty
    // input.
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return hash.result().toHex();
}

void PrinterUpdateObject::failDownload()
{
    fail(tr("Firmware Download"),
         tr("An error  has occurred during downloading. Please check your network connection and try again."));
}

void PrinterUpdateObject::failFile()
{
    fail(tr("File Download"), tr("An error has occurred during downloading. please try again."));
}

void PrinterUpdateObject::fail(const QString& title, const QString& text)
{
    if (m_failed)
        return;
    // Set before the box opens: its event loop goes on delivering callbacks, and a second failure
    // must not open a second box.
    m_failed = true;
    emit sig_setThreadRunning(false);
    dropReply();
    // Closed before removal, since Windows does not delete a file that is still open.
    if (m_tempFile.isOpen())
        m_tempFile.close();
    QFile::remove(tempPath());
    // The box first: its loop may let the owner drop this object, which sig_hasError() asks for.
    QPointer<PrinterUpdateObject> self(this);
    TevkMessageBox::error(m_pPanel->window(), QPoint(0, 0), title, text, tr("OK"));
    if (self)
        emit sig_hasError();
}
