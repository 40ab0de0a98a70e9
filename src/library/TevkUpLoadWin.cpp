/*
 * Uploads the current slice as a package described by a form, one upload at a time. m_stage leads
 * through it: prepareTevk checks the form and asks for a project file, compressFile collects the
 * pictures and files, a worker thread packs the zip, uploadInfo posts it and replyFinished reads
 * the answer. Several slots return early when m_stage is not the one they belong to, so a call out
 * of turn changes nothing. An upload ends in abandon or, once sent, in replyFinished; both delete
 * the temporary files, return to Idle and unlock the form.
 */
#include "TevkUpLoadWin.h"

#include "TevkMessageBox.h"
#include "TevkMessageCollection.h"
#include "TevkModelFormRules.h"
#include "TevkOSWrapperFunctions.h"
#include "TevkPrepareUpload.h"
#include "TevkProgressBar.h"
#include "TevkShadowPainter.h"
#include "TevkStoreUser.h"
#include "TevkUploadRequest.h"
#include "TevkUploadWorker.h"
#include "TevkWindowDrag.h"
#include "ui_TevkUploadModelWin.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCursor>

namespace {
// The number is kept as the item's data in the category box, where prepareTevk reads it back; the
// prompt entry carries 0, which counts as no choice.
struct Category
{
    const char* text;
    int value; // the service's category number
};
const Category kCategories[] = {{"Models", 7},     {"Art", 8},       {"Fashion", 9}, {"Gadgets", 10}, {"Hobby", 11},
                                {"Household", 13}, {"Learning", 14}, {"Tools", 12},  {"Toys", 15}};
} // namespace

TevkUpLoadWin::TevkUpLoadWin(QWidget* parent) : QWidget(parent, Qt::WindowFlags())
{
    // Frameless with its own title band; never deleted by a close: the workspace keeps it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::Window);
    TevkWindowDrag::install(this, [](const QPoint& at) { return at.y() <= DragBandPx; });
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    init();
    connect(&m_netManager, &QNetworkAccessManager::finished, this, &TevkUpLoadWin::replyFinished);
    m_pPrepareUpload = std::make_unique<TevkPrepareUpload>(QString());
    // The map travels in a queued signal to the worker's thread, and Qt can queue only argument
    // types it has registered.
    qRegisterMetaType<QMap<QString, QIODevice*>>("QMap<QString,QIODevice*>");
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    // Its deletion is tied to the end of that thread instead.
    m_pUploadWorker = new TevkUploadWorker;
    m_pUploadWorker->moveToThread(&m_compressThread);
    connect(&m_compressThread, &QThread::finished, m_pUploadWorker, &QObject::deleteLater);
    connect(this, &TevkUpLoadWin::compressFromDevice, m_pUploadWorker, &TevkUploadWorker::compressFromIoDeveice);
    connect(m_pUploadWorker, &TevkUploadWorker::compressFailed, this, &TevkUpLoadWin::onCompressFailed);
    connect(m_pUploadWorker, &TevkUploadWorker::compressDigest, this,
            [this](const QString& zip, const QByteArray& md5) {
                // A digest that arrives after its upload has ended no longer matches, because
                // removeUploadFiles clears m_zipPath.
                if (zip == m_zipPath)
                    m_zipMd5 = md5;
            });
    connect(m_pUploadWorker, &TevkUploadWorker::compressFinished, this, &TevkUpLoadWin::onCompressFinished);
    m_compressThread.setObjectName(QStringLiteral("upload packing"));
    m_compressThread.start(QThread::InheritPriority);
}

TevkUpLoadWin::~TevkUpLoadWin()
{
    // Called directly rather than through a signal: the worker's thread may be busy packing and
    // would not get to a queued call until it had finished.
    m_pUploadWorker->stopAll();
    m_compressThread.quit();
    // Packing has to be over before the files are removed below, or the worker could still be
    // writing the zip.
    m_compressThread.wait();
    if (m_pCurrentReply) {
        // abort() makes the manager report the reply as finished; without the disconnect
        // replyFinished would run on a half-destroyed window.
        disconnect(&m_netManager, nullptr, this, nullptr);
        m_pCurrentReply->abort();
    }
    // An upload cut short by the end of the program leaves nothing in the temporary folder.
    if (m_stage != Stage::Idle)
        removeUploadFiles();
}

