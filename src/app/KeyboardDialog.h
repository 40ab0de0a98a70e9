#pragma once

#include "TevkFramelessDialog.h"

#include <QDialog>

namespace Ui {
class KeyboardDialog;
}

// The table of the application's keyboard shortcuts; it only shows them.
class KeyboardDialog : public TevkFramelessDialog
{
    Q_OBJECT
public:
    explicit KeyboardDialog(QWidget* parent = nullptr);
    ~KeyboardDialog() override;

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_Key_OK_clicked();

private:
    Ui::KeyboardDialog* ui;
};
