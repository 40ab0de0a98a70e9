/*
 * Feeds the STL importer files from disk and byte arrays built in memory, then checks the
 * vertices, the status thrown and the lines logged. Most byte arrays start as a strip of facets
 * whose coordinates give away their index, are damaged or re-laid by replacing bytes, and go
 * through readBytes, which turns a thrown status into a number. A slot whose name has a _data
 * partner runs once for each row that partner adds. The last tests turn to what surrounds the
 * reader: cancelling, progress, the index check shared by importers and the order of the importer
 * list.
 */
#include "BaseImporter.h"
#include "TevkModelData.h"
#include "TevkProgressHandler.h"
#include "TevkSTLImporter.h"
#include "TevkTestEnv.h"
#include "helper_mesh.h"

#include <QtTest>

using MeshTest::Facet;

namespace {

// Records every report the way the loader's handler would receive it.
class RecordingHandler : public TevkProgressHandler
{
public:
    // Fractions are kept in the order they arrive, so a test can check that progress rises as well
    // as how often it was reported.
    void update(float fraction) override { fractions.append(fraction); }
    QVector<float> fractions;
};

// An importer that hands over whatever arrays it is given, to test the framework around it.
class FixedImporter : public BaseImporter
{
public:
    bool canRead(const QString& path) const override { return suffixOf(path) == QLatin1String("fix"); }
    QVector<QVector3D> vertices;
    QVector<unsigned int> indices;

protected:
    // Both entry points end in fill and look at neither path nor bytes, so "model.fix" need not
    // exist and an empty buffer will do. What the tests then see comes from the framework around
    // the importer.
    void internalReadFile(const QString&, TevkModelData* model) override { fill(model); }
    void internalReadBuffer(const QByteArray&, const QString&, TevkModelData* model) override { fill(model); }

private:
    // Makes new arrays for each call, so one importer can serve several models without them
    // sharing an array object.
    void fill(TevkModelData* model)
    {
        model->setVertexArray(QSharedPointer<QVector<QVector3D>>::create(vertices));
        model->setIndiceArray(QSharedPointer<QVector<unsigned int>>::create(indices));
    }
};

// Reads bytes through the buffer entry point; answers the status thrown, or -1.
int readBytes(const QByteArray& bytes, TevkModelData* model, TevkProgressHandler* handler = nullptr,
              const std::atomic_bool* cancel = nullptr)
{
    // A new importer for each call keeps the handler and the cancel flag of one read from reaching
    // the next.
    TevkSTLImporter importer;
    importer.setProgressHandler(handler);
    importer.setCancelSource(cancel);
    try {
        // The name given here turns up in the log, and the expected lines in the tests below are
        // spelt with "buffer.stl"; changing it breaks them.
        importer.readBuffer(bytes, "buffer.stl", model);
    } catch (BaseImporter::ImportStatus status) {
        return int(status);
    }
    return -1;
}

// Facet i has the corners (i, 0, 0), (i + 1, 0, 0.5) and (i, 1, 0.25). A lost, doubled or shifted
// facet therefore shows in x, and all values are exact as floats, so they can be compared without
// a tolerance. The tests also search the text form for single corners: "vertex 2 0 0.5" is found
// once in a strip of three, as the second corner of facet 1.
QVector<Facet> strip(int count)
{
    QVector<Facet> facets;
    for (int i = 0; i < count; ++i)
        facets.append(Facet{QVector3D(i, 0, 0), QVector3D(i + 1, 0, 0.5f), QVector3D(i, 1, 0.25f)});
    return facets;
}

} // namespace

// Several slots compare whole log lines, not parts of them, so rewording a message of the
// importer, even by a space, means changing the rows here as well.
class TestStlImporter : public QObject
{
    Q_OBJECT

private slots:

