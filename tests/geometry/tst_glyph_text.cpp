// Glyph outlines from DejaVuSans, their extrusion into a back cap and side walls, and the
// one-line text layout.
#include "TevkFreeTypeFont.h"
#include "TevkGlyph3D.h"
#include "TevkTestEnv.h"
#include "TevkText3D.h"

#include <QtTest>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// The contour and corner counts expected below are those of this face; another font could have
// different ones.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The segments FreeType hands out for one character, counted straight from the library.
struct SegmentCount
{
    int moves = 0;
    int lines = 0;
    // Conic and cubic curves together.
    int curves = 0;
};

// A reference that does not go through the font class under test. If FreeType fails at some step,
// the counts stay zero, which the caller notices by its check on moves.
SegmentCount countSegments(unsigned int charCode)
{
    SegmentCount count;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return count;
    if (FT_New_Face(library, kFont, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 16, 16);
        if (FT_Load_Char(face, charCode, FT_LOAD_NO_HINTING) == 0) {
            FT_Outline_Funcs funcs{};
            // FreeType takes plain C function pointers, to which a lambda without captures
            // converts. The counter therefore arrives through the user pointer, and returning 0
            // lets the walk go on.
            funcs.move_to = [](const FT_Vector*, void* u) {
                ++static_cast<SegmentCount*>(u)->moves;
                return 0;
            };
            funcs.line_to = [](const FT_Vector*, void* u) {
                ++static_cast<SegmentCount*>(u)->lines;
                return 0;
            };
            funcs.conic_to = [](const FT_Vector*, const FT_Vector*, void* u) {
                ++static_cast<SegmentCount*>(u)->curves;
                return 0;
            };
            funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void* u) {
                ++static_cast<SegmentCount*>(u)->curves;
                return 0;
            };
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &count);
        }
    }
    // This also closes the face opened from the library, so it needs no call of its own. The
    // outline belongs to that face and must have been walked before.
    FT_Done_FreeType(library);
    return count;
}

using Triangles = QVector<std::array<unsigned int, 3>>;

// Groups the index list by triangle. One or two indices left at the end are dropped: seven indices
// give two triangles.
Triangles triples(const QVector<unsigned int>& indices)
{
    Triangles out;
    for (int i = 0; i + 2 < indices.size(); i += 3)
        out.append({indices[i], indices[i + 1], indices[i + 2]});
    return out;
}

} // namespace

class TestGlyphText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void spaceHasMetricsButNoContours();
    void contoursCloseOnTheirFirstIndex();
    void curvesAddAtMostTenPoints_data();
    void curvesAddAtMostTenPoints();
    void missingFontOrFaceGivesEmptyGlyphs();
    void extrusionOfARectangle();
    void extrusionOfAGlyphWithAHole();
    void extrusionIgnoresNullArrays();
    void extrusionWithoutContoursAddsNothing();
    void layoutFollowsTheAdvances();
    void layoutWithoutFontOrText();
    void lastCharacterOnLine();
};

void TestGlyphText::initTestCase()
{
    QVERIFY2(QFile::exists(kFont), "fonts-dejavu-core is needed");
}

void TestGlyphText::spaceHasMetricsButNoContours()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    const TevkGlyph3D glyph = font.getGlyph3D(' ');
    QVERIFY(glyph.getRawVertexArray().isEmpty());
    QVERIFY(glyph.getRawPrimitiveSet().isEmpty());
    // At 16 units per em this allows an advance between about a fifth and a half of the em.
    QVERIFY(glyph.getHorizontalAdvance() > 3.0f && glyph.getHorizontalAdvance() < 8.0f);
    QVERIFY(glyph.getVerticalAdvance() > 0.0f);
    QVERIFY(font.keptContours().isEmpty());
    QCOMPARE(glyph.getGlyghGeometry().vertices.size(), 0);
}