void TevkUpLoadWin::init()
{
    ui = std::make_unique<Ui_TevkUploadModelWin>();
    ui->setupUi(this);
    ui->title_label->setObjectName(QStringLiteral("m_pLabelTitle"));
    ui->title_label->setText(tr("Upload"));
    connect(ui->close_btn, &QPushButton::clicked, this, &TevkUpLoadWin::onCloseBtnClicked);

    ui->modelname_lineedit->setTextMargins(0, 0, 0, 0);
    ui->modelname_lineedit->setValidator(
        new QRegularExpressionValidator(TevkModelFormRules::nameRule(), ui->modelname_lineedit));
    ui->category_combobox->addItem(tr("Select a category"), 0);
    for (const Category& category : kCategories)
        ui->category_combobox->addItem(QString::fromLatin1(category.text), category.value);

    connect(ui->description_lineedit, &QTextEdit::textChanged, this, &TevkUpLoadWin::slotTextChanged);
    ui->description_lineedit->setAcceptRichText(true);
    connect(ui->free_btn, &QCheckBox::clicked, this, &TevkUpLoadWin::freebtn_clicked);

    ui->cancel_btn->setObjectName(QStringLiteral("cancel_btn"));
    ui->cancel_btn->setEnabled(false);
    connect(ui->cancel_btn, &QPushButton::clicked, this, &TevkUpLoadWin::onCancelBtnClicked);
    connect(ui->upload_btn, &QPushButton::clicked, this, &TevkUpLoadWin::prepareTevk);

    // An upload carries no pictures of the user's own, only the scene snapshots.
    ui->m_pBtnEditPicUIAddPic->hide();
    ui->m_pWidgetEditPicture->hide();
    ui->m_pBtnEditPicUISubmit->hide();
    resize(690, 570);
}

void TevkUpLoadWin::setTemporaryFolder(const QString& folder)
{
    m_folder = folder;
    // The packer gets the same folder as temporaryFolder() uses for the project file.
    m_pPrepareUpload->setFolder(folder);
}

QString TevkUpLoadWin::temporaryFolder() const
{
    return m_folder.isEmpty() ? CROSS_OS_GetDirectoryFromLocationTag(QStringLiteral("TEMP_DIR")) : m_folder;
}

// During an upload this is the path fixed at its start, even if a newer slice has changed
// m_sliceName. When idle, a slice named cube.v2.job in any folder gives cube.v2.tevk in the
// temporary folder, as completeBaseName cuts at the last dot only.
QString TevkUpLoadWin::projectFilePath() const
{
    if (m_stage != Stage::Idle)
        return m_uploadProject;
    return temporaryFolder() + QLatin1Char('/') + m_sliceName + QStringLiteral(".tevk");
}

void TevkUpLoadWin::onSliceNameChanged(QString name, QString /*type*/)
{
    // A slice that finishes while an upload runs is kept for the next one; the running upload
    // keeps the files it started with. Its name reaches the field when that upload ends, so that
    // the next upload never sends the new file under the name typed for the old one.
    m_jobFile = name;
    m_sliceName = QFileInfo(name).completeBaseName();
    if (m_stage == Stage::Idle)
        ui->modelname_lineedit->setText(m_sliceName);
    else
        m_newerSlice = true;
}

// Called at the ends of an upload. It writes to the name field only if a slice finished meanwhile;
// otherwise the name the user typed stays for another try.
void TevkUpLoadWin::takeNewerSlice()
{
    if (!m_newerSlice)
        return;
    m_newerSlice = false;
    ui->modelname_lineedit->setText(m_sliceName);
}

// Removing text sends textChanged again, so this slot is entered a second time from within itself;
// the length then fits and that call returns at once.
void TevkUpLoadWin::slotTextChanged()
{
    QTextEdit* edit = ui->description_lineedit;
    const int length = edit->toPlainText().length();
    if (length <= MaxSummaryChars)
        return;
    const int excess = length - MaxSummaryChars;
    // The characters just typed or pasted end at the cursor: they are the ones dropped. The
    // cursor works on the document, so the formatting of what stays is kept.
    QTextCursor cursor = edit->textCursor();
    int end = cursor.position();
    if (end < excess)
        end = length; // text set from outside: the end goes
    // With 5 characters too many and the cursor at 30, the characters from 25 to 30 are selected
    // and removed.
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    edit->setTextCursor(cursor);
}

