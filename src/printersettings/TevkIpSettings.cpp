#include "TevkIpSettings.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {
const QString kDottedQuad =
    QStringLiteral(R"((([01]\d{2}|2[0-4]\d|25[0-5]|\d{1,2})\.){3}([01]\d{2}|2[0-4]\d|25[0-5]|\d{1,2}))");
}

QRegularExpressionValidator* TevkIpSettings::addressValidator(QLineEdit* field)
{
    return new QRegularExpressionValidator(QRegularExpression(kDottedQuad), field);
}

bool TevkIpSettings::parses(const QString& address)
{
    // Four parts, as the field's filter wants them: the address parser alone would also take
    // the shorthand a field holds while it is being typed ("192.168" for 192.0.0.168).
    static const QRegularExpression whole(QLatin1Char('^') + kDottedQuad + QLatin1Char('$'));
    QHostAddress host;
    return whole.match(address).hasMatch() && host.setAddress(address);
}

bool TevkIpSettings::inSubnet(const QString& address, const QString& gateway, const QString& mask)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(gateway + QLatin1Char('/') + mask);
    if (subnet.second < 0)
        return false;
    return QHostAddress(address).isInSubnet(subnet);
}
