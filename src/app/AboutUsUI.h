#pragma once

#include "TevkFramelessDialog.h"

#include <QDialog>

namespace Ui {
class AboutTevkDialog;
}

// The About dialog: logo, name, the version this build was made as, and the legal notice.
class AboutUsUI : public TevkFramelessDialog
{
    Q_OBJECT
public:
    explicit AboutUsUI(QWidget* parent = nullptr);
    ~AboutUsUI() override;

    void initWidget();

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_About_OK_clicked();

private:
    Ui::AboutTevkDialog* ui;
};