void TestGlyphText::contoursCloseOnTheirFirstIndex()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    const TevkGlyph3D glyph = font.getGlyph3D('O');
    const auto contours = glyph.getRawPrimitiveSet();
    const auto vertices = glyph.getRawVertexArray();
    // The outer outline and the edge of the hole.
    QCOMPARE(contours.size(), 2);
    QCOMPARE(font.keptContours().size(), 2);
    for (int c = 0; c < contours.size(); ++c) {
        QVERIFY(contours[c].size() > 10);
        QCOMPARE(contours[c].last(), contours[c].first());
        const QVector<QVector3D>& kept = font.keptContours()[c];
        QCOMPARE(kept.size(), contours[c].size());
        QCOMPARE(kept.last(), kept.first());
        // Neighbouring points must differ, so a contour has no edge of zero length.
        for (int i = 1; i < contours[c].size(); ++i)
            QVERIFY(vertices[int(contours[c][i])] != vertices[int(contours[c][i - 1])]);
    }
    for (const QVector3D& v : vertices)
        QCOMPARE(v.z(), 0.0f);
    // Glyph units: a capital stands about 11.7 units (16 per em) above the baseline.
    QVERIFY(glyph.getHeight() > 10.0f && glyph.getHeight() < 13.0f);
    QVERIFY(qAbs(glyph.getHorizontalBearing().y()) < 0.5f);

    font.getGlyph3D('o');
    // Two contours from each of the two letters.
    QCOMPARE(font.keptContours().size(), 4); // kept across glyphs
}

void TestGlyphText::curvesAddAtMostTenPoints_data()
{
    QTest::addColumn<QChar>("c");
    QTest::newRow("O") << QChar('O');
    QTest::newRow("S") << QChar('S');
    QTest::newRow("g") << QChar('g');
    // The row without curves checks the upper bound alone, since the sampling check is skipped for
    // it.
    QTest::newRow("I (lines only)") << QChar('I');
}

void TestGlyphText::curvesAddAtMostTenPoints()
{
    QFETCH(QChar, c);
    const SegmentCount count = countSegments(c.unicode());
    // Shows that the reference count worked; with all counts at zero the bounds below would mean
    // nothing.
    QVERIFY(count.moves > 0);
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    const TevkGlyph3D glyph = font.getGlyph3D(c.unicode());
    const int points = glyph.getRawVertexArray().size();
    // One point per move and line at most, ten per curve at most.
    QVERIFY2(points <= count.moves + count.lines + 10 * count.curves, qPrintable(QString::number(points)));
    // The lower bound catches curves replaced by a few straight pieces. A glyph with 2 moves and 8
    // curves, for example, may have at most 2 + 80 = 82 points and needs more than 2 + 40 = 42.
    if (count.curves > 0)
        QVERIFY(points > count.moves + count.lines + 5 * count.curves); // curves are really sampled
}

void TestGlyphText::missingFontOrFaceGivesEmptyGlyphs()
{
    TevkFreeTypeFont font;
    // An ignored message is also an expected one: it is announced before the call, and the test
    // fails if it does not come.
    QTest::ignoreMessage(QtDebugMsg, "getGlyph3D: no font face is open");
    QVERIFY(font.getGlyph3D('A').getRawVertexArray().isEmpty());

    QTemporaryFile notAFont;
    QVERIFY(notAFont.open());
    notAFont.write("this is not a font");
    // Closing writes the text out, so that the font reader finds it. The file itself stays until
    // notAFont is destroyed.
    notAFont.close();
    QTest::ignoreMessage(QtDebugMsg, "font format is unsupported");
    QTest::ignoreMessage(QtDebugMsg, "getFace failed...");
    font.getFont(notAFont.fileName(), 0);
    // A file that is not there takes another error branch than one that exists but holds no font,
    // hence the other message.
    QTest::ignoreMessage(QtDebugMsg, "other error...");
    QTest::ignoreMessage(QtDebugMsg, "getFace failed...");
    font.getFont("/nonexistent/font.ttf", 0);
    QVERIFY(font.keptContours().isEmpty());
}

