#pragma once

#include <QString>
#include <QUrl>

// Where the cloud service lives. One setting ("cloud/baseAddress") holds its base address so that
// a deployment, or a test pointing at a fake on loopback, can move it. Credentials travel only
// over https: a plain-http base address is refused unless it names this machine.
class TevkCloudAddress
{
public:
    static QString settingsKey();
    static QString defaultBase();

    // The configured base address, or the default when nothing is configured.
    static QUrl base();
    static void setBase(const QString& base);

    // True when base may carry credentials: https, or http to a loopback host.
    static bool isAcceptable(const QUrl& base);

    // base() joined with path ("/customer/login"); an empty QUrl when the base is refused.
    static QUrl endpoint(const QString& path);
};
