#include "TevkJsonRead.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

int TevkJsonRead::wholeNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

double TevkJsonRead::number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString TevkJsonRead::text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QJsonArray TevkJsonRead::array(const QJsonObject& object, const QString& key)
{
    return object.value(key).toArray();
}

QJsonObject TevkJsonRead::object(const QJsonObject& object, const QString& key)
{
    return object.value(key).toObject();
}

QJsonObject TevkJsonRead::element(const QJsonArray& array, int index)
{
    return index >= 0 && index < array.size() ? array.at(index).toObject() : QJsonObject();
}

int TevkJsonRead::count(const QJsonObject& object, const QString& key)
{
    const int n = wholeNumber(object, key);
    return n < 0 ? 0 : n;
}
