#pragma once

#include <QString>

// Where a purchased job lands: one folder per customer under the purchased-models folder, and in
// it the file "<model name>_<key>.kstl", the key being the text between the first and the second
// "_" of the job's address. Every name the service or the account supplies is made a plain file
// name (no separator, no control character, no leading dot, bounded length), and the final path
// is checked to lie inside the purchased-models folder.
class TevkPurchasedPaths
{
public:
    // The longest model name kept in a file name; file systems allow 255 bytes per name and the
    // key, the extension and "_tmp" still follow.
    static constexpr int kMaxNameChars = 120;

    // A name with separators, control characters and leading dots removed, cut to maxChars.
    static QString plainName(const QString& text, int maxChars = kMaxNameChars);
    // The customer's folder name: the e-mail address without "@" and ".", made plain.
    static QString userFolderName(const QString& email);
    // The customer's folder below root.
    static QString userFolder(const QString& root, const QString& email);
    // "<model>_<key>" from the model name and the job address.
    static QString jobFileBaseName(const QString& modelName, const QString& jobUrl);
    // True when path lies strictly inside folder (after "." and ".." are resolved).
    static bool isInside(const QString& path, const QString& folder);
};