void TevkUpLoadWin::freebtn_clicked()
{
    if (ui->free_btn->isChecked()) {
        ui->dollar_lineedit->clear();
        ui->dollar_lineedit->setEnabled(false);
    } else {
        ui->dollar_lineedit->setEnabled(true);
    }
}

// Locks the form while an upload runs and unlocks it afterwards; Cancel always gets the opposite
// state of the other controls. Callers that need something else, as prepareTevk and
// OnUploadProgressOne do, set the buttons again after this call.
void TevkUpLoadWin::setChildrenEnable(bool enable)
{
    ui->modelname_lineedit->setEnabled(enable);
    ui->description_lineedit->setEnabled(enable);
    ui->close_btn->setEnabled(enable);
    ui->free_btn->setEnabled(enable);
    ui->upload_btn->setEnabled(enable);
    // With "free" ticked the price field stays as freebtn_clicked left it, so unlocking the form
    // does not open it.
    if (!ui->free_btn->isChecked())
        ui->dollar_lineedit->setEnabled(enable);
    ui->cancel_btn->setEnabled(!enable);
}

void TevkUpLoadWin::onCloseBtnClicked()
{
    ui->error_label->clear();
    // Hides the window and nothing more: an upload that is waiting for its reply goes on and still
    // reports its outcome.
    hide();
}

// Checks the form from top to bottom and stops at the first failure with a message in the error
// label. When all is well it fixes the files of this upload and asks for the project file;
// compressFile or onSceneFileFailed then carries on.
void TevkUpLoadWin::prepareTevk()
{
    if (m_stage != Stage::Idle)
        return;
    const QString name = ui->modelname_lineedit->text();
    const QString summary = ui->description_lineedit->toPlainText();
    const int categoryValue = ui->category_combobox->currentData().toInt();
    const QString email = TevkStore::User::getInstance().email();
    // This is what a free model is sent with; the price field is read only when "free" is not
    // ticked.
    QString price = QStringLiteral("0");

    QString missing;
    if (name.trimmed().isEmpty())
        missing += tr("Model Name") + QLatin1Char('/');
    if (categoryValue < 1)
        missing += tr("Category") + QLatin1Char('/');
    if (summary.trimmed().isEmpty())
        missing += tr("Description") + QLatin1Char('/');
    if (!ui->free_btn->isChecked() && ui->dollar_lineedit->text().isEmpty())
        missing += tr("License Fee") + QLatin1Char('/');
    if (missing.endsWith(QLatin1Char('/')))
        missing.chop(1);
    if (!missing.isEmpty()) {
        // "Model Name/Category" splits into two parts and is followed by "are required", a single
        // name by "is required".
        const bool several = missing.split(QLatin1Char('/')).size() >= 2;
        ui->error_label->setText(missing + (several ? tr(" are required") : tr(" is required")));
        return;
    }
    // The validator guards typing only: a name taken from the slice's file name is checked here.
    if (!TevkModelFormRules::nameRule().match(name).hasMatch()) {
        ui->error_label->setText(
            tr("The model name may have at most 48 characters and none of % & ' , ; = ? $ * / \\ < > | : \""));
        return;
    }
    if (!ui->free_btn->isChecked()) {
        price = ui->dollar_lineedit->text();
        if (!TevkModelFormRules::priceRule().match(price).hasMatch()) {
            bool isNumber = false;
            double fee = price.toDouble(&isNumber);
            if (!isNumber)
                fee = 0.0;
            // A price of 0.50 gets the message about the minimum; 0, a negative number or plain
            // text gets the general one.
            ui->error_label->setText(fee > 0.0 && fee < 0.99 ? tr("The price of model is 0.99 dollars at least!")
                                                             : tr("Price is invalid!"));
            return;
        }
    }
    if (!ui->agree_checkbox->isChecked()) {
        ui->error_label->setText(tr("Make sure to read the guideline of the community before uploading"));
        return;
    }
    if (m_sliceName.isEmpty()) {
        ui->error_label->setText(tr("Slice not found, please slice a model first"));
        return;
    }

    // The license box counts from 0, while the number passed on starts at 1.
    m_pPrepareUpload->preparePrintInfo(name, email, summary, QString::number(categoryValue), price,
                                       ui->license_combobox->currentIndex() + 1);
    ui->error_label->clear();
    setChildrenEnable(false);
    // Nothing to cancel until the zip is being written.
    ui->cancel_btn->setEnabled(false);
    // What the previous upload left behind must not be taken for the result of this one.
    m_packError.clear();
    m_packCanceled = false;
    m_zipMd5.clear();
    // Has to be read while m_stage is still Idle: in the other stages projectFilePath() returns
    // m_uploadProject itself, which is empty here.
    m_uploadProject = projectFilePath();
    m_uploadJob = m_jobFile;
    // This upload takes the latest slice, so at this point no newer one is waiting.
    m_newerSlice = false;
    // Set before the signal: a directly connected receiver may call compressFile before emit
    // returns, and that call is ignored in another stage.
    m_stage = Stage::Preparing;
    emit prepareSceneFile(m_uploadProject);
}

