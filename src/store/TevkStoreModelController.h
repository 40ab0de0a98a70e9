#pragma once

#include "TevkStoreHttpOper.h"
#include "TevkStoreUser.h"

#include <QList>
#include <QObject>

class TitleUI;
class ModelView;
class ModelDetailWidget;

namespace TevkStore {

// Turns every store reply into an update of the store page: parses it, hides the busy overlay,
// fills the grid or the detail page, tells the title bar which page is open, reports through
// sig_error / sig_success, tells the tiles the outcome, or sends the next step of a payment.
// Process-wide, GUI thread only. Until the store page has handed over its three page objects,
// every reply is ignored: the pages are where the replies go.
class ModelController : public QObject, public User::UserDelegate, public HttpOper::HttpDelegate
{
    Q_OBJECT
public:
    // Told the outcome of a handled reply; the model tiles implement it.
    class ModelControllerDelegate
    {
    public:
        virtual ~ModelControllerDelegate() = default;
        virtual void parseDataResult(HttpOper::OperType type, bool ok) = 0;
    };

    static ModelController* getInstance();

    void setPModelView(ModelView* view) { m_pModelView = view; }
    void setPModelDetail(ModelDetailWidget* detail) { m_pModelDetail = detail; }
    void setPTitleUI(TitleUI* title) { m_pTitleUI = title; }
    ModelView* pModelView() const { return m_pModelView; }
    ModelDetailWidget* pModelDetail() const { return m_pModelDetail; }
    TitleUI* getPTitleUI() const { return m_pTitleUI; }

    // Appends without a duplicate check; removes the first occurrence.
    void registerDelegate(ModelControllerDelegate* delegate);
    void unRegisterDelegate(ModelControllerDelegate* delegate);

    void updateFavoriteModel() override {}
    void httpRequireResult(HttpOper::OperType type, const QByteArray& reply) override;
    // The common failure step: hide the overlay, report the parser's message, tell the tiles.
    void parseError(HttpOper::OperType type);

signals:
    void sig_error(QString message);
    void sig_success(QString message);
    void sig_addFavoriter(bool ok);
    void sig_delFavoriter(bool ok);

private:
    ModelController();
    ~ModelController() override;

    void hideWait();
    void showListPage(HttpOper::OperType type);
    void notify(HttpOper::OperType type, bool ok);
    bool wishListShowing() const;
    bool cartShowing() const;

    TitleUI* m_pTitleUI = nullptr;
    ModelView* m_pModelView = nullptr;
    ModelDetailWidget* m_pModelDetail = nullptr;
    QList<ModelControllerDelegate*> m_delegates; // not owned
};

} // namespace TevkStore
