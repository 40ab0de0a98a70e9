#include "TevkStoreSignInPrompt.h"

#include "TevkStoreUser.h"

namespace TevkStore {

namespace {
SignInPrompt* g_prompt = nullptr;
}

void SignInPrompt::install(SignInPrompt* prompt)
{
    g_prompt = prompt;
}

SignInPrompt* SignInPrompt::installed()
{
    return g_prompt;
}

bool SignInPrompt::ensureSignedIn()
{
    if (User::getInstance().customer_id() != -1)
        return true;
    if (!g_prompt || !g_prompt->signIn())
        return false;
    // The dialog's word alone is not enough: the customer must really be there.
    return User::getInstance().customer_id() != -1;
}

} // namespace TevkStore
