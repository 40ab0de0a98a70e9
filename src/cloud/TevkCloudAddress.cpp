#include "TevkCloudAddress.h"

#include <QHostAddress>
#include <QSettings>

QString TevkCloudAddress::settingsKey()
{
    return QStringLiteral("cloud/baseAddress");
}

QString TevkCloudAddress::defaultBase()
{
    // Under the reserved ".example" domain until the service is deployed.
    return QStringLiteral("https://cloud.tevk3d.example");
}

QUrl TevkCloudAddress::base()
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    const QString text = settings.value(settingsKey(), defaultBase()).toString();
    return QUrl(text, QUrl::StrictMode);
}

void TevkCloudAddress::setBase(const QString& base)
{
    QSettings settings(QStringLiteral("TEVK"), QStringLiteral("Tevk Desktop"));
    settings.setValue(settingsKey(), base);
}

bool TevkCloudAddress::isAcceptable(const QUrl& base)
{
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    // Plain http only where nothing leaves the machine.
    const QString host = base.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl TevkCloudAddress::endpoint(const QString& path)
{
    const QUrl b = base();
    if (!isAcceptable(b))
        return QUrl();
    QUrl url = b;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}
