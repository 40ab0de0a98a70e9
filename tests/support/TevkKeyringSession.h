#pragma once

// A test that needs the system keyring runs inside a D-Bus session of its own with an unlocked
// gnome-keyring in a fresh home, so it never touches the keyring of whoever runs the suite.
class TevkKeyringSession
{
public:
    // Outside such a session: makes the home, starts dbus-run-session with the keyring daemon and
    // runs this program again inside it (does not return on success). Inside one, or where the
    // tools are missing (the keyring tests then skip), returns at once.
    static void enterOrReexec(int argc, char** argv);
    // Whether this process runs inside the session.
    static bool inside();
    // Removes the home made for the session; call before leaving main.
    static void removeHome();
};
