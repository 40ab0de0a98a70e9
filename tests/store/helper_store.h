#pragma once

#include "ModelDetailWidget.h"
#include "ModelView.h"
#include "TevkFakeHttpService.h"
#include "TevkStoreModelController.h"
#include "TevkStoreSignInPrompt.h"
#include "TitleUI.h"

#include <QColor>
#include <QStringList>

class QLabel;

// Page objects that write what the reply dispatcher asks of them into one shared log, in order.
// The title bar and the detail page then do what the real page does; the grid only takes the
// mode, so that its own inner calls do not blur the log.
class RecordingTitle : public TitleUI
{
public:
    explicit RecordingTitle(QStringList* log) : m_log(log) {}
    void updateUI(TevkStore::HttpOper::OperType type) override;
    bool returnIsVisible() const override { return m_returnVisible; }
    void on_m_pBtnMycar_clicked() override { m_log->append("title.cart"); }
    void on_m_pBtnReturnLast_clicked() override { m_log->append("title.return"); }
    bool m_returnVisible = false;

private:
    QStringList* m_log;
};

class RecordingView : public ModelView
{
public:
    explicit RecordingView(QStringList* log) : m_log(log) {}
    void displayTevkModel(const QList<TevkStore::TevkModel*>& models) override;
    void displayDiffModel(const QList<TevkStore::TevkModel*>& models) override;
    void displayFavoriteModel(const QList<TevkStore::FavoriteModel*>& models) override;
    void displayShopCarModel(const QList<TevkStore::CarModel*>& models) override;
    void displaySelectPayMode() override { m_log->append("view.payMode"); }
    void hideModelWidget() override { m_log->append("view.hideTiles"); }
    void parseDataError() override { m_log->append("view.dataError"); }
    void refreshMainPage() override { m_log->append("view.refresh"); }
    void startPaypalTransaction() override { m_log->append("view.paypal"); }
    void setMode(int mode) { m_modelType = mode; }

protected:
    void httpRequire() override { m_log->append("view.require"); }

private:
    QStringList* m_log;
};

class RecordingDetail : public ModelDetailWidget
{
public:
    explicit RecordingDetail(QStringList* log) : m_log(log) {}
    void displayModel(TevkStore::DetailModel* model, bool favourite) override;
    void setCommitTotal(int total) override;
    void displayComment(QList<TevkStore::Comment*> comments) override;

private:
    QStringList* m_log;
};

class RecordingTile : public TevkStore::ModelController::ModelControllerDelegate
{
public:
    RecordingTile(QStringList* log, QString name) : m_log(log), m_name(std::move(name)) {}
    void parseDataResult(TevkStore::HttpOper::OperType type, bool ok) override
    {
        m_log->append(QStringLiteral("%1(%2,%3)").arg(m_name).arg(int(type)).arg(ok ? "ok" : "fail"));
    }

private:
    QStringList* m_log;
    QString m_name;
};

// The recording title bar, grid and detail page in one shown host, installed in the reply
// dispatcher for the life of the object; leaving takes them out of the dispatcher before the
// host goes. The grid asks for its first page when shown: the log holds that request.
class RecordedStorePages
{
public:
    explicit RecordedStorePages(QStringList* log);
    ~RecordedStorePages();
    RecordedStorePages(const RecordedStorePages&) = delete;
    RecordedStorePages& operator=(const RecordedStorePages&) = delete;

    QWidget* host = nullptr;
    RecordingTitle* title = nullptr;
    RecordingView* view = nullptr;
    RecordingDetail* detail = nullptr;
};

// The sign-in asked for by the store's gates: counts the questions and, when told to accept,
// signs customer 42 in.
class AnsweringSignIn : public TevkStore::SignInPrompt
{
public:
    bool accept = false;
    int asked = 0;
    bool signIn() override;
};

// The requests the service recorded for one path, oldest first.
QList<TevkFakeHttpService::Request> requestsTo(const TevkFakeHttpService& service, const QByteArray& path);
// The non-empty label texts of a message box or dialog, joined by "|".
QString labelTexts(const QWidget& box);
// The colour at the middle of the label's pixmap; invalid when it shows none.
QColor centre(const QLabel* label);

// Hears every cloud result while it lives, after the delegates registered before it: once it has
// a result, they have handled it.
class ResultRecorder : public TevkStore::HttpOper::HttpDelegate
{
public:
    ResultRecorder();
    ~ResultRecorder() override;
    ResultRecorder(const ResultRecorder&) = delete;
    ResultRecorder& operator=(const ResultRecorder&) = delete;
    void httpRequireResult(TevkStore::HttpOper::OperType type, const QByteArray& data) override;
    int count(TevkStore::HttpOper::OperType type) const { return types.count(type); }

    QList<TevkStore::HttpOper::OperType> types;
};
