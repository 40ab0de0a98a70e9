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
// row. Rows hold their cells through QPointers, so a cell the table already disposed of is
// never touched again and each cell is disposed of exactly once.
class TabelItem : public QObject
{
    Q_OBJECT
public:
    TabelItem();
    ~TabelItem() override;

    void setImg(const QPixmap& pixmap);
    void setName(const QString& name) { m_name = name; }
    QString Name() const { return m_name; }
    // Null once the table has disposed of the cell.
    LabelUI* pImgLabel() const;

protected:
    // Deletes the cell unless a table holds it (a table is its parent from setCellWidget on).
    static void disposeCell(QWidget* cell);

private:
    QPointer<LabelUI> m_pImgLabel;
    QString m_name;
};
