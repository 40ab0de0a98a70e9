#pragma once

#include <QString>

// The text rule of the printer's fixed records: a field is read up to its first zero byte and
// never past its width; a text is written converted to the local 8-bit encoding, cut at the
// field's width, the rest of the field zero.
namespace TevkRecordText {
QString read(const char* field, int width);
void write(char* field, int width, const QString& text);
} // namespace TevkRecordText
