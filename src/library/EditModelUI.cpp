/*
 * Shows a model's fields with a row of picture tiles and turns the service's answers into changes
 * of that form. init() fills the fields from a clone of the model, showEvent() asks for the
 * detail, and that answer, arriving in httpRequireResult(), rebuilds the tiles. Picture uploads
 * report on their own replies instead, which m_uploads ties to their tiles. The first entry of
 * m_tiles is marked as the cover. Tiles can vanish while a request is open, so those with an
 * answer pending are held through QPointer.
 */
#include "EditModelUI.h"

#include "ImgShowUI.h"
#include "TevkLibraryPicture.h"
#include "TevkMessageBox.h"
#include "TevkModelFormRules.h"
#include "TevkPictureLimits.h"
#include "TevkStoreJsonParse.h"
#include "TevkStoreUploadModel.h"
#include "ui_TevkUploadModelWin.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QtMath>

namespace {
// Built at its first use and empty until setFileChooser() fills it; while it is empty, the
// ordinary file dialog is used.
EditModelUI::FileChooser& chooser()
{
    static EditModelUI::FileChooser c;
    return c;
}
} // namespace

void EditModelUI::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

EditModelUI::EditModelUI(QString title, QWidget* parent) : TevkDialog(title, parent), ui(new Ui_TevkUploadModelWin)
{
    ui->setupUi(contentWidget());
    initWidget();
    TevkStore::HttpOper::getInstance()->registerHttpDelegate(this);
}

EditModelUI::~EditModelUI()
{
    // Comes first, so that no service answer is delivered while the dialog is being taken apart.
    TevkStore::HttpOper::getInstance()->unRegisterHttpDelegate(this);
    // Uploads still open are dropped: their answers must not reach a dialog that is gone.
    for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
        // The disconnect must precede abort(): abort() emits finished(), which would run
        // onUploadFinished() and take entries out of the hash this loop is walking.
        it.key()->disconnect(this);
        it.key()->abort();
        it.key()->deleteLater();
    }
    delete ui;
}

void EditModelUI::initWidget()
{
    ui->modelname_lineedit->setTextMargins(0, 0, 0, 0);
    ui->modelname_lineedit->setValidator(
        new QRegularExpressionValidator(TevkModelFormRules::nameRule(), ui->modelname_lineedit));
    ui->description_lineedit->setAcceptRichText(true);
    connect(ui->description_lineedit, &QTextEdit::textChanged, this, &EditModelUI::slotTextChanged);
    connect(ui->free_btn, &QCheckBox::clicked, this, &EditModelUI::freebtn_clicked);
    // The form class also brings buttons, a title and a category choice that this dialog never
    // reads, so they are hidden.
    ui->upload_btn->hide();
    ui->cancel_btn->hide();
    ui->close_btn->hide();
    ui->title_label->hide();
    ui->category_label->hide();
    ui->category_combobox->hide();
    connect(ui->m_pBtnEditPicUIAddPic, &QPushButton::clicked, this, &EditModelUI::on_m_pBtnEditPicUIAddPic_clicked);
    connect(ui->m_pBtnEditPicUISubmit, &QPushButton::clicked, this, &EditModelUI::on_m_pBtnEditPicUISubmit_clicked);
    clearImgUI();
    resize(687, 580);
}

void EditModelUI::clearImgUI()
{
    // The tiles go at once, even those with an upload open: their QPointer in m_uploads turns
    // null, and onUploadFinished() then drops the answer. A deletion still waiting for its answer
    // is forgotten as well.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    setDeletePending(false);
}

