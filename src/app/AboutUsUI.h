#pragma once

#include "TevkFramelessFrame.h"

#include <QDialog>

namespace Ui {
class AboutTevkDialog;
}

// The About dialog: logo, name, the version this build was made as, and the legal notice.
class AboutUsUI : public QDialog
{
    Q_OBJECT
public:
    explicit AboutUsUI(QWidget* parent = nullptr);
    ~AboutUsUI() override;

    void drawShadow(QPainter& painter);
    void initWidget();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_m_pBtnAboutusClose_clicked();
    void on_About_OK_clicked();

private:
    Ui::AboutTevkDialog* ui;
    TevkFramelessFrame m_frame;
};
