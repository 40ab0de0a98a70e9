#pragma once

#include "TevkDialog.h"
#include "TevkStoreHttpOper.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ImgShowUI;
class QNetworkReply;
class Ui_TevkUploadModelWin;

namespace TevkStore {
class UploadModel;
}

// The modal dialog that edits a model the user has uploaded: pictures change on the service at
// once (upload on choice, delete, set cover); name, fee, summary and licence go together with
// Submit after the checks, and the service's answer closes the dialog.
class EditModelUI : public TevkDialog, public TevkStore::HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    // Chooses the picture files to add (a file dialog, or a test's list).
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    // The most pictures a model may have, and the largest picture file in whole MiB.
    static constexpr int kMaxPictures = 9;
    static constexpr qint64 kMaxPictureMiB = 5;

    EditModelUI(QString title, QWidget* parent = nullptr);
    ~EditModelUI() override;

    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& body) override;

    Ui_TevkUploadModelWin* form() const { return ui; }
    QList<ImgShowUI*> tiles() const { return m_tiles; }

    // The message of the checks of Submit, empty when everything passes (the fee rule alone is
    // public for its table of cases).
    static QString priceError(const QString& fee);

public slots:
    void onDeletePic();
    void onSetMainPic(QString url);
    void init(TevkStore::UploadModel* model);
    void on_m_pBtnEditPicUIAddPic_clicked();
    void on_m_pBtnEditPicUISubmit_clicked();
    void freebtn_clicked();
    void slotTextChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initWidget();
    void clearImgUI();
    void showPrice(float price);
    void addTile(ImgShowUI* tile);
    void onUploadFinished(QNetworkReply* reply);
    void setDeletePending(bool pending);
    QString checkFields() const;

    Ui_TevkUploadModelWin* ui = nullptr;
    // A copy: the page's list deletes its models on every reload, also while this is open.
    std::unique_ptr<TevkStore::UploadModel> m_pModel;
    QList<ImgShowUI*> m_tiles;
    QStringList m_chosenFiles;
    QPointer<ImgShowUI> m_pDeletingTile;
    // Each open picture upload and the tile it fills; the tile may go before the answer.
    QHash<QNetworkReply*, QPointer<ImgShowUI>> m_uploads;
    bool m_trimming = false;
};