void EditModelUI::showPrice(float price)
{
    // The price is a float, so zero is tested with a tolerance instead of for equality.
    if (qAbs(price) < 1e-6f) {
        ui->dollar_lineedit->clear();
        ui->free_btn->setChecked(true);
    } else {
        // Cents, never an exponent: the field is sent as it stands and must pass the fee check.
        QString text = QString::number(double(price), 'f', 2);
        // 2.50 becomes 2.5, and 10.00 becomes 10. and then 10. The two decimals always put a point
        // in the text, and it stops the loop before the zeros of the whole part.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        ui->dollar_lineedit->setText(text);
        ui->free_btn->setChecked(false);
    }
}

void EditModelUI::init(TevkStore::UploadModel* model)
{
    m_pModel = model ? model->clone() : nullptr;
    ui->modelname_lineedit->setText(model->modelName());
    showPrice(model->modelPrice());
    // setChecked() does not emit clicked(), so freebtn_clicked() has not run and the fee field has
    // to be switched here.
    ui->dollar_lineedit->setEnabled(!ui->free_btn->isChecked());
    ui->description_lineedit->setText(model->modelDesc());
    // No licence given (0) or one the list does not know shows none: Submit then asks for one
    // instead of quietly sending the first.
    const int licence = model->getLicenseContents();
    // Licences count from 1 and the list from 0: licence 3 selects entry 2, and Submit adds the 1
    // back.
    ui->license_combobox->setCurrentIndex(licence >= 1 && licence <= 7 ? licence - 1 : -1);
}

void EditModelUI::showEvent(QShowEvent* event)
{
    TevkDialog::showEvent(event);
    // Each showing asks for the detail again. init() has to run before, since without a model
    // nothing is requested.
    if (m_pModel)
        TevkStore::HttpOper::getInstance()->requireUploadModelDetail(m_pModel->id());
}

void EditModelUI::addTile(ImgShowUI* tile)
{
    m_tiles.append(tile);
    ui->m_pWidgetEditPicture->layout()->addWidget(tile);
}

// An answer brings only its type and body, not the request or the picture it belongs to. What it
// refers to is therefore taken from the dialog's own state, m_pModel and m_pDeletingTile.
void EditModelUI::httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& body)
{
    auto* parser = TevkStore::JsonParse::getInstance();
    switch (type) {
    case TevkStore::HttpOper::UploadModelDetail: {
        if (!m_pModel)
            return;
        if (!parser->parseUploadModelDetail(body, m_pModel.get())) {
            TevkMessageBox::error(this, QPoint(), tr("Error"), tr("Failed to update model's information."), tr("OK"));
            return;
        }
        // Cleared only after the answer has been parsed, so an unreadable one leaves the present
        // row of tiles standing.
        clearImgUI();
        for (const QString& address : m_pModel->imglist()) {
            auto* tile = new ImgShowUI(ui->m_pWidgetEditPicture);
            connect(tile, &ImgShowUI::sig_deletePicture, this, &EditModelUI::onDeletePic);
            connect(tile, &ImgShowUI::sig_setMainPic, this, &EditModelUI::onSetMainPic);
            tile->setImgUrlPath(address, true);
            addTile(tile);
        }
        if (!m_tiles.isEmpty())
            m_tiles.first()->setIsMainPicture(true);
        // The price and the summary are replaced by the service's values; the name and the licence
        // stay as init() or the user left them.
        showPrice(m_pModel->modelPrice());
        ui->description_lineedit->setText(m_pModel->modelDesc());
        return;
    }
    case TevkStore::HttpOper::UploadModelDeletePic: {
        // Copied first, because setDeletePending(false) below clears m_pDeletingTile.
        ImgShowUI* tile = m_pDeletingTile;
        const bool ok = parser->parseUploadModelDeletePic(body);
        setDeletePending(false);
        // A refused deletion keeps its tile. The tile is null when the row was rebuilt while the
        // answer was on its way.
        if (!ok || !tile)
            return;
        m_tiles.removeAll(tile);
        ui->m_pWidgetEditPicture->layout()->removeWidget(tile);
        ui->m_pWidgetEditPicture->adjustSize();
        delete tile;
        return;
    }
    case TevkStore::HttpOper::UploadModelSetMainPic:
        if (!m_pModel)
            return;
        // The tiles are not reordered here: the detail is fetched again, and the first picture in
        // the new list gets the cover mark.
        if (parser->parseUploadModelSetMainPic(body))
            TevkStore::HttpOper::getInstance()->requireUploadModelDetail(m_pModel->id());
        else
            TevkMessageBox::error(this, QPoint(), tr("Error"), tr("Failed to set cover photo. Please try again. "),
                                  tr("OK"));
        return;
    case TevkStore::HttpOper::UploadModelUpdate: {
        if (!parser->parseUploadModelUpdate(body)) {
            TevkMessageBox::error(this, QPoint(), tr("Error"), tr("Failed to update model's information."), tr("OK"));
            return;
        }
        // Passing the parser is not yet success: the code in msg0 decides, and only 100000 closes
        // the dialog.
        const QString code = QJsonDocument::fromJson(body).object().value(QStringLiteral("msg0")).toString();
        if (code == QLatin1String("100000")) {
            TevkMessageBox::submit(this, QPoint(), tr("Message"), tr("Model’s information is updated successfully!"),
                                   tr("OK"));
            close();
            return;
        }
        // A refusal keeps the dialog open: closing would throw away what the user typed.
        QString message;
        if (code == QLatin1String("011003"))
            message = tr("Model information update is failed: unable to get model’s information from server. Please "
                         "try again!");
        else if (code == QLatin1String("011010"))
            message = tr("Model information update is failed: please try again after confirming the model price.");
        else if (code == QLatin1String("011011"))
            message = tr("The model has been reviewed and cannot be updated.");
        else
            message = tr("Failed to update model's information.");
        TevkMessageBox::error(this, QPoint(), tr("Error"), message, tr("OK"));
        return;
    }
    default:
        return;
    }
}