// The counterpart of compressFile: ends the upload when the project file asked for by prepareTevk
// could not be written.
void TevkUpLoadWin::onSceneFileFailed(QString reason)
{
    if (m_stage != Stage::Preparing)
        return;
    abandon(reason.isEmpty() ? tr("The project file could not be written.")
                             : tr("The project file could not be written: %1").arg(reason));
}

// Continues the upload once the project file exists: saves three views of the scene as PNG into
// memory, adds the job file and hands the lot to the worker. A failure on the way ends the upload
// through abandon.
void TevkUpLoadWin::compressFile()
{
    if (m_stage != Stage::Preparing)
        return; // a project file that no upload of this window asked for
    TevkMessageCollection* collection = TevkMessageCollection::getInstance();
    collection->collectApplicationInfo();
    // Holds references, so the PNG data lands in the window's own buffers. These outlive this
    // method, which returns before the worker has packed them.
    struct Picture
    {
        const QImage& image;
        QBuffer& buffer;
        const char* entry;
    };
    const Picture pictures[] = {{collection->getTopView(), m_topViewBuffer, "scene_top.png"},
                                {collection->getFrontView(), m_frontViewBuffer, "scene_front.png"},
                                {collection->getPerspectiveView(), m_allViewBuffer, "scene_all.png"}};
    for (const Picture& picture : pictures) {
        // QBuffer ignores setData while it is open, so it is closed first; otherwise the data of
        // the last upload could remain.
        picture.buffer.close();
        picture.buffer.setData(QByteArray());
        bool saved = picture.buffer.open(QIODevice::WriteOnly) && picture.image.save(&picture.buffer, "PNG");
        picture.buffer.close();
        if (!saved) {
            abandon(tr("The pictures of the scene could not be taken."));
            return;
        }
        m_pPrepareUpload->prepareImageView(QString::fromLatin1(picture.entry), picture.buffer);
    }
    if (!m_pPrepareUpload->prepareFile(m_uploadJob)) {
        abandon(m_pPrepareUpload->getErrorInfo());
        return;
    }
    m_stage = Stage::Packing;
    // Stored before packing starts, so that the digest can be matched to this zip and the file is
    // found again for removal.
    m_zipPath = m_pPrepareUpload->getZipFile();
    ui->cancel_btn->setEnabled(true);
    emit compressFromDevice(m_pPrepareUpload->getZipFiles(), m_pPrepareUpload->getZipFile(),
                            m_pPrepareUpload->getPrintInfo());
}

// Keeps the reason and ends nothing: onCompressFinished does that, and shows the reason when it is
// given an empty file name.
void TevkUpLoadWin::onCompressFailed(QString reason)
{
    m_packError = reason;
}

// Ends the packing stage in one of three ways: canceled, failed (no file name) or on to
// uploadInfo. The cancel is looked at first, so a zip completed in spite of it is not sent.
void TevkUpLoadWin::onCompressFinished(QString compressedFiles, QByteArray mPrintInfo)
{
    if (m_stage != Stage::Packing)
        return;
    qDebug() << "compress finished........";
    if (m_packCanceled) {
        // The cancel may have come too late to stop the worker: the zip it wrote goes too.
        setProgress(tr("Upload Canceled"), 100);
        abandon(QString());
        return;
    }
    if (compressedFiles.isEmpty()) {
        abandon(m_packError.isEmpty() ? tr("The package could not be written.") : m_packError);
        return;
    }
    uploadInfo(compressedFiles, mPrintInfo);
}

