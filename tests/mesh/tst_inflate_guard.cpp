// The device between an archive entry and the XML readers: which white space it may shorten, that
// it does so the same however the reader sizes its reads, and what bounds the bytes it inflates.
#include "TevkInflateGuard.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>

namespace {

// Everything the guard hands on for the bytes, read in pieces of chunk bytes at most.
QByteArray through(const QByteArray& bytes, qint64 chunk, qint64 limit = TevkInflateGuard::kMinAllowance)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    TevkInflateGuard guard(&source, limit);
    QByteArray out;
    QByteArray piece(int(chunk), '\0');
    while (true) {
        const qint64 got = guard.read(piece.data(), chunk);
        if (got <= 0)
            break;
        out.append(piece.constData(), int(got));
    }
    return out;
}

QByteArray zipOf(const QByteArray& entry)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QuaZip zip(&buffer);
    zip.setAutoClose(false);
    zip.open(QuaZip::mdCreate);
    QuaZipFile file(&zip);
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("entry.xml")));
    file.write(entry);
    file.close();
    zip.close();
    return buffer.data();
}

} // namespace

class TestInflateGuard : public QObject
{
    Q_OBJECT
private slots:
    void whiteSpace_data();
    void whiteSpace();
    void longRunsBetweenMarkupStaySmall();
    void attributeValuesReachTheReaderWhole();
    void fixedLimitAndGrants();
    void limitFollowsTheBytesReadFromTheArchive();
};

void TestInflateGuard::whiteSpace_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // A run that holds line ends goes on as them, so that the reader counts the file's lines.
    QTest::newRow("between elements") << QByteArray("<a>\n\n    <b/>\t <c/>\t \n</a>\n\n")
                                      << QByteArray("<a>\n\n<b/>\t<c/>\n</a>\n\n");
    QTest::newRow("CRLF and lone CR") << QByteArray("<a>\r\n  \r\n<b/>\r  \r<c/></a>")
                                      << QByteArray("<a>\n\n<b/>\n\n<c/></a>");
    QTest::newRow("inside a tag") << QByteArray("<m   name=\"x\"\n\n  z=\"1\"   />")
                                  << QByteArray("<m name=\"x\"\n\nz=\"1\" />");
    QTest::newRow("attribute values") << QByteArray("<m name=\"  a   b \t\" o='c  d'/>")
                                      << QByteArray("<m name=\"  a   b \t\" o='c  d'/>");
    QTest::newRow("markup characters in a value")
        << QByteArray("<m n=\"a>   b\"   o=\"'  '\"/>") << QByteArray("<m n=\"a>   b\" o=\"'  '\"/>");
    QTest::newRow("text with content") << QByteArray("<u>  m  m  </u>") << QByteArray("<u>  m  m  </u>");
    QTest::newRow("text of white space only") << QByteArray("<u>    </u>") << QByteArray("<u> </u>");
    QTest::newRow("CDATA") << QByteArray("<a><![CDATA[  <x>  ]]>  </a>") << QByteArray("<a><![CDATA[  <x>  ]]>  </a>");
    QTest::newRow("comment") << QByteArray("<!--  \"  a  -->   <m n=\"a  b\"/>")
                             << QByteArray("<!-- \" a --> <m n=\"a  b\"/>");
    QTest::newRow("comment inside text") << QByteArray("<u>mm<!--  x  -->  </u>")
                                         << QByteArray("<u>mm<!-- x -->  </u>");
    QTest::newRow("declaration with a subset") << QByteArray("<!DOCTYPE a [ <!ENTITY e \"  >  \"> ]>  <a/>")
                                               << QByteArray("<!DOCTYPE a [ <!ENTITY e \"  >  \"> ]> <a/>");
    QTest::newRow("processing instruction")
        << QByteArray("<?xml   version=\"1.0\"?>\n\n<a/>") << QByteArray("<?xml version=\"1.0\"?>\n\n<a/>");
    const QByteArray utf16 = QByteArray("\xff\xfe<\0a\0 \0 \0/\0>\0", 14);
    QTest::newRow("UTF-16, untouched") << utf16 << utf16;
}

void TestInflateGuard::whiteSpace()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    // A held run and the markup around it cross the ends of reads of every size alike.
    for (qint64 chunk : {qint64(1), qint64(2), qint64(7), qint64(1) << 16})
        QCOMPARE(through(in, chunk), out);
}