void EditModelUI::on_m_pBtnEditPicUIAddPic_clicked()
{
    const auto tooMany = [this] {
        TevkMessageBox::warning(this, QPoint(), tr("Warning"), tr("The number of images has exceeded the maximum(9)."),
                                tr("OK"));
    };
    // Checked before choosing, so that a full row does not open a file dialog at all.
    if (m_tiles.size() >= kMaxPictures) {
        tooMany();
        return;
    }
    if (chooser())
        m_chosenFiles = chooser()(this);
    else
        m_chosenFiles = QFileDialog::getOpenFileNames(this, tr("Open"), QCoreApplication::applicationDirPath(),
                                                      tr("Image Files (*.png *.jpg *.bmp)"));
    // Checked again after choosing, against the places left. With 7 tiles and 4 chosen files, 2
    // places are free: the warning appears, the last two files are dropped and the first two go
    // on.
    const int free = kMaxPictures - m_tiles.size();
    if (m_chosenFiles.size() > free) {
        tooMany();
        while (m_chosenFiles.size() > free)
            m_chosenFiles.removeLast();
    }
    for (const QString& path : qAsConst(m_chosenFiles)) {
        // Read once: the bytes checked here are the bytes shown and sent, whatever happens to the
        // file meanwhile. One byte past the limit is enough to know it is too large.
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.read(qMin<qint64>(TevkPictureLimits::maxBytes(), (kMaxPictureMiB + 1) * 1024 * 1024));
        // Whole MiB are compared: 6291456 bytes give 6 and are refused, one byte less gives 5 and
        // passes. A file that could not be opened has no bytes and passes this check.
        if (bytes.size() / (1024 * 1024) > kMaxPictureMiB) {
            TevkMessageBox::warning(
                this, QPoint(), tr("Warning"),
                tr("%1 exceeds the maximum allowed size of 5MB.Please try again. ").arg(QFileInfo(path).fileName()),
                tr("OK"));
            // Ends the whole batch: the files before this one already have tiles and are being
            // sent, those after it are not looked at.
            return;
        }
        auto* tile = new ImgShowUI(ui->m_pWidgetEditPicture);
        connect(tile, &ImgShowUI::sig_deletePicture, this, &EditModelUI::onDeletePic);
        // setDeletePending() reaches only tiles already in the list, so a tile made during a
        // deletion has to take over the locked state itself.
        if (m_pDeletingTile)
            tile->deleteButton()->setEnabled(false);
        // The tile starts the upload, but the dialog looks after the reply: it is entered in
        // m_uploads so that onUploadFinished() can find the tile, and it is deleted there or in
        // the destructor. Without a model the id sent is -1.
        QNetworkReply* reply = tile->setImgFilePath(m_pModel ? m_pModel->id() : -1, path, bytes);
        m_uploads.insert(reply, tile);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onUploadFinished(reply); });
        addTile(tile);
    }
    // Matters for a row that was empty before; for a tile already marked it changes nothing.
    if (!m_tiles.isEmpty())
        m_tiles.first()->setIsMainPicture(true);
}