void TestGlyphText::extrusionOfARectangle()
{
    // A fresh font for each extrusion test: contours pile up in the font with each glyph loaded,
    // and tessellatePolygon takes them from the font, not from the glyph.
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    const TevkGlyph3D glyph = font.getGlyph3D('I');
    QCOMPARE(glyph.getRawPrimitiveSet().size(), 1);
    QCOMPARE(glyph.getRawPrimitiveSet()[0].size(), 5); // four corners and the closing index

    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    // The call also changes the kept contours, by removing the closing point. The raw primitive
    // set belongs to the glyph and was checked with its five entries above.
    font.tessellatePolygon(vertices, indices);
    QCOMPARE(font.keptContours()[0].size(), 4); // the closing point went
    QCOMPARE(vertices->size(), 8);              // four front, four back
    const Triangles t = triples(*indices);
    QCOMPARE(t.size(), 2 + 8); // back cap, then two per side wall
    for (int i = 0; i < 4; ++i) {
        // Front points keep the contour's order, and the back point of front point i is at i + 4,
        // two units behind it.
        QCOMPARE(vertices->at(i), font.keptContours()[0][i]);
        QCOMPARE(vertices->at(i + 4).z(), vertices->at(i).z() - 2.0f);
    }
    for (int k = 0; k < 2; ++k)
        for (unsigned int v : t[k])
            QVERIFY(v >= 4); // back cap only, no front cap
    // A wall triangle spans both planes, so one or two of its corners are in front, never none or
    // three.
    for (int k = 2; k < t.size(); ++k) {
        int front = 0;
        for (unsigned int v : t[k])
            front += v < 4 ? 1 : 0;
        QVERIFY(front == 1 || front == 2);
    }
    // The walls close the prism: every edge is used exactly twice, once each way.
    QMap<QPair<unsigned, unsigned>, int> directed;
    // Edges are counted by direction. Two neighbouring triangles wound alike run their common edge
    // in opposite directions, so the same direction found twice would mean that one of them is
    // turned over.
    for (const auto& tri : t)
        for (int e = 0; e < 3; ++e)
            ++directed[qMakePair(tri[e], tri[(e + 1) % 3])];
    for (auto it = directed.begin(); it != directed.end(); ++it) {
        QCOMPARE(it.value(), 1);
        const bool frontEdge = it.key().first < 4 && it.key().second < 4;
        // The missing front cap leaves exactly the four front edges single.
        QCOMPARE(directed.contains(qMakePair(it.key().second, it.key().first)), !frontEdge);
    }
}

void TestGlyphText::extrusionOfAGlyphWithAHole()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    font.getGlyph3D('O');
    // Taken before the extrusion, while the closing point is still counted; one less gives the
    // contour's real number of points.
    const int outer = font.keptContours()[0].size() - 1;
    const int inner = font.keptContours()[1].size() - 1;
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    font.tessellatePolygon(vertices, indices);
    const int front = outer + inner;
    QCOMPARE(vertices->size(), 2 * front); // a ring: every contour point is used by the cap
    const Triangles t = triples(*indices);
    // Each contour point starts one edge, and each edge becomes a wall of two triangles, around
    // the hole as well as outside.
    const int walls = 2 * front;
    const int cap = t.size() - walls;
    // A simple polygon with this many corners splits into front - 2 triangles. A ring needs two
    // more, so this is only a lower bound.
    QVERIFY(cap >= front - 2);
    for (int k = 0; k < cap; ++k)
        for (unsigned int v : t[k])
            QCOMPARE(vertices->at(int(v)).z(), -2.0f);
    // The cap comes first in the index list and the walls follow, so from here on each triangle
    // must touch both planes.
    for (int k = cap; k < t.size(); ++k) {
        bool hasFront = false, hasBack = false;
        for (unsigned int v : t[k]) {
            hasFront |= vertices->at(int(v)).z() == 0.0f;
            hasBack |= vertices->at(int(v)).z() == -2.0f;
        }
        QVERIFY(hasFront && hasBack);
    }
}

