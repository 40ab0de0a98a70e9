#pragma once

class QIODevice;

// What a file that the zip reader cannot open is, told from its bytes, so that the readers of
// zipped formats (projects, 3MF, zipped AMF) can say it in the user's words rather than the zip
// library's: nothing at all, something else than an archive, an archive cut off before its end,
// an empty archive, or one whose end is there but does not read.
class TevkArchiveCheck
{
public:
    enum class Kind
    {
        Unreadable, // the file cannot be opened
        Empty,      // no bytes
        NotZip,     // neither the signature an archive starts with nor the record it ends with
        CutOff,     // starts as an archive, but its end record is missing or short
        NoEntries,  // a whole archive with nothing in it
        Damaged,    // has its end record, and still does not open
    };

    // Reads the start and the end of the device, opening it if need be; leaves it closed.
    static Kind whyNotOpened(QIODevice* device);
};
