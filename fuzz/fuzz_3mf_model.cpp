// libFuzzer target: the model part of a 3MF package. The input is the model XML; the harness
// wraps it in a valid package (relationships naming it), so that mutations reach the XML reader
// instead of breaking the zip container's sizes and checksums.
#include "FuzzCommon.h"
#include "Tevk3MFImporterCore.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>

namespace {
const char kRels[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
                     "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>";

void addEntry(QuaZip& zip, const QString& name, const QByteArray& data)
{
    QuaZipFile file(&zip);
    // Stored, not deflated: building the package stays cheap.
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0);
    file.write(data);
    file.close();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzCommon::silenceQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.setAutoClose(false);
        zip.open(QuaZip::mdCreate);
        addEntry(zip, QStringLiteral("_rels/.rels"), QByteArray(kRels));
        addEntry(zip, QStringLiteral("3D/3dmodel.model"), FuzzCommon::bytes(data, size));
        zip.close();
    }
    const QByteArray package = buffer.data();
    TevkRawMesh mesh;
    const auto status = Tevk3MFImporterCore::readBuffer(package, FuzzCommon::control(), &mesh);
    FuzzCommon::checkMesh(status, mesh);
    return 0;
}