void EditModelUI::onUploadFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    // take() also removes the entry, so the destructor meets only uploads still open. The reply is
    // deleted later because this runs inside its own signal.
    const QPointer<ImgShowUI> tile = m_uploads.take(reply);
    reply->deleteLater();
    QString address;
    const bool ok = TevkStore::JsonParse::getInstance()->parseUploadModelUpdatePic(body, address);
    if (!tile) // the row was rebuilt meanwhile: nothing left to fill or remove
        return;
    if (ok) {
        // No fetch: the tile already shows the local picture and needs only the address, which
        // deleting and setting the cover refer to.
        tile->setImgUrlPath(address, false);
        return;
    }
    // Out of the list before it is deleted, so that m_tiles holds no dangling pointer while the
    // message box is open.
    m_tiles.removeAll(tile.data());
    delete tile.data();
    TevkMessageBox::error(this, QPoint(), tr("Error"), tr("Image Upload Failed! "), tr("OK"));
}

void EditModelUI::setDeletePending(bool pending)
{
    // To start a deletion, the caller sets m_pDeletingTile before passing true; passing false
    // forgets it.
    if (!pending)
        m_pDeletingTile = nullptr;
    // One deletion at a time: the answer names no picture, so a second request would leave the
    // dialog unable to tell which tile to take away.
    for (ImgShowUI* tile : qAsConst(m_tiles))
        tile->deleteButton()->setEnabled(!pending);
}

void EditModelUI::onDeletePic()
{
    // The tile is known only as the sender of the signal, so a direct call finds none and returns.
    auto* tile = qobject_cast<ImgShowUI*>(sender());
    if (!tile || !m_pModel || m_pDeletingTile)
        return;
    if (tile->getIsMainPicture()) {
        TevkMessageBox::warning(this, QPoint(), tr("Warning"), tr("The cover could not be deleted."), tr("OK"));
        return;
    }
    m_pDeletingTile = tile;
    setDeletePending(true);
    // The tile stays in place with the delete buttons locked until the UploadModelDeletePic answer
    // arrives.
    TevkStore::HttpOper::getInstance()->requireUploadModelDeletePic(m_pModel->id(), tile->getImgFileURL());
}

void EditModelUI::onSetMainPic(QString url)
{
    // Nothing moves on screen yet; the cover changes once the answer has led to a new detail.
    if (m_pModel)
        TevkStore::HttpOper::getInstance()->requireUploadModelSetMainPic(m_pModel->id(), url);
}

void EditModelUI::freebtn_clicked()
{
    if (ui->free_btn->isChecked()) {
        ui->dollar_lineedit->clear();
        ui->dollar_lineedit->setEnabled(false);
    } else {
        ui->dollar_lineedit->setEnabled(true);
    }
}

