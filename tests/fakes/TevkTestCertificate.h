#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A self-signed certificate and its key, made afresh for one test run and trusted only where
// that test says so.
struct TevkTestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // For a server reached as 127.0.0.1 (common name and IP subject alternative name).
    static TevkTestCertificate makeForLoopback();
};
