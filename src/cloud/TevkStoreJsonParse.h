#pragma once

#include "TevkStoreUser.h"

#include <QByteArray>
#include <QString>

namespace TevkStore {

// Parsers of the cloud service's replies. Every reply is an envelope {"code", "msg", "data"};
// code 1 is success. Grown by the cloud client; here only the sign-in.
class JsonParse
{
public:
    struct LoginResult
    {
        bool ok = false;
        QString message; // the envelope's "msg"
        User user = User::getInstance();
    };

    // A reply that is not a JSON object, lacks "code" or a numeric customer id, or has a code
    // other than 1 fails; the user of the result is then untouched.
    static LoginResult parseUserLogin(const QByteArray& reply);
};

} // namespace TevkStore
