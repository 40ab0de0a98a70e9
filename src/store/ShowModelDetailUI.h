#pragma once

#include "ModelView.h"
#include "TevkStoreCarModel.h"
#include "TevkStoreModelController.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace Ui {
class ShowModelDetailUI;
}
class QNetworkAccessManager;
class QNetworkReply;
Q_DECLARE_METATYPE(TevkStore::CarModel*)

// One tile of the store's grid: picture, name and price of a model, with the heart and the
// add-to-cart button in the listings and the wish list, the check box and the delete button in
// the cart. The picture comes from the network: only an address the cloud client accepts is
// fetched, a body or a picture that breaks the program's picture limits (TevkPictureLimits) keeps
// the placeholder, and decoding and scaling run off the GUI thread.
class ShowModelDetailUI : public QWidget, public TevkStore::ModelController::ModelControllerDelegate
{
    Q_OBJECT
public:
    // The tile is a child of parent, the grid's tile area, when given (of view otherwise): made
    // where the grid's layout places it, its style sheet polish is done once.
    explicit ShowModelDetailUI(ModelView* view, QWidget* parent = nullptr);
    ~ShowModelDetailUI() override;

    void displayModel(TevkStore::TevkModel* model);
    void displayModel(TevkStore::CarModel* model);
    void displayModel(TevkStore::FavoriteModel* model);
    void setSelected(bool selected);
    void resetModelImg();
    // The tile leaves its model's page: the picture goes back to the placeholder and the
    // transfers and decodes under way for it end, so nothing of that page lands later.
    void dropPicture();
    // The same without the placeholder: the picture shown stays until the tile gets another.
    void dropTransfers();
    TevkStore::TevkModel* getPModel() const { return m_pModel; }
    void setModelImg(const QString& url);
    void setModelPrice(float price);
    int showModelType() const { return m_type; }

    void parseDataResult(TevkStore::HttpOper::OperType type, bool ok) override;

    // The price as the tile writes it: "Free" for 0, otherwise "$" and 6 significant digits.
    static QString priceText(float price);

public slots:
    void SetshowModelType(int type);
    void setModleIsFavorite(bool isFavorite);
    void requireFinished(QNetworkReply* reply);

signals:
    void sig_appendBuyItem(bool checked, TevkStore::CarModel* item);
    // A picture was put on the tile, or the tile settled on the placeholder: for tests and the
    // benchmark.
    void pictureSettled(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_m_pBtnFavorite_clicked(bool checked);
    void on_m_pBtnAddCar_clicked();
    void on_m_pBtnDeleteFromShopingcart_clicked();
    void on_m_pCheckBoxIsbuy_toggled(bool checked);

private:
    void replaceModel(TevkStore::TevkModel* copy);
    void showPicture(quint64 generation, const QImage& image, bool decoded);
    void abortReplies();
    QWidget* overlayAnchor() const;

    Ui::ShowModelDetailUI* ui = nullptr;
    ModelView* m_pView = nullptr;
    QNetworkAccessManager* m_pManager = nullptr; // shared by all tiles, not owned
    TevkStore::TevkModel* m_pModel = nullptr;
    int m_type = StoreModel;
    QList<QNetworkReply*> m_replies; // outstanding picture replies, oldest first
    quint64 m_pictureGeneration = 0; // raised by every new picture request
    // The heart change sent and not yet answered: its request number (0: none) and the design.
    // Other tiles' heart replies have the same type; only the number tells this tile's apart.
    quint64 m_heartRequest = 0;
    int m_heartEntity = 0;
};
