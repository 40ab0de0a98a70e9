// libFuzzer target: the model part of a 3MF package. The input is the model XML; the harness
// wraps it in a valid package (relationships naming it), so that mutations reach the XML reader
// instead of breaking the zip container's sizes and checksums.
#include "FuzzCommon.h"
#include "Tevk3MFImporterCore.h"

#include <zlib.h>

#include <string>

namespace {
const char kRels[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                     "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";

void put16(std::string& out, unsigned int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long v)
{
    put16(out, unsigned(v & 0xFFFF));
    put16(out, unsigned((v >> 16) & 0xFFFF));
}

// A zip archive of stored (uncompressed) entries, written by hand: building it through QuaZip
// took most of the time of each run (its writer allocates and clears large buffers per archive).
class StoredZip
{
public:
    void add(const std::string& name, const uint8_t* data, size_t size)
    {
        const unsigned long crc = crc32(crc32(0L, Z_NULL, 0), data, uInt(size));
        const unsigned long offset = m_body.size();
        header(m_body, 0x04034b50, name, crc, size, false, 0);
        m_body.append(reinterpret_cast<const char*>(data), size);
        header(m_directory, 0x02014b50, name, crc, size, true, offset);
        ++m_entries;
    }

    std::string finish() const
    {
        std::string out = m_body + m_directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, m_entries);
        put16(out, m_entries);
        put32(out, m_directory.size());
        put32(out, m_body.size());
        put16(out, 0);
        return out;
    }

private:
    static void header(std::string& out, unsigned long signature, const std::string& name, unsigned long crc,
                       size_t size, bool central, unsigned long offset)
    {
        put32(out, signature);
        if (central)
            put16(out, 20); // made by
        put16(out, 20);     // needed to extract
        put16(out, 0);      // flags
        put16(out, 0);      // stored
        put16(out, 0);      // time
        put16(out, 0x21);   // date: 1980-01-01
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, unsigned(name.size()));
        put16(out, 0); // extra field
        if (central) {
            put16(out, 0); // comment
            put16(out, 0); // disk
            put16(out, 0); // internal attributes
            put32(out, 0); // external attributes
            put32(out, offset);
        }
        out += name;
    }

    std::string m_body;
    std::string m_directory;
    unsigned int m_entries = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StoredZip zip;
    zip.add("_rels/.rels", reinterpret_cast<const uint8_t*>(kRels), sizeof kRels - 1);
    zip.add("3D/3dmodel.model", data, size);
    const std::string package = zip.finish();
    TevkRawMesh mesh;
    const auto status =
        Tevk3MFImporterCore::readBuffer(QByteArray(package.data(), int(package.size())), FuzzCommon::control(), &mesh);
    FuzzCommon::checkMesh(status, mesh);
    return 0;
}
