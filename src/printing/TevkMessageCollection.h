#pragma once

#include <QObject>
#include <QString>

// The values printed in print reports, gathered from wherever they arise. Grown by the view and
// slicing panels; here the user name the sign-in records.
class TevkMessageCollection : public QObject
{
    Q_OBJECT
public:
    static TevkMessageCollection* getInstance();

    void setUserName(const QString& name);
    QString userName() const;

private:
    TevkMessageCollection() = default;
    QString m_userName;
};
