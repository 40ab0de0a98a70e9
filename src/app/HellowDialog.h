#pragma once

#include "TevkFramelessDialog.h"

#include <QDialog>

namespace Ui {
class HellowDialog;
}

// The "What's New?" dialog: one page of release notes in the shell's frameless frame.
class HellowDialog : public TevkFramelessDialog
{
    Q_OBJECT
public:
    explicit HellowDialog(QWidget* parent = nullptr);
    ~HellowDialog() override;

private slots:
    void on_m_pBtnAboutusClose_clicked();

private:
    Ui::HellowDialog* ui;
};
