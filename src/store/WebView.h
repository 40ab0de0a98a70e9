#pragma once

#include <QDialog>
#include <QString>

class Ui_WebView;
class QUrl;
class QWebEngineProfile;
class QWebEngineView;

// The approval dialog: the payment service's approval page in an embedded browser. It opens only
// an address on the configured approval host, keeps nothing on disk (a profile of its own, off
// the record: cookies, cache and storage live in memory and go with the dialog), and ends when
// the browser is sent to the return host, keeping the payer id of that address, or when the user
// closes it. Application-modal; one dialog per payment.
class WebView : public QDialog
{
    Q_OBJECT
public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    void initWidget();
    // Loads the approval page. An address that is not on the configured approval host is
    // refused: nothing is loaded and false comes back.
    bool setUrl(QString url);

    QWebEngineView* webEngineView() const { return m_pWebView; }
    QWebEngineProfile* profile() const { return m_pProfile; }

public slots:
    void onURLchanged(const QUrl& url);
    QString getPayerID();
    void on_m_pBtnClose_clicked();

private slots:
    void onReturnReached(const QUrl& url);

private:
    Ui_WebView* ui = nullptr;
    QWebEngineProfile* m_pProfile = nullptr;
    QWebEngineView* m_pWebView = nullptr;
    QString m_payerId;
};