void TestGlyphText::extrusionIgnoresNullArrays()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    font.getGlyph3D('I');
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    font.tessellatePolygon(vertices, {});
    font.tessellatePolygon({}, indices);
    // Still five points: with either array missing, the call returns before it takes the closing
    // point off.
    QCOMPARE(font.keptContours()[0].size(), 5);
    QVERIFY(vertices->isEmpty());
    QVERIFY(indices->isEmpty());
}

void TestGlyphText::extrusionWithoutContoursAddsNothing()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    // Loading a space leaves no contour in the font, so there is nothing to extrude, although both
    // arrays are given.
    font.getGlyph3D(' ');
    auto vertices = QSharedPointer<QVector<QVector3D>>::create();
    auto indices = QSharedPointer<QVector<unsigned int>>::create();
    font.tessellatePolygon(vertices, indices);
    QVERIFY(vertices->isEmpty());
    QVERIFY(indices->isEmpty());
}

void TestGlyphText::layoutFollowsTheAdvances()
{
    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    // Advances are looked up in a second font, so that asking for them adds no contours to the one
    // under test.
    TevkFreeTypeFont reference;
    reference.getFont(kFont, 0);
    TevkText3D text;
    QCOMPARE(text.getCharacterDepth(), 1.0f);
    text.setFont(&font);
    text.setText("AV\nW");
    text.computeGlyghRepresentation();
    QCOMPARE(text.getLines().size(), size_t(1)); // the line feed stays on the line
    const auto& line = text.getLines().front();
    QCOMPARE(line.size(), size_t(4));
    float pen = 0.0f;
    for (int i = 0; i < 4; ++i) {
        // Each character stands at the sum of the advances before it: A at 0, V after A, and W
        // after A, V and the line feed, whose own advance counts too.
        QCOMPARE(line[std::size_t(i)].position, QVector3D(pen, 0, 0));
        pen += reference.getGlyph3D(text.getText()[i].unicode()).getHorizontalAdvance();
    }
    QVERIFY(line[1].position.x() > 5.0f);
    QVERIFY(text.getGeometry().vertices.isEmpty());
    QVERIFY(text.getGeometry().triangles.isEmpty());
    // Laying out adds the characters' contours to the font.
    QVERIFY(font.keptContours().size() >= 4);
}

void TestGlyphText::layoutWithoutFontOrText()
{
    TevkText3D text;
    text.setText("A");
    text.computeGlyghRepresentation();
    // Without a font there is not even an empty line, whereas an empty text with a font, below,
    // gives one line without characters.
    QVERIFY(text.getLines().empty());

    TevkFreeTypeFont font;
    font.getFont(kFont, 0);
    text.setFont(&font);
    text.setText(QString());
    text.computeGlyghRepresentation();
    QCOMPARE(text.getLines().size(), size_t(1));
    QVERIFY(text.getLines().front().empty());
}

void TestGlyphText::lastCharacterOnLine()
{
    QString s("ab\ncd\n");
    QVector2D size;
    TevkText3D text;
    // Both pointers lead into the buffer of s, which must not change while they are in use. The
    // positions are a 0, b 1, line feed 2, c 3, d 4 and line feed 5.
    QChar* first = s.data();
    QChar* last = s.data() + s.size();
    QCOMPARE(text.computeLastCharacterOnLine(size, first, last), first + 2);
    // A search that starts on a line feed stays there, so the next line is reached only by
    // starting one further, as the following check does.
    QCOMPARE(text.computeLastCharacterOnLine(size, first + 2, last), first + 2);
    QCOMPARE(text.computeLastCharacterOnLine(size, first + 3, last), first + 5);
    QCOMPARE(text.computeLastCharacterOnLine(size, first, first + 2), first + 2); // none: the end
    QCOMPARE(text.computeLastCharacterOnLine(size, first, first), first);
}

TEVK_TEST_MAIN(TestGlyphText)
#include "tst_glyph_text.moc"
