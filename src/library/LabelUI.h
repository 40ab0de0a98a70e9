#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The picture cell of a library row: one label that scales its picture to the cell.
class LabelUI : public QWidget
{
    Q_OBJECT
public:
    explicit LabelUI(QWidget* parent = nullptr);

    void setImg(const QPixmap& pixmap);
    QLabel* label() const { return m_pLabel; }

private:
    QLabel* m_pLabel = nullptr;
};
