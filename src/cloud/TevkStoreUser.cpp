#include "TevkStoreUser.h"

#include "TevkStoreJsonParse.h"

namespace TevkStore {

User& User::getInstance()
{
    static User user;
    return user;
}

bool User::isLogSuccessful(const QByteArray& reply, QString& message)
{
    const JsonParse::LoginResult result = JsonParse::parseUserLogin(reply);
    message = result.message;
    if (!result.ok)
        return false;
    *this = result.user;
    return true;
}

void User::clear()
{
    *this = User();
}

} // namespace TevkStore
