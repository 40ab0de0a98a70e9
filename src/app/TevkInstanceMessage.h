#pragma once

#include <QString>
#include <QStringList>

// The command line a second start hands to the running instance. Both ends are ours, so the
// fields travel as a list (a "?" or ";" inside a path stays in its field) and paths travel
// absolute, resolved against the working folder of the process that was started.
namespace TevkInstanceMessage {

// Fields beyond this, or a field longer than kMaxFieldChars, make a message invalid.
constexpr int kMaxFields = 5;
constexpr int kMaxFieldChars = 32 * 1024;

// The arguments after the program name as the running instance needs them: one file path, or
// four or five print fields (model files joined by ";", printer type, resin type, layer
// thickness, flag). Relative paths become absolute against `workingDir`; an empty part of the
// file list stays empty so that it still fails as a missing file. Any other count: nothing.
QStringList fieldsFromArguments(const QStringList& arguments, const QString& workingDir);

QString encode(const QStringList& fields);
// False for anything that is not a list of 1 to kMaxFields strings of bounded size.
bool decode(const QString& message, QStringList* fields);

} // namespace TevkInstanceMessage