void EditModelUI::slotTextChanged()
{
    // setPlainText() below emits textChanged again, and this flag ends that inner call at once.
    if (m_trimming)
        return;
    QTextEdit* edit = ui->description_lineedit;
    const QString text = edit->toPlainText();
    const int length = text.length();
    if (length <= TevkModelFormRules::MaxSummaryChars)
        return;
    const int extra = length - TevkModelFormRules::MaxSummaryChars;
    int end = edit->textCursor().position();
    // Fewer characters before the cursor than are too many: the text was set from outside (the
    // service's summary, cursor at the start), and its end goes rather than its beginning.
    if (end < extra)
        end = length;
    // Takes the surplus from just before the cursor, where text was last typed or pasted. If the
    // limit were 10, a text of 13 characters with the cursor at 8 would have 3 too many:
    // characters 5 to 7 go, and the text after the cursor stays.
    const int from = end - extra;
    QString kept = text;
    kept.remove(from, extra);
    m_trimming = true;
    edit->setPlainText(kept);
    m_trimming = false;
    QTextCursor cursor = edit->textCursor();
    // setPlainText() puts the cursor back to the start, so it is returned to the place of the cut
    // and typing can go on there.
    cursor.setPosition(qMin(from, kept.length()));
    edit->setTextCursor(cursor);
}

QString EditModelUI::priceError(const QString& fee)
{
    // The rule alone decides whether a fee passes; the number is read only to pick the message. A
    // refused 0.50 is told the minimum, while abc reads as 0 and is called invalid.
    if (TevkModelFormRules::priceRule().match(fee).hasMatch())
        return QString();
    const float value = fee.toFloat();
    if (value > 0.0f && value < 0.99f)
        return tr("The price of model is 0.99 dollars at least!");
    return tr("Price is invalid!");
}

QString EditModelUI::checkFields() const
{
    // Empty fields are gathered into one message before anything else is checked: a missing name
    // and licence give "Model Name/License are required". The fee's form and then the agreement
    // are looked at only when nothing is missing, so one message is shown at a time.
    QStringList missing;
    if (ui->modelname_lineedit->text().trimmed().isEmpty())
        missing << tr("Model Name");
    if (ui->description_lineedit->toPlainText().trimmed().isEmpty())
        missing << tr("Description");
    if (!ui->free_btn->isChecked() && ui->dollar_lineedit->text().isEmpty())
        missing << tr("License Fee");
    // No selection is what init() leaves when the model's licence is 0 or unknown.
    if (ui->license_combobox->currentIndex() < 0)
        missing << tr("License");
    if (missing.size() > 1)
        return missing.join(QLatin1Char('/')) + tr(" are required");
    if (missing.size() == 1)
        return missing.first() + tr(" is required");
    if (!ui->free_btn->isChecked()) {
        const QString error = priceError(ui->dollar_lineedit->text());
        if (!error.isEmpty())
            return error;
    }
    if (!ui->agree_checkbox->isChecked())
        return tr("Make sure to read the guideline of the community before uploading");
    return QString();
}

void EditModelUI::on_m_pBtnEditPicUISubmit_clicked()
{
    const QString error = checkFields();
    if (!error.isEmpty()) {
        ui->error_label->setText(error);
        return;
    }
    if (!m_pModel)
        return;
    // A free model has an empty fee field, so 0 is sent in its place; otherwise the text goes out
    // exactly as it was checked.
    const QString fee = ui->free_btn->isChecked() ? QStringLiteral("0") : ui->dollar_lineedit->text();
    // The dialog stays open after sending; the UploadModelUpdate answer decides whether it closes.
    // The summary goes as plain text, without the formatting the editor accepts.
    TevkStore::HttpOper::getInstance()->requireUploadModelUpdate(m_pModel->id(), ui->modelname_lineedit->text(), fee,
                                                                 ui->description_lineedit->toPlainText(),
                                                                 ui->license_combobox->currentIndex() + 1);
}
