#pragma once

#include "TabelItem.h"
#include "convertButtonWidget.h"

#include <QPointer>
#include <QString>

// One row of the SLC list: the file (its absolute path as the name), its convert control, its
// modification time and its size in kilobytes. A control belongs to the table once placed there;
// a conversion it started goes on when the table disposes of it.
class ConvertSLCToSliceItem : public TabelItem
{
    Q_OBJECT
public:
    explicit ConvertSLCToSliceItem(QObject* parent = nullptr);
    ~ConvertSLCToSliceItem() override;

    void setModifiedTime(const QString& time) { m_modifiedTime = time; }
    QString modifiedTime() const { return m_modifiedTime; }
    // From bytes: kilobytes rounded to two decimals.
    void setSize(qint64 bytes);
    double fileSize() const { return double(m_sizeKb); }
    // The control made last; null before the row was shown and once the table disposed of it.
    convertButtonWidget* pBtnConvert() const { return m_pBtnConvert; }
    // A control for the table: the unplaced one made last, or a new one. Made only for the rows
    // a page shows, so a folder of thousands of files makes ten.
    convertButtonWidget* makeConvertCell();
    void initConn() {}

signals:
    void sig_convertFile();

private:
    QPointer<convertButtonWidget> m_pBtnConvert;
    QString m_modifiedTime;
    float m_sizeKb = 0.0f;
};
