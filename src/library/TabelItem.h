#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

class LabelUI;
class QWidget;

// The base of every row of the library's lists: a picture cell and a name. Rows are made without
// a parent and owned by the page that lists them.
//
// A cell widget belongs to the table once it has been placed there (the table disposes of it
// when its contents are cleared or the cell gets another widget); before that it belongs to the
// row. Cells are made when a table shows the row, a new one each time (a page shown again gets
// new cells), and rows hold them through QPointers, so a cell the table disposed of is never
// touched again and each cell is disposed of exactly once. A list of thousands of rows makes
// widgets for the ten it shows only.
class TabelItem : public QObject
{
    Q_OBJECT
public:
    TabelItem();
    ~TabelItem() override;

    // Kept for every cell made from now on, and shown in the current one.
    void setImg(const QPixmap& pixmap);
    void setName(const QString& name) { m_name = name; }
    QString Name() const { return m_name; }
    // The picture cell made last; null once the table has disposed of it.
    LabelUI* pImgLabel() const;
    // A picture cell for a table: the unplaced one made last, or a new one.
    LabelUI* makeImgCell();

    // The size column's text of every list: kilobytes in general notation, at most six
    // significant digits ("976.56KB").
    static QString sizeText(double kilobytes);

protected:
    // Deletes the cell unless a table holds it (a table is its parent from setCellWidget on).
    static void disposeCell(QWidget* cell);

private:
    QPointer<LabelUI> m_pImgLabel;
    QPixmap m_pixmap;
    QString m_name;
};
