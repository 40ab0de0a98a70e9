#pragma once

#include "TevkDialog.h"

class Ui_licenseShow;

// Shows the licence of a purchased store model (its icons and its name) before the library
// downloads the model's job. Not modal: the library page stays usable behind it. Agreeing emits
// agreeBtnClicked() once and hides the dialog; closing it any other way only hides it.
class LicenseShowUI : public TevkDialog
{
    Q_OBJECT
public:
    LicenseShowUI(QString title, QWidget* parent);
    ~LicenseShowUI() override;

signals:
    void agreeBtnClicked();

public slots:
    void on_m_BtnAgree_clicked();
    // Refills the dialog for a licence number from scratch and shows it.
    void setLicenseContents(int number);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui_licenseShow* ui = nullptr;
};