// Posts the zip with the print info and moves to Sending. If the request cannot be made, the stage
// is still Packing and abandon cleans up.
void TevkUpLoadWin::uploadInfo(QString zipFile, QByteArray mPrintInfo)
{
    {
        // The inner block frees the lock before setProgress, which takes the same mutex.
        QMutexLocker locker(&probar_lock);
        if (probar_wid) {
            probar_wid->setWindowTitle(tr("Uploading model"));
            probar_wid->setToolTip(tr("Uploading model"));
            probar_wid->show();
        }
    }
    setProgress(tr("Uploading") + QStringLiteral(": 0%"), 0);
    QString error;
    // The digest is the worker's only for the zip it wrote; any other file is read here.
    const QByteArray md5 = zipFile == m_zipPath ? m_zipMd5 : QByteArray();
    QNetworkReply* reply =
        TevkUploadRequest::post(m_netManager, TevkUploadRequest::address(), zipFile, mPrintInfo, &error, md5);
    if (!reply) {
        qDebug() << "file is open filed!";
        abandon(tr("The package could not be sent: %1").arg(error));
        return;
    }
    ui->cancel_btn->setEnabled(true);
    connect(reply, &QNetworkReply::errorOccurred, this, &TevkUpLoadWin::upLoadError);
    connect(reply, &QNetworkReply::uploadProgress, this, &TevkUpLoadWin::OnUploadProgressOne);
    m_pCurrentReply = reply;
    m_stage = Stage::Sending;
}

void TevkUpLoadWin::OnUploadProgressOne(qlonglong bytesSent, qlonglong bytesTotal)
{
    // A total of 0 or less means the size is not known; it would also spoil the division below.
    if (bytesTotal <= 0 || m_stage != Stage::Sending)
        return;
    if (bytesSent >= bytesTotal) {
        setProgress(tr("Ready"), 100);
        // Waiting for the reply: the form may be read and the window closed, but a second
        // upload waits for this one's outcome, which Cancel can still cut short.
        m_stage = Stage::Waiting;
        setChildrenEnable(true);
        ui->upload_btn->setEnabled(false);
        ui->cancel_btn->setEnabled(true);
        return;
    }
    // Whole percent, rounded down: 1,500 of 4,000 bytes show as 37%. The 64-bit product has room
    // for large packages.
    const qint64 percent = qint64(bytesSent) * 100 / qint64(bytesTotal);
    setProgress(tr("Uploading:") + QString::number(percent) + QLatin1Char('%'), int(percent));
}

// Only logs: the reply also reports that it has finished, and replyFinished handles the outcome.
void TevkUpLoadWin::upLoadError(QNetworkReply::NetworkError errorCode)
{
    qDebug() << "upload error" << errorCode;
}

// Takes the final outcome of a sent upload, be it an answer, a network error or a cancel. Files,
// stage and form are put in order before the outcome is told apart, so the branches below deal
// with messages and fields alone.
void TevkUpLoadWin::replyFinished(QNetworkReply* reply)
{
    // Deleted later, because the reply is still in the middle of reporting its end.
    reply->deleteLater();
    if (reply != m_pCurrentReply)
        return;
    m_pCurrentReply = nullptr;
    // Without an HTTP answer the attribute is empty and the status becomes 0, which fails the test
    // for 200 to 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // A refusal of the service (4xx, 5xx) comes with a body too, often with its reason.
    const bool refused = status >= 400 && status < 600;
    const QByteArray body = error == QNetworkReply::NoError || refused ? reply->readAll() : QByteArray();
    removeUploadFiles();
    m_stage = Stage::Idle;
    setChildrenEnable(true);
    if (error != QNetworkReply::NoError || status < 200 || status >= 300)
        takeNewerSlice();

    // This is how the abort() in onCancelBtnClicked arrives here. The user asked for it, so no box
    // is shown.
    if (error == QNetworkReply::OperationCanceledError) {
        setProgress(tr("Upload Canceled"), 100);
        return;
    }
    // Redirects are not followed: a 3xx is no answer of the service.
    if (error != QNetworkReply::NoError || status < 200 || status >= 300) {
        qDebug() << "upload is error....." << error << status;
        setProgress(tr("Upload Failed"), 100);
        if (refused) {
            // A body that is not a JSON object gives an empty text here, and the box then names
            // the HTTP status instead.
            const QString message = QJsonDocument::fromJson(body).object().value(QStringLiteral("msg")).toString();
            showBox(false, tr("Upload Error"),
                    message.isEmpty() ? tr("The service refused the upload (HTTP %1).").arg(status) : message);
            return;
        }
        showBox(false, tr("Upload Error"),
                tr("Failed to connect to the server. Please check your network connection and try again."));
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QStringLiteral("code"));
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        takeNewerSlice();
        setProgress(tr("Upload Failed"), 100);
        showBox(false, tr("Upload Error"), tr("Unable to parse the response: %1").arg(parseError.errorString()));
        return;
    }
    // The upload counts as accepted when "code" is a number other than 0. A 0, a text or a missing
    // code is a refusal, even with HTTP status 200.
    if (!code.isDouble() || code.toDouble() == 0.0) {
        setProgress(tr("Upload Failed"), 100);
        const QString message = object.value(QStringLiteral("msg")).toString();
        takeNewerSlice();
        showBox(false, tr("Upload Error"), message.isEmpty() ? tr("The service did not accept the model.") : message);
        return;
    }
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (data.isObject() && data.toObject().value(QStringLiteral("file_name")).isString())
        qDebug() << "send fileName: " << data.toObject().value(QStringLiteral("file_name")).toString();
    qDebug() << "upload success!";
    setProgress(tr("Ready"), 100);
    // Fields are emptied after a success only; after a failure they stay, so that the user can try
    // again.
    ui->modelname_lineedit->clear();
    ui->description_lineedit->clear();
    ui->dollar_lineedit->clear();
    // Must follow the clearing above, or the name of a slice that finished during the upload would
    // be wiped.
    takeNewerSlice();
    showBox(true, tr("Upload"), tr("Slice uploaded successfully."));
    hide();
}

