#pragma once

class QVariant;

// A flag read from the settings store: true for a stored true, "true" or a number other than 0;
// false for anything else, including texts that are not flags (QVariant would call every
// non-empty text true). The INI store hands flags back as the texts "true" and "false".
bool tevkReadSettingsFlag(const QVariant& value);
