#pragma once

#include "TabelItem.h"
#include "convertButtonWidget.h"

#include <QDateTime>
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

    // The text is made when asked for: a folder of thousands of files shows ten at a time, and
    // each text is a conversion to local time.
    void setModifiedMSecs(qint64 msecsSinceEpoch) { m_modifiedMSecs = msecsSinceEpoch; }
    QString modifiedTime() const
    {
        return QDateTime::fromMSecsSinceEpoch(m_modifiedMSecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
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
    qint64 m_modifiedMSecs = 0;
    float m_sizeKb = 0.0f;
};
