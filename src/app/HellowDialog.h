#pragma once

#include "TevkFramelessFrame.h"

#include <QDialog>

namespace Ui {
class HellowDialog;
}

// The "What's New?" dialog: one page of release notes in the shell's frameless frame.
class HellowDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HellowDialog(QWidget* parent = nullptr);
    ~HellowDialog() override;

    void drawShadow(QPainter& painter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_m_pBtnAboutusClose_clicked();

private:
    Ui::HellowDialog* ui;
    TevkFramelessFrame m_frame;
};