void TestInflateGuard::longRunsBetweenMarkupStaySmall()
{
    const QByteArray in = "<a>" + QByteArray(8 << 20, ' ') + "<b/>" + QByteArray(8 << 20, '\n') + "</a>";
    QCOMPARE(through(in, 4096, qint64(1) << 30), "<a> <b/>" + QByteArray(64, '\n') + "</a>");
    // Inside a tag too.
    QCOMPARE(through("<a" + QByteArray(8 << 20, '\n') + "/>", 4096, qint64(1) << 30),
             "<a" + QByteArray(64, '\n') + "/>");
    // A run of mixed white space that could not be held in a few pieces is handed on as it is.
    QByteArray mixed;
    for (int i = 0; i < 5000; ++i)
        mixed += i % 2 ? " " : "\t";
    QCOMPARE(through("<u>" + mixed + "x</u>", 4096), "<u>" + mixed + "x</u>");
    QCOMPARE(through("<u>" + mixed + "</u>", 4096), "<u>" + mixed + "</u>");
}

void TestInflateGuard::attributeValuesReachTheReaderWhole()
{
    // As the project reader meets a model name.
    const QString name = QStringLiteral("two  spaces,   three, \t tab  and  end  ");
    QBuffer source;
    source.setData("<Models>\n    <Model name=\"" + name.toUtf8().replace("\t", "&#9;") + "\"/>\n</Models>");
    source.open(QIODevice::ReadOnly);
    TevkInflateGuard guard(&source, TevkInflateGuard::kMinAllowance);
    QXmlStreamReader reader(&guard);
    QString read;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("Model"))
            read = reader.attributes().value(QLatin1String("name")).toString();
    }
    QVERIFY(!reader.hasError());
    QCOMPARE(read, name);
}

void TestInflateGuard::fixedLimitAndGrants()
{
    const QByteArray in = "<a>" + QByteArray(1 << 20, 'x') + "</a>";
    QBuffer source;
    source.setData(in);
    source.open(QIODevice::ReadOnly);
    TevkInflateGuard guard(&source, 100000);
    QByteArray piece(1 << 16, '\0');
    qint64 read = 0;
    qint64 got = 0;
    while ((got = guard.read(piece.data(), piece.size())) > 0)
        read += got;
    QCOMPARE(got, qint64(-1));
    QVERIFY(guard.exceeded());
    QVERIFY(guard.atEnd());
    QVERIFY(read <= 100000);

    // What the reader grants for content it found raises the limit by as much.
    QBuffer again;
    again.setData(in);
    again.open(QIODevice::ReadOnly);
    TevkInflateGuard granted(&again, 100000);
    granted.grant(in.size());
    QCOMPARE(granted.maxBytes(), qint64(100000) + in.size());
    read = 0;
    while ((got = granted.read(piece.data(), piece.size())) > 0)
        read += got;
    QVERIFY(!granted.exceeded());
    QCOMPARE(read, qint64(in.size()));
}

void TestInflateGuard::limitFollowsTheBytesReadFromTheArchive()
{
    // 64 MB of one character deflate to about 64 kB; the archive then claims almost 4 GB for it,
    // which at 32 to 1 would allow the whole of it and far more.
    const QByteArray document = "<a>" + QByteArray(64 << 20, 'x') + "</a>";
    const QByteArray honest = zipOf(document);
    QVERIFY(honest.size() < (1 << 20));
    const QByteArray lying = MeshTest::declareCompressedSize(honest, 0xFFFFFFF0u);

    QBuffer archive;
    archive.setData(lying);
    QuaZip zip(&archive);
    QVERIFY(zip.open(QuaZip::mdUnzip));
    QVERIFY(zip.goToFirstFile());
    QuaZipFile entry(&zip);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.csize(), qint64(0xFFFFFFF0u));
    TevkInflateGuard guard(&entry, zip.getIoDevice());
    QCOMPARE(guard.maxBytes(), TevkInflateGuard::kMinAllowance);
    QByteArray piece(1 << 16, '\0');
    qint64 got = 0;
    while ((got = guard.read(piece.data(), piece.size())) > 0) {
    }
    QVERIFY(guard.exceeded());
    QVERIFY(guard.packedBytes() <= honest.size());
    QCOMPARE(guard.maxBytes(), TevkInflateGuard::kMinAllowance);
    QVERIFY(guard.inflatedBytes() < document.size() / 2);
}

TEVK_TEST_MAIN(TestInflateGuard)
#include "tst_inflate_guard.moc"
