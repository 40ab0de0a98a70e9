#pragma once

#include "TevkFramelessDialog.h"

#include <QDialog>

class QCheckBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QParallelAnimationGroup;
class QPushButton;
class QWidget;

// The one sign-in dialog: e-mail and password to the cloud service, the signed-in customer left in
// TevkStore::User. The remembered password lives only in the system keyring; without one, only the
// e-mail is remembered.
class TevkLoginWin : public TevkFramelessDialog
{
    Q_OBJECT
public:
    explicit TevkLoginWin(QWidget* parent = nullptr);
    ~TevkLoginWin() override;

    // 1 after a successful sign-in, 0 after a failed attempt or the close button.
    int result() const { return m_result; }

    void showAnimation(bool in);

    // The longest wait for the service's answer.
    static constexpr int kTimeoutMs = 7000;

    // The settings group and keys of the remembered sign-in.
    static QString settingsGroup();

public slots:
    void onLogin_clicked();
    void onSign_clicked();
    void onForgetpassword_clicked();
    void onClose_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void init();
    void remeberPassword(bool remember);
    void fail(const QString& message);

    int m_result = 0;
    bool m_busy = false;
    QEventLoop* m_wait = nullptr; // the sign-in's wait for the service, while it runs
    bool m_cancelled = false;     // closed by the user during that wait
    QNetworkAccessManager* m_manager = nullptr;
    QParallelAnimationGroup* m_animation = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_page = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_forget = nullptr;
    QPushButton* m_signUp = nullptr;
};
