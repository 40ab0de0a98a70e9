#pragma once

namespace TevkStore {

// The sign-in on demand of the store: an action that needs a customer asks the installed prompt,
// which the application makes its modal sign-in dialog. Installed by the layer that owns the
// dialog; without one nobody can be signed in on demand.
class SignInPrompt
{
public:
    virtual ~SignInPrompt() = default;
    // Runs the sign-in; true only when a customer is signed in afterwards.
    virtual bool signIn() = 0;

    // Not owned; null uninstalls.
    static void install(SignInPrompt* prompt);
    static SignInPrompt* installed();
    // True when a customer is signed in, after asking the prompt when nobody was.
    static bool ensureSignedIn();
};

} // namespace TevkStore