void TevkUpLoadWin::onCancelBtnClicked()
{
    switch (m_stage) {
    case Stage::Packing:
        // The stage stays Packing until the worker reports its end. The flag tells
        // onCompressFinished to give up even if the zip was completed before the cancel reached
        // the worker.
        m_packCanceled = true;
        m_pUploadWorker->cancel();
        ui->cancel_btn->setEnabled(false);
        break;
    case Stage::Sending:
    case Stage::Waiting:
        if (m_pCurrentReply)
            m_pCurrentReply->abort();
        break;
    case Stage::Idle:
    // There is nothing to stop in these stages, and Cancel is disabled in them.
    case Stage::Preparing:
        break;
    }
}

// Ends an upload that has no reply yet. An empty error, as after a cancel, leaves the error label
// as it is.
void TevkUpLoadWin::abandon(const QString& error)
{
    removeUploadFiles();
    m_stage = Stage::Idle;
    setChildrenEnable(true);
    takeNewerSlice();
    if (!error.isEmpty())
        ui->error_label->setText(error);
}

// Deletes the project file and the zip, which were made for this upload; the user's job file in
// m_uploadJob is not touched. The paths are cleared as well, so a second call does nothing.
void TevkUpLoadWin::removeUploadFiles()
{
    if (!m_uploadProject.isEmpty())
        QFile::remove(m_uploadProject);
    m_uploadProject.clear();
    if (!m_zipPath.isEmpty())
        QFile::remove(m_zipPath);
    m_zipPath.clear();
    m_zipMd5.clear();
}

void TevkUpLoadWin::setProgress(const QString& text, int percent)
{
    // The progress bar may be absent, and its pointer is read under the lock.
    QMutexLocker locker(&probar_lock);
    if (probar_wid)
        probar_wid->setinfo(text, percent);
}

void TevkUpLoadWin::showBox(bool success, const QString& title, const QString& text)
{
    QWidget* parent = m_messageParent.data();
    if (success)
        TevkMessageBox::submit(parent, QPoint(), title, text, tr("OK"));
    else
        TevkMessageBox::error(parent, QPoint(), title, text, tr("OK"));
}

// Paints from back to front: the shadow, the white card on it, and last the blue title band, which
// covers the top of both.
void TevkUpLoadWin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawShadow(painter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Leaves 12 pixels for the shadow on each side. A QRect made of two points includes both: at a
    // width of 690 the card runs from x = 12 to x = 677.
    painter.drawRect(QRect(QPoint(12, 12), QPoint(width() - 13, height() - 13)));
    painter.setPen(QColor(0, 0, 0, 50));
    painter.setBrush(QColor(0, 161, 222));
    // Rows 0 to 49, so the band is 50 pixels high and spans the full width, shadow margin
    // included.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 1, 49)));
}

void TevkUpLoadWin::drawShadow(QPainter& painter)
{
    TevkShadowPainter::drawShadow(painter, width(), height());
}
