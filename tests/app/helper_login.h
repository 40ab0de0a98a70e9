#pragma once

#include <QString>

class QWidget;
class TevkLoginWin;

// Small reach-ins shared by the sign-in tests.
namespace LoginHelper {
void type(TevkLoginWin& dialog, const QString& email, const QString& password);
QString message(TevkLoginWin& dialog);
// The raw bytes of the settings file the application writes.
QByteArray settingsFileBytes();
} // namespace LoginHelper
