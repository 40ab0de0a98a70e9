#pragma once

#include <QDialog>
#include <QPoint>

namespace Ui {
class JvxDialog;
}

// Four pages on the JVX fast printing mode: when it can be used, which models suit it, the height
// limit in one spot and the wall thickness. A frameless window that the user drags by its body.
class JvxDialog : public QDialog
{
    Q_OBJECT
public:
    explicit JvxDialog(QWidget* parent = nullptr);
    ~JvxDialog() override;

    void init();
    int currentPage() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_pushButton_selected0_clicked();
    void on_pushButton_selected1_clicked();
    void on_pushButton_selected2_clicked();
    void on_pushButton_selected3_clicked();
    void on_m_pBtnAboutusClose_clicked();
    void on_pushButton_pre_clicked();
    void on_pushButton_next_clicked();

private:
    void showPage(int page);

    Ui::JvxDialog* ui = nullptr;
};