    // The suffix is what follows the last dot of the file name, in any case of letters.
    void canRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("lower") << "model.stl" << true;
        QTest::newRow("upper") << "model.STL" << true;
        // The folder has a dot of its own, which must not be taken for the start of the suffix.
        QTest::newRow("mixed, in a folder") << "/a/b.c/Model.StL" << true;
        QTest::newRow("backup") << "model.stl.bak" << false;
        // A name that equals the suffix but has no dot before it is no STL file.
        QTest::newRow("no dot") << "stl" << false;
        QTest::newRow("longer suffix") << "model.stlx" << false;
        QTest::newRow("other format") << "model.obj" << false;
    }
    // The paths in the rows need not exist: the answer comes from the name alone.
    void canRead()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QCOMPARE(TevkSTLImporter().canRead(path), accepted);
    }

    void readsFixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("facets");
        QTest::newRow("binary cube") << "cube_binary.stl" << 12;
        QTest::newRow("text cube, CRLF, upper-case keywords") << "cube_text_crlf_upper.stl" << 12;
        QTest::newRow("text, two triangles") << "two_triangles.stl" << 2;
        // Text files start with the word solid too, so that word cannot decide between the
        // formats.
        QTest::newRow("binary with a header starting with solid") << "binary_solid_header.stl" << 2;
        // 80 bytes of header and 4 of count make 84. A count of zero is a successful read that
        // leaves empty arrays in the model, not null ones; a file of no bytes at all is refused
        // further down.
        QTest::newRow("binary, 84 bytes, no facets") << "empty_binary.stl" << 0;
        QTest::newRow("binary cube, a line end after its records") << "cube_binary_line_end.stl" << 12;
        QTest::newRow("text cube, CR lines") << "cube_text_cr.stl" << 12;
        QTest::newRow("text cube on one line") << "cube_text_one_line.stl" << 12;
    }
    // The captured log has to exist before the read starts, since the line that names the loaded
    // file is checked at the end.
    void readsFixtures()
    {
        QFETCH(QString, name);
        QFETCH(int, facets);
        MeshTest::LogCapture log;
        TevkModelData model;
        const QString path = MeshTest::fixture(name);
        TevkSTLImporter().readFile(path, &model);

        // An unwelded soup: three new vertices and indices per facet, index k is k.
        QVERIFY(model.getVertexArray() && model.getIndexArray());
        // A cube has 12 facets, so 36 vertices and 36 indices, although it has just 8 distinct
        // corners.
        QCOMPARE(model.getVertexArray()->size(), 3 * facets);
        QCOMPARE(model.getIndexArray()->size(), 3 * facets);
        for (int k = 0; k < 3 * facets; ++k)
            QCOMPARE(model.getIndexArray()->at(k), unsigned(k));
        QCOMPARE(model.getValueUnit(), QStringLiteral("millimeter"));
        QVERIFY(log.has(QtInfoMsg, {"Loading model:", path}));
        // Everything else is the loader's work.
        QVERIFY(!model.getNormalArray() && !model.getHalfEdgeArray() && !model.getFaceArray());
    }

    // The same cube in five encodings must give the same corners in the same order. Order matters
    // because it sets which way a triangle faces.
    void keepsCoordinatesAndCornerOrder()
    {
        for (const char* name : {"cube_binary.stl", "cube_text_crlf_upper.stl", "cube_binary_line_end.stl",
                                 "cube_text_cr.stl", "cube_text_one_line.stl"}) {
            TevkModelData model;
            TevkSTLImporter().readFile(MeshTest::fixture(QString::fromLatin1(name)), &model);
            const QVector<Facet> cube = MeshTest::cube();
            for (int f = 0; f < cube.size(); ++f) {
                // Corner k of facet f is vertex 3 * f + k; facet 4, corner 2 is vertex 14.
                for (int k = 0; k < 3; ++k)
                    QCOMPARE(model.getVertexArray()->at(3 * f + k), cube[f][size_t(k)]);
            }
            // Facets 0 and 1 share two corners, which stay separate vertices of equal position.
            QCOMPARE(model.getVertexArray()->at(0), model.getVertexArray()->at(3));
        }
    }

    // The length of the list of errors is also the number of critical lines expected, so a second,
    // vaguer message for the same file would fail the test.
    void rejectsBrokenFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("truncated binary")
            << MeshTest::fixture("truncated_binary.stl") << QStringList{"facet 5 is cut off after 20 of 50 bytes"};
        // Facets are counted from 1 in messages. With 84 bytes before the records and 50 for each,
        // being cut after 7 bytes of facet 3 means 84 + 2 * 50 + 7 = 191 bytes.
        QTest::newRow("size fits no format")
            << MeshTest::fixture("bad_size.stl") << QStringList{"facet 3 is cut off after 7 of 50 bytes"};
        QTest::newRow("missing file") << MeshTest::fixture("no_such_file.stl") << QStringList{"  cannot be opened."};
        // This folder is made by the test itself, which knows the row by the ending "mesh.stl".
        // Another row whose path ends that way would be turned into a folder too.
        QTest::newRow("a folder") << QString(TEVK_FIXTURES_DIR "/mesh.stl") << QStringList{"  cannot be opened."};
    }
    void rejectsBrokenFiles()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, errors);
        if (path.endsWith("mesh.stl"))
            QDir().mkpath(path); // a folder named like a model file
        MeshTest::LogCapture log;
        TevkModelData model;
        int status = -1;
        try {
            TevkSTLImporter().readFile(path, &model);
        } catch (BaseImporter::ImportStatus s) {
            status = int(s);
        }
        // The folder goes before the first comparison, because a failing QCOMPARE returns from the
        // slot at once and would leave it among the fixtures.
        if (path.endsWith("mesh.stl"))
            QDir().rmdir(path);
        QCOMPARE(status, int(BaseImporter::Failed));
        // One clear line per file, naming it.
        QCOMPARE(log.lines(QtCriticalMsg).size(), errors.size());
        for (const QString& error : errors)
            QVERIFY2(log.has(QtCriticalMsg, {"Loading Error:", path, error}), qPrintable(error));
        // The "Loading model:" line belongs to reads that succeed, so a refused file must not
        // produce it.
        QVERIFY(log.lines(QtInfoMsg).filter("Loading model:").isEmpty());
        QVERIFY(!model.getVertexArray() && !model.getIndexArray());
    }

    // Each row copies the plain text of the strip before it replaces anything, so the rows do not
    // build on each other. The layouts differ but the geometry does not: the reader has to find
    // the same corners in each. A count of 4 is reserved for the rows that put one and three
    // facets together, and textLayouts relies on that.
    void textLayouts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("facets");
        const QByteArray one = MeshTest::textStl(strip(1));
        const QByteArray three = MeshTest::textStl(strip(3));
        QTest::newRow("mixed-case keywords") << QByteArray(one).replace("facet normal", "FaCeT normal") << 1;
        // As other programs write them.
        QTest::newRow("exponents, signs, -0")
            << QByteArray(three).replace("vertex 2 0 0.5", "vertex 2.0e+00 -0 +5E-01") << 3;
        // The normal may be anything, as it is not used for the geometry. The same words in a
        // corner refuse the file; see refusesTextThatCannotBeRead_data.
        QTest::newRow("normals that are no numbers")
            << QByteArray(three).replace("normal 0 0 1", "normal nan -nan(ind) 1.#QNAN") << 3;
        QTest::newRow("no normal") << QByteArray(three).replace("facet normal 0 0 1", "facet") << 3;
        // The first replacement spaces the words out in all three facets. The second matches just
        // where the first corner starts with "vertex 2", which is facet 2, and makes one word of
        // them there. So one file holds both spellings.
        QTest::newRow("outer loop spaced, or one word")
            << QByteArray(three)
                   .replace("outer loop", "outer \t  loop")
                   .replace("    outer \t  loop\n      vertex 2", "outerloop vertex 2")
            << 3;
        QTest::newRow("trailing white space") << QByteArray(three).replace("\n", " \t\n") << 3;
        QTest::newRow("a byte order mark") << "\xEF\xBB\xBF" + three << 3;
        // A name runs to the end of its line, whatever it holds.
        QTest::newRow("a name that holds facet normal")
            << QByteArray(three).replace("solid test", "solid part facet normal fix") << 3;
        // The name has to end at a lone CR as well; if it ran on to an LF, it would swallow the
        // whole file.
        QTest::newRow("a name that holds facet normal, CR lines")
            << QByteArray(three).replace("solid test", "solid part facet normal fix").replace("\n", "\r") << 3;
        // The name holds the complete start of a facet with a corner. Read as such, it would give
        // a broken facet ahead of the three real ones.
        QTest::newRow("a name that holds facet normal and numbers")
            << QByteArray(three).replace("solid test", "solid facet normal 0 0 1 outer loop vertex 1 2 3") << 3;
        // The name after endsolid is skipped in the same way, though it ends in a keyword.
        QTest::newRow("names of many words") << QByteArray(three)
                                                    .replace("solid test", "solid part 7 facet of vertex")
                                                    .replace("endsolid test", "endsolid part 7 endloop")
                                             << 3;
        QTest::newRow("closing line without name") << QByteArray(three).replace("endsolid test\n", "endsolid\n") << 3;
        QTest::newRow("closing line without line end") << three.left(three.size() - 1) << 3;
        // The file ends right after the word endsolid, with nothing to show that no name follows.
        QTest::newRow("closing line without name or line end")
            << QByteArray(three).replace("endsolid test\n", "endsolid") << 3;
        // The end of the file is accepted as the end of a solid as long as no facet is open;
        // inside a facet it is an error.
        QTest::newRow("no closing line") << three.left(three.indexOf("endsolid")) << 3;
        QTest::newRow("tabs and CRLF") << QByteArray(three).replace("\n", "\r\n").replace("  ", "\t") << 3;
        QTest::newRow("CR lines") << QByteArray(three).replace("\n", "\r") << 3;
        // The first replacement changes "outer loop" and "endloop" lines alike, the second then
        // gives the endloop lines CR LF. So outer loop lines end in CR, endloop lines in CR LF and
        // the rest in LF.
        QTest::newRow("LF, CR LF and CR mixed")
            << QByteArray(three).replace("loop\n", "loop\r").replace("endloop\r", "endloop\r\n") << 3;
        QTest::newRow("empty lines of each kind")
            << QByteArray(three).replace("endfacet\n", "endfacet\n\r\n\r\r\n\n") << 3;
        // With no line end to close the name, the first facet has to be told apart from the name
        // by its words. The one-line rows that follow make this harder by putting facet, or facet
        // normal, into the name itself.
        QTest::newRow("one line") << QByteArray(three).replace("\n", " ") << 3;
        QTest::newRow("one line of tabs, no line end")
            << QByteArray(three).replace("\n", "\t").replace("  ", "\t").chopped(1) << 3;
        QTest::newRow("one line, a name with the word facet")
            << QByteArray(three).replace("solid test", "solid part facet of vertex").replace("\n", " ") << 3;
        QTest::newRow("one line, a name that holds facet normal")
            << QByteArray(three).replace("solid test", "solid part facet normal fix").replace("\n", " ") << 3;
        // This gives "solid facet facet normal 0 0 1": the first facet is the name and the second
        // opens the triangle.
        QTest::newRow("one line, the name ends in facet")
            << QByteArray(three).replace("solid test", "solid facet").replace("\n", " ") << 3;
        QTest::newRow("two solids on one line") << QByteArray(one + three).replace("\n", " ") << 4;
        QTest::newRow("the first facet on the name's line")
            << QByteArray(three).replace("solid test\n", "solid test ") << 3;
        // The closing line becomes "endsolid test solid test", so the name after endsolid must not
        // take the next solid with it.
        QTest::newRow("the next solid on the closing line")
            << QByteArray(one).replace("endsolid test\n", "endsolid test ") + three << 4;
        // Digits past what a double holds still count, with or without an exponent.
        QTest::newRow("coordinates of hundreds of digits")
            << QByteArray(three).replace("vertex 2 0 0.5", "vertex 2.0e+00 0." + QByteArray(400, '0') + "1 5" +
                                                               QByteArray(400, '0') + "e-401")
            << 3;
        QTest::newRow("two solids in one file") << one + three << 4;
        // "solid" and 48 times "w" are 49 words, so facet is the 50th and still found.
        // notText_data has the same text with one word more, which is refused; the two rows pin
        // the limit from both sides.
        QTest::newRow("the first facet as the 50th word")
            << QByteArray("solid") + QByteArray(" w").repeated(48) + "\n" + three.mid(three.indexOf("facet")) << 3;
    }
    // Corners are compared with the plain strip, so an unusual spelling must yield the same value.
    // In the row of hundreds of digits, 0.000...1 with 400 zeros is too small for a float and
    // becomes 0, while 5 with 400 zeros and e-401 is 0.5.
    void textLayouts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, facets);
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(model.getIndexArray()->size(), 3 * facets);
        const QVector<Facet> expected = strip(facets);
        // Every facet read is the one written (the two-solid row repeats the strip from 0).
        const int skip = facets == 4 ? 1 : 0;
        // With 4 facets, the one at f = 0 comes from the first solid, and f = 1 to 3 are compared
        // with facets 0 to 2 of the strip. Corner 1 is used because its x is the facet's index
        // plus one.
        for (int f = skip; f < facets; ++f)
            QCOMPARE(model.getVertexArray()->at(3 * f + 1), expected[f - skip][1]);
    }

    // These files are neither: their size fits no binary count, and no facet is found early enough
    // to take them for text.
    void notText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray three = MeshTest::textStl(strip(3));
        // A keyword has to match as a whole word; "facets" does not count as facet.
        QTest::newRow("only a word that starts with facet")
            << QByteArray(three).replace("facet normal", "facets normal");
        QTest::newRow("the first facet as the 51st word")
            << QByteArray("solid") + QByteArray(" w").repeated(49) + "\n" + three.mid(three.indexOf("facet"));
    }
    // Being no STL file at all gets the general message with no line number, unlike text that is
    // recognised and then found broken.
    void notText()
    {
        QFETCH(QByteArray, bytes);
        MeshTest::LogCapture log;
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
        QVERIFY(log.has(QtCriticalMsg, {"Loading Error:", "buffer.stl", " is not ASCII or Binary."}));
    }

    void refusesTextThatCannotBeRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // after the file's name: the line and what is wrong there
        const QByteArray three = MeshTest::textStl(strip(3));
        // The second facet's last corner, alone on line 13.
        const QByteArray corner = "vertex 1 1 0.25\n";
        // The corner occurs once in the text, so one line changes and the other two facets stay
        // whole. The captured arrays are locals of this function, which the lambda does not
        // outlive.
        auto with = [&three, &corner](const QByteArray& replacement) {
            return QByteArray(three).replace(corner, replacement);
        };
        QTest::newRow("a word for a coordinate")
            << with("vertex 1 1 blah\n") << "line 13: the vertex coordinate \"blah\" is not a number.";
        // Line numbers must come out the same for LF, CR LF and CR, so a CR LF pair counts once
        // and a lone CR counts as well.
        QTest::newRow("the same, CRLF lines") << with("vertex 1 1 blah\n").replace("\n", "\r\n")
                                              << "line 13: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("the same, CR lines") << with("vertex 1 1 blah\n").replace("\n", "\r")
                                            << "line 13: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("the same, lines ended three ways")
            << with("vertex 1 1 blah\n").replace("loop\n", "loop\r").replace("endloop\r", "endloop\r\n")
            << "line 13: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("the same, on one line") << with("vertex 1 1 blah\n").replace("\n", " ")
                                               << "line 1: the vertex coordinate \"blah\" is not a number.";
        QTest::newRow("trailing letters")
            << with("vertex 1 1 0.25abc\n") << "line 13: the vertex coordinate \"0.25abc\" is not a number.";
        // A decimal comma is refused instead of being read as 0 with something left over, which
        // would move the corner without notice.
        QTest::newRow("comma as the decimal point")
            << with("vertex 1 1 0,25\n") << "line 13: the vertex coordinate \"0,25\" is not a number.";
        QTest::newRow("two signs") << with("vertex 1 1 +-0.25\n")
                                   << "line 13: the vertex coordinate \"+-0.25\" is not a number.";
        // Cut where the reader stops growing a word, it would read as another number.
        QTest::newRow("a coordinate of more than 1 MiB")
            << with("vertex 1 1 1" + QByteArray(1 << 20, '0') + "e-1048576\n")
            << "line 13: the vertex coordinate \"1000000000000000000000000000000000000000...\" runs past 1048576 "
               "characters.";
        // A point that is not a finite number has no place: no part of the model is placed without it.
        QTest::newRow("nan") << with("vertex 1 1 nan\n") << "line 13: the vertex coordinate \"nan\" is not a number.";
        QTest::newRow("nan, CR lines") << with("vertex 1 1 NaN\n").replace("\n", "\r")
                                       << "line 13: the vertex coordinate \"NaN\" is not a number.";
        // Infinity has its own message, apart from both "not a number" and a finite number that is
        // too large.
        QTest::newRow("inf") << with("vertex 1 inf 0.25\n") << "line 13: the vertex coordinate \"inf\" is infinite.";
        QTest::newRow("-infinity, on one line") << with("vertex -infinity 1 0.25\n").replace("\n", " ")
                                                << "line 1: the vertex coordinate \"-infinity\" is infinite.";
        // The limit is that of a float, about 3.4e+38. 1e39 and -3.5e38 would fit a double, so the
        // check has to be made against the narrower type.
        const QString beyond = " is beyond the largest coordinate a model can have (3.4e+38).";
        QTest::newRow("1e39") << with("vertex 1 1e39 0.25\n") << "line 13: the vertex coordinate \"1e39\"" + beyond;
        QTest::newRow("-3.5e38") << with("vertex -3.5e38 1 0.25\n")
                                 << "line 13: the vertex coordinate \"-3.5e38\"" + beyond;
        // This number is past the range of a double as well, yet it is written as a finite number
        // and so is reported as too large, not as infinite. A word this long is quoted by its
        // start and three dots.
        QTest::newRow("400 digits")
            << with("vertex 1 1 1" + QByteArray(400, '0') + "\n")
            << "line 13: the vertex coordinate \"1000000000000000000000000000000000000000...\"" + beyond;
        // There is no line to name in an empty file, so the message follows the file's name
        // directly.
        QTest::newRow("the file is empty") << QByteArray() << "the file is empty.";
        // White space of any kind separates words, so the reader goes on to the next line and
        // finds endloop where the third coordinate should be. The line reported is that of the
        // word it found, 14, not the one with the gap.
        QTest::newRow("a coordinate missing")
            << with("vertex 1 1\n") << "line 14: the vertex coordinate \"endloop\" is not a number.";
        QTest::newRow("four vertices") << with(corner + "      vertex 5 5 5\n")
                                       << "line 14: a facet with more than three vertices.";
        QTest::newRow("two vertices") << with("") << "line 13: a facet with 2 vertices instead of three.";
        QTest::newRow("a word between facets") << QByteArray(three).replace("endfacet\n", "endfacet\n  color\n")
                                               << "line 9: \"color\" where a facet or the end of a solid should be.";
        QTest::newRow("loop missing") << QByteArray(three).replace("outer loop", "outer")
                                      << "line 4: \"vertex\" where \"loop\" should be.";
        QTest::newRow("endfacet misspelt") << QByteArray(three).replace("endfacet", "endfacets")
                                           << "line 8: \"endfacets\" where \"endfacet\" should be.";
        QTest::newRow("cut inside the last facet")
            << three.left(three.lastIndexOf("vertex")) << "line 16: the file ends inside the facet that begins here.";
        QTest::newRow("cut inside the last facet, CR lines")
            << QByteArray(three.left(three.lastIndexOf("vertex"))).replace("\n", "\r")
            << "line 16: the file ends inside the facet that begins here.";
    }
    // Exactly one critical line is allowed, and the model must still have no arrays: facets read
    // before the error are not handed over.
    void refusesTextThatCannotBeRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        MeshTest::LogCapture log;
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
        QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: buffer.stl " + error});
        QVERIFY(log.lines(QtInfoMsg).filter("Loading model:").isEmpty());
        QVERIFY(!model.getVertexArray() && !model.getIndexArray());
    }

    // A binary file should be 84 + 50 * count bytes long. When it is not, whole records are still
    // read with a warning, but a record cut short within the facets refuses the file. Sizes and
    // counts in the messages follow from that formula: 66 facets would need 84 + 3300 = 3384
    // bytes.
    void miscountedBinary_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("facets");      // read; -1: refused
        QTest::addColumn<QString>("message"); // the warning, or the error after the name
        // Overwrites the four bytes after the 80-byte header and leaves the length as it is. The
        // count is stored lowest byte first whatever the machine's own order; the array comes in
        // by value, so the caller's stays unchanged.
        auto counting = [](QByteArray bytes, quint32 count) {
            const quint32 little = qToLittleEndian(count);
            return bytes.replace(80, 4, QByteArray(reinterpret_cast<const char*>(&little), 4));
        };
        const QByteArray four = MeshTest::binaryStl(strip(4));
        QTest::newRow("counts 66, holds 4")
            << counting(four, 66) << 4
            << "a binary STL that is cut off: its header counts 66 facets (3384 bytes), the file ends after 284 "
               "bytes; the 4 whole facets it holds are read.";
        // The 200 bytes past the count are exactly four records, so they are read as facets
        // although the header promises none.
        QTest::newRow("counts none, holds 4")
            << counting(four, 0) << 4
            << "a binary STL that has 200 bytes more than the 0 facets its header counts (84 bytes); the 4 whole "
               "facets it holds are read.";
        QTest::newRow("a header starting with solid")
            << counting(MeshTest::binaryStl(strip(4), "solid part"), 9) << 4
            << "a binary STL that is cut off: its header counts 9 facets (534 bytes), the file ends after 284 "
               "bytes; the 4 whole facets it holds are read.";
        // A header that reads like the start of a text file: the records' bytes are no text.
        const QByteArray named = MeshTest::binaryStl(strip(4), "solid x facet normal 0 0 1 outer loop vertex 1 2 3");
        QTest::newRow("a header naming a facet, one record short")
            << counting(named, 5) << 4
            << "a binary STL that is cut off: its header counts 5 facets (334 bytes), the file ends after 284 "
               "bytes; the 4 whole facets it holds are read.";
        QTest::newRow("a header naming a facet, two records over")
            << counting(named, 2) << 4
            << "a binary STL that has 100 bytes more than the 2 facets its header counts (184 bytes); the 4 whole "
               "facets it holds are read.";
        // 84 + 150 + 25 = 259 bytes, 75 more than two facets need. Facet 3 is whole, but the
        // fourth has 25 of its 50 bytes, so the file is refused. Fewer than 50 bytes after the
        // counted records are merely left unread; see binaryTrailingBytes_data.
        QTest::newRow("a header naming a facet, 75 bytes over")
            << counting(named, 2).left(84 + 50 * 3 + 25) << -1
            << " is a binary STL that has 75 bytes more than the 2 facets its header counts (184 bytes); its facet "
               "4 is cut off after 25 of 50 bytes.";
        // The length is 224 bytes, and 224 - 84 = 140 is two records and 40 bytes of a third.
        QTest::newRow("a header naming a facet, 60 bytes short")
            << named.left(84 + 50 * 3 - 10) << -1
            << " is a binary STL that is cut off: its header counts 4 facets (284 bytes), the file ends after 224 "
               "bytes; its facet 3 is cut off after 40 of 50 bytes.";
        QTest::newRow("the third record cut off")
            << four.left(84 + 2 * 50 + 30) << -1
            << " is a binary STL that is cut off: its header counts 4 facets (284 bytes), the file ends after 214 "
               "bytes; its facet 3 is cut off after 30 of 50 bytes.";
        // A header that promises facets and is followed by none is refused, whereas the same 84
        // bytes with a count of zero are a valid empty model.
        QTest::newRow("a header and no record")
            << counting(four.left(84), 3) << -1
            << " is a binary STL that is cut off: its header counts 3 facets (234 bytes), the file ends after 84 "
               "bytes; it holds no facet.";
        // Text of a binary file's size that names no facet is no model, not one facet of letters.
        QTest::newRow("text of 134 bytes")
            << QByteArray("solid nothing\n").leftJustified(134, 'x') << -1 << " is not ASCII or Binary.";
    }
    void miscountedBinary()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, facets);
        QFETCH(QString, message);
        MeshTest::LogCapture log;
        TevkModelData model;
        if (facets < 0) {
            QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
            // The messages of refused rows start with a space of their own, so two spaces follow
            // the file name in the full line. Trimming them here would break the comparison.
            QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: buffer.stl " + message});
            return;
        }
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(log.lines(QtWarningMsg), QStringList{"Loading: buffer.stl - " + message});
        const QVector<Facet> expected = strip(facets);
        QCOMPARE(model.getVertexArray()->size(), 3 * facets);
        // All three corners are compared, since a start that is off by a few bytes would give
        // wrong coordinates and still the right number of facets.
        for (int f = 0; f < facets; ++f) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(model.getVertexArray()->at(3 * f + k), expected[f][size_t(k)]);
        }
    }

    // The damaged corner is in a later facet each time, so a check of the first record alone would
    // not find it. Messages count facets from 1: index 1 is reported as facet 2.
    void nonFiniteBinaryCornersRefuseTheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QVector<Facet> facets = strip(3);
        facets[1][2] = QVector3D(0, nan, 0);
        QTest::newRow("NaN in facet 2") << MeshTest::binaryStl(facets)
                                        << "facet 2: a corner's coordinate is not a number.";
        // The strip is built anew so that the NaN of the row before does not get reported ahead of
        // the infinity.
        facets = strip(3);
        facets[2][0] = QVector3D(-inf, 0, 0);
        QTest::newRow("an infinity in facet 3")
            << MeshTest::binaryStl(facets) << "facet 3: a corner's coordinate is infinite.";
        // Read past a line end after the counted records, as another way into the records.
        QTest::newRow("the same, a line end after the records") << MeshTest::binaryStl(facets) + "\n"
                                                                << "facet 3: a corner's coordinate is infinite.";
    }
    void nonFiniteBinaryCornersRefuseTheFile()
    {
        // A NaN or infinite corner would poison every bounding box the mesh takes part in, and
        // leaving its triangles out would place a model with a hole the file never had.
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        MeshTest::LogCapture log;
        TevkModelData model;
        // The size and count of these files are right or nearly so; the coordinates alone cause
        // the refusal.
        QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
        QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: buffer.stl " + error});
        QVERIFY(!model.getVertexArray() && !model.getIndexArray());
    }

    // Two records make 84 + 100 = 184 bytes, which is just what the count asks for. The header's
    // words would pass for a facet with a corner if the text reader were tried first.
    void binarySizeWinsOverFacetInHeader()
    {
        // Exporters write all sorts into the 80-byte header; the size rule is exact, so a file
        // that fits it is binary even when its header reads like text.
        const QVector<Facet> facets = strip(2);
        const QByteArray bytes = MeshTest::binaryStl(facets, "solid x facet normal 0 0 1 outer loop vertex 1 2 3");
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(model.getVertexArray()->size(), 6);
        for (int f = 0; f < 2; ++f) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(model.getVertexArray()->at(3 * f + k), facets[f][size_t(k)]);
        }
    }

    void wordsAcrossReadBlocks()
    {
        // Well over the reader's 1 MiB block, so that words and facets straddle block ends.
        const QVector<Facet> facets = strip(20000);
        const QByteArray bytes = MeshTest::textStl(facets);
        // Guards the test itself: at 1.5 MiB or more, at least one block end falls inside the
        // text. With fewer facets or a shorter text form the test would still pass but prove
        // nothing.
        QVERIFY(bytes.size() > 3 * (1 << 20) / 2);
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(model.getVertexArray()->size(), 3 * facets.size());
        // A word split wrongly at a block end would alter a coordinate or shift the ones after it,
        // so each corner is compared.
        for (int f = 0; f < facets.size(); ++f) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(model.getVertexArray()->at(3 * f + k), facets[f][size_t(k)]);
        }
    }

    // Fewer than 50 bytes after the counted records cannot hold another one, so they are skipped
    // with a warning that gives their number.
    void binaryTrailingBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("facets");      // read; -1: refused
        QTest::addColumn<QString>("message"); // the warning, or the error after the name
        const QByteArray two = MeshTest::binaryStl(strip(2));
        // Some exporters end the file with a line end or pad it; the count says where the
        // records end.
        QTest::newRow("one stray byte") << two + QByteArray(1, '\0') << 2
                                        << "the header counts 2 facets; what follows them, 1 byte, is left unread.";
        QTest::newRow("a line end") << two + "\r\n"
                                    << 2 << "the header counts 2 facets; what follows them, 2 bytes, is left unread.";
        // The longest rest that cannot be a whole record. The bytes are not zero, so they are not
        // skipped for being blank padding.
        QTest::newRow("49 bytes, one short of a record")
            << two + QByteArray(49, '\x7f') << 2
            << "the header counts 2 facets; what follows them, 49 bytes, is left unread.";
        QTest::newRow("a header starting with solid, naming a facet")
            << MeshTest::binaryStl(strip(2), "solid x facet normal 0 0 1 outer loop vertex 1 2 3") + "\n"
            << 2 << "the header counts 2 facets; what follows them, 1 byte, is left unread.";
        // An empty model keeps its zero facets, and the line end behind it is no reason to refuse
        // it.
        QTest::newRow("no facets and a line end")
            << MeshTest::binaryStl({}) + "\n"
            << 0 << "the header counts 0 facets; what follows them, 1 byte, is left unread.";
        // A count that would wrap round in 32 bits matches nothing: 84 + 50 * count wraps to 184 + 12.
        QByteArray wrapped = two;
        const quint32 little = qToLittleEndian(quint32((quint64(1) << 32) / 50 + 2));
        wrapped.replace(80, 4, QByteArray(reinterpret_cast<const char*>(&little), 4));
        QTest::newRow("a count that wraps round")
            << wrapped + QByteArray(12, '\0') << -1
            << QStringLiteral(" is a binary STL that is cut off: its header counts %1 facets (%2 bytes), the file "
                              "ends after 196 bytes; its facet 3 is cut off after 12 of 50 bytes.")
                   .arg(qFromLittleEndian(little))
                   .arg(84 + 50 * quint64(qFromLittleEndian(little)));
    }
    void binaryTrailingBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, facets);
        QFETCH(QString, message);
        MeshTest::LogCapture log;
        TevkModelData model;
        if (facets < 0) {
            QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
            QCOMPARE(log.lines(QtCriticalMsg), QStringList{"Loading Error: buffer.stl " + message});
            return;
        }
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(log.lines(QtWarningMsg), QStringList{"Loading: buffer.stl - " + message});
        // The stray bytes must not add a facet or shift one, hence both the count and each corner
        // are checked.
        const QVector<Facet> expected = strip(facets);
        QCOMPARE(model.getVertexArray()->size(), 3 * facets);
        for (int f = 0; f < facets; ++f) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(model.getVertexArray()->at(3 * f + k), expected[f][size_t(k)]);
        }
    }

    void lineEndsAcrossReadBlocks_data()
    {
        QTest::addColumn<QByteArray>("breakAtBoundary"); // the line end the reader's block ends inside
        QTest::addColumn<QByteArray>("newline");         // of the lines after it
        // The CR is the last byte of one block and its LF the first of the next. The reader has to
        // remember the CR, or the pair counts as two lines.
        QTest::newRow("CR LF, then CR lines") << QByteArray("\r\n") << QByteArray("\r");
        QTest::newRow("CR LF, then LF lines") << QByteArray("\r\n") << QByteArray("\n");
        // Here the byte after the boundary is a CR again, which ends a line of its own and must
        // not be dropped as the second half of a pair.
        QTest::newRow("CR, then CR lines") << QByteArray("\r\r") << QByteArray("\r");
    }
    void lineEndsAcrossReadBlocks()
    {
        // The reader takes the text in blocks of 1 MiB. The first block ends after the first byte
        // of the line end given; lines after it are counted once each whatever their line ends.
        QFETCH(QByteArray, breakAtBoundary);
        QFETCH(QByteArray, newline);
        // Without the closing line the solid stays open, so another facet can follow the spaces.
        const QByteArray first = MeshTest::textStl(strip(1)).replace("endsolid test\n", "");
        // The spaces fill up to 2^20 - 1 bytes, which puts the first byte of the line end in the
        // last place of the first block. The check below confirms it.
        QByteArray bytes = first + QByteArray((1 << 20) - 1 - first.size(), ' ') + breakAtBoundary;
        QCOMPARE(bytes.at((1 << 20) - 1), breakAtBoundary.at(0));
        // "solid" on line 1, the first facet on 2 to 8, the spaces on 9, and as many lines more as
        // the line end at the boundary ends.
        const int line = 9 + breakAtBoundary.count('\r') + 3;
        bytes += QByteArray("facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 blah\n").replace("\n", newline);
        MeshTest::LogCapture log;
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), int(BaseImporter::Failed));
        QCOMPARE(log.lines(QtCriticalMsg),
                 QStringList{QStringLiteral("Loading Error: buffer.stl line %1: the vertex coordinate \"blah\" is not "
                                            "a number.")
                                 .arg(line)});
    }

    void longNumberAcrossReadBlocks()
    {
        // A coordinate of 600 digits that the reader's first block of 1 MiB cuts in two.
        const QByteArray first = MeshTest::textStl(strip(1)).replace("endsolid test\n", "");
        // 1 with 600 zeros and e-600 is exactly 1. Cut before its exponent it would be far beyond
        // a float, so a reader that took the first part for the number would refuse the file.
        const QByteArray number = "1" + QByteArray(600, '0') + "e-600";
        // The block ends 300 bytes after the spaces. The words before the number take 37 of them,
        // which leaves 263 of its 606 characters in the first block.
        QByteArray bytes = first + QByteArray((1 << 20) - 300 - first.size(), ' ');
        bytes += "facet normal 0 0 1\nouter loop\nvertex " + number +
                 " 0 0\nvertex 1 1 0\nvertex 0 1 0\nendloop\n"
                 "endfacet\n";
        // Keeps the test honest if the text around the number changes: it must start before the
        // block end and finish after it.
        QVERIFY(bytes.indexOf(number) < (1 << 20) && bytes.indexOf(number) + number.size() > (1 << 20));
        TevkModelData model;
        QCOMPARE(readBytes(bytes, &model), -1);
        QCOMPARE(model.getVertexArray()->size(), 6);
        // Vertices 0 to 2 are the strip's facet, so vertex 3 is the corner with the long number.
        QCOMPARE(model.getVertexArray()->at(3), QVector3D(1, 0, 0));
    }

    // The flag is set before the read starts, for a binary and a text file in turn, as each format
    // has its own way through the reader. Canceled is a status of its own, so a caller can tell it
    // from a failure.
    void cancelLeavesTheRecordUntouched()
    {
        for (const QByteArray& bytes : {MeshTest::binaryStl(strip(5)), MeshTest::textStl(strip(5))}) {
            MeshTest::LogCapture log;
            const std::atomic_bool canceled{true};
            TevkModelData model;
            QCOMPARE(readBytes(bytes, &model, nullptr, &canceled), int(BaseImporter::Canceled));
            QVERIFY(!model.getVertexArray() && !model.getIndexArray());
            QVERIFY(log.lines(QtInfoMsg).filter("Loading model:").isEmpty());
            QVERIFY(log.lines(QtCriticalMsg).isEmpty()); // canceled is no error
            // The flag belongs to the request: another read is not canceled by it.
            const std::atomic_bool running{false};
            // The model of the canceled read is used again and takes the five facets, so nothing
            // of the first attempt stands in the way.
            QCOMPARE(readBytes(bytes, &model, nullptr, &running), -1);
            QCOMPARE(model.getIndexArray()->size(), 15);
        }
    }

    // Loading may be one step of several, so the importer must scale its own progress into the
    // share of its step. Step 2 of 3 runs from 1/3 to 2/3; half the file would be reported as 1/2.
    void progressFillsTheCurrentStep()
    {
        for (const bool text : {false, true}) {
            RecordingHandler handler;
            handler.stepCount = 3;
            handler.step = 2;
            const QVector<Facet> facets = strip(20481 * 2);
            TevkModelData model;
            QCOMPARE(readBytes(text ? MeshTest::textStl(facets) : MeshTest::binaryStl(facets), &model, &handler), -1);
            // One report per 20481 facets, each a fraction of the file inside step 2 of 3.
            QCOMPARE(handler.fractions.size(), 2);
            for (int i = 0; i < handler.fractions.size(); ++i) {
                // The small allowance at the upper end is for rounding, as two thirds has no exact
                // float.
                QVERIFY(handler.fractions[i] > 1.0f / 3.0f && handler.fractions[i] <= 2.0f / 3.0f + 1e-6f);
                if (i > 0)
                    QVERIFY(handler.fractions[i] > handler.fractions[i - 1]);
            }

            RecordingHandler quiet;
            quiet.stepCount = 1;
            quiet.step = 1;
            // One facet short of the interval, so a small file finishes without any report.
            QCOMPARE(readBytes(MeshTest::binaryStl(strip(20480)), &model, &quiet), -1);
            QVERIFY(quiet.fractions.isEmpty());
        }
    }

    // The importer under test supplies three vertices, so 0 to 2 are the valid indices. Repeated
    // and reversed triangles are accepted.
    void frameworkRefusesIndicesOutOfRange_data()
    {
        QTest::addColumn<QVector<unsigned int>>("indices");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("in range") << QVector<unsigned int>{0, 1, 2, 2, 1, 0} << true;
        // 3 equals the number of vertices, the first value that must fail; a comparison with <=
        // would let it through.
        QTest::newRow("one past the end") << QVector<unsigned int>{0, 1, 3} << false;
        // Turned into a signed int this would be -1 and pass a test for being below the size, so
        // the comparison has to be unsigned.
        QTest::newRow("huge") << QVector<unsigned int>{0, 1, 0xFFFFFFFFu} << false;
        // Each index is valid here, but four of them leave a triangle unfinished. It is refused
        // with the same message.
        QTest::newRow("not whole triangles") << QVector<unsigned int>{0, 1, 2, 0} << false;
    }
    void frameworkRefusesIndicesOutOfRange()
    {
        QFETCH(QVector<unsigned int>, indices);
        QFETCH(bool, accepted);
        MeshTest::LogCapture log;
        FixedImporter importer;
        importer.vertices = {QVector3D(0, 0, 0), QVector3D(1, 0, 0), QVector3D(0, 1, 0)};
        importer.indices = indices;
        // Reading from a path and from a buffer are separate ways into the framework, and both
        // have to make the check.
        for (const bool fromBuffer : {false, true}) {
            TevkModelData model;
            // A unit other than the default is set first, so that finding millimetres afterwards
            // shows it was replaced. That holds for the refused reads too.
            model.setValueUnit("inch");
            int status = -1;
            try {
                if (fromBuffer)
                    importer.readBuffer(QByteArray(), "bytes.fix", &model);
                else
                    importer.readFile("model.fix", &model);
            } catch (BaseImporter::ImportStatus s) {
                status = int(s);
            }
            QCOMPARE(status, accepted ? -1 : int(BaseImporter::Failed));
            // The framework sets the default unit before every import.
            QCOMPARE(model.getValueUnit(), QStringLiteral("millimeter"));
        }
        QCOMPARE(log.has(QtCriticalMsg, {"Loading Error:", "model.fix", "index out of range"}), !accepted);
        // An accepted set is loaded twice, once from each entry point, hence two lines.
        QCOMPARE(log.lines(QtInfoMsg).filter("Loading model:").size(), accepted ? 2 : 0);
    }

    // The list's front has to be the STL importer, and a file must not depend on the order of the
    // rest for who reads it.
    void importerListOrder()
    {
        std::vector<BaseImporter*> list;
        registerImporterList(list);
        QVERIFY(!list.empty());
        QVERIFY(dynamic_cast<TevkSTLImporter*>(list.front()));
        // The suffixes are distinct: no path is accepted by two importers.
        for (const QString path : {"a.stl", "a.obj", "a.3mf", "a.amf", "a.STL", "a.txt", "a"}) {
            int accepted = 0;
            for (BaseImporter* importer : list)
                accepted += importer->canRead(path) ? 1 : 0;
            // At most one, not exactly one: a path such as "a.txt" may find no importer.
            QVERIFY2(accepted <= 1, qPrintable(path));
            QCOMPARE(list.front()->canRead(path), path.endsWith(".stl", Qt::CaseInsensitive));
        }
        // The list holds plain pointers, and the caller that had it filled deletes the importers.
        qDeleteAll(list);
    }
};

TEVK_TEST_MAIN(TestStlImporter)
#include "tst_stl_importer.moc"
