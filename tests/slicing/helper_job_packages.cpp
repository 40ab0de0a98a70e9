/*
 * Writes a zip with QuaZip one entry at a time, reading the zip error only after close(), since
 * closing writes the archive's central directory.
 */
#include "helper_job_packages.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

bool writeTestZip(const QString& path, const TestZipEntries& entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto& e : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)))
            return false;
        file.write(e.second);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}
