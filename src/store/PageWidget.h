#pragma once

#include <QWidget>

namespace Ui {
class PageWidget;
}

// The page switcher under a list: previous, the current page field, "/", the page count, next.
// It keeps no numbers of its own: the current page and the count are read back from the field and
// the label whenever they are needed, so a page the user typed counts as the current one.
class PageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PageWidget(QWidget* parent = nullptr);
    ~PageWidget() override;

    void setTotalPage(int total);
    void setCurrentPage(int page);

signals:
    void sig_last(int current, int total);
    void sig_next(int current, int total);
    void sig_jumpPage(int page, int total);

private slots:
    void on_m_pBtnLast_clicked();
    void on_m_pBtnNext_clicked();
    void on_m_pLineeditCurrentPage_returnPressed();

private:
    int currentPage() const;
    int totalPage() const;
    // Clamps a page outside 1 ... total (true when it did) and then asks for the clamped page.
    bool clampAndJump(int page, bool withMessage);

    Ui::PageWidget* ui = nullptr;
};
