#pragma once

#include "TevkFramelessFrame.h"

#include <QDialog>

namespace Ui {
class KeyboardDialog;
}

// The table of the application's keyboard shortcuts; it only shows them.
class KeyboardDialog : public QDialog
{
    Q_OBJECT
public:
    explicit KeyboardDialog(QWidget* parent = nullptr);
    ~KeyboardDialog() override;

    void drawShadow(QPainter& painter);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_Key_OK_clicked();

private:
    Ui::KeyboardDialog* ui;
    TevkFramelessFrame m_frame;
};
