#pragma once

#include <QByteArray>
#include <QString>

namespace TevkStore {

// The signed-in customer of the cloud service, one per process. Grown by the cloud client; here
// only what the sign-in needs.
class User
{
public:
    static User& getInstance();

    // Parses a sign-in reply; on success the user holds the customer it names. message receives
    // the service's text ("msg"), empty when the reply had none.
    bool isLogSuccessful(const QByteArray& reply, QString& message);

    // Forgets the customer: back to nobody signed in.
    void clear();

    int customerId = -1; // -1 while nobody is signed in
    QString email;
    QString firstName;
    QString lastName;
    QString token;
    QString jwt;
    QString quoteId;
    QString picPath;

private:
    User() = default;
};

} // namespace TevkStore
