// State sets keep one entry per mode, attribute key, texture unit and uniform name, with value
// bits masked as the render traversal expects; the attribute classes' own bookkeeping.
#include "TevkTestEnv.h"

#include "BlendFunc.h"
#include "ClipPlane.h"
#include "LineWidth.h"
#include "PolygonMode.h"
#include "TevkProgram.h"
#include "TevkStateSet.h"
#include "TevkStencil.h"
#include "Texture2D.h"
#include "Uniform.h"

// Each slot builds its own sets and attribute objects, so no state passes between tests and they
// can run in any order. Results are read back through the list getters as well as the single
// lookups, because the stored value bits show up only in the lists, as the second half of a pair.
class TestStateSet : public QObject
{
    Q_OBJECT
private slots:
    void modesKeepAllBits();
    void uniformValuesAreMasked_data();
    void uniformValuesAreMasked();
    void attributeOfSameKeyReplaces();
    void clipPlanesByNumberCoexist();
    void removeAttributeByKeyOfAnotherObject();
    void textureUnitsGrow();
    void changeUniformDropsBits();
    void sharedUniformObject();
    void removeUniformForms();
    void nullArgumentsChangeNothing();
    void attributeKeysOrderByType();
    void uniformValueTypes();
    void blendFuncSetters();
    void defaultsOfAttributes();
};

// Mode values are stored as given, unlike uniform and attribute values, which lose bits on the way
// in.
void TestStateSet::modesKeepAllBits()
{
    TevkStateSet set;
    // A mode that was never set reads as 8, so callers can tell "no entry" from a stored 0.
    QCOMPARE(set.getMode(GL_DEPTH_TEST), 8u);
    set.setMode(GL_DEPTH_TEST, 3);
    QCOMPARE(set.getMode(GL_DEPTH_TEST), 3u);
    set.setMode(GL_DEPTH_TEST, 7);
    QCOMPARE(set.getMode(GL_DEPTH_TEST), 7u);
    set.removeMode(GL_DEPTH_TEST);
    QCOMPARE(set.getMode(GL_DEPTH_TEST), 8u);
    // Removing a mode that has no entry must not create one. The empty list also shows that the
    // getMode calls above on a missing mode inserted nothing.
    set.removeMode(GL_BLEND);
    QVERIFY(set.getModeList().isEmpty());
}

// The rows amount to a mask of 6: bits 1 and 8 are dropped, bits 2 and 4 are kept. For example 3 &
// 6 = 2 and 12 & 6 = 4.
void TestStateSet::uniformValuesAreMasked_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("stored");
    QTest::newRow("on") << 1u << 0u;
    QTest::newRow("all") << 7u << 6u;
    QTest::newRow("override") << 3u << 2u;
    QTest::newRow("protected inherit") << 12u << 4u;
}

void TestStateSet::uniformValuesAreMasked()
{
    QFETCH(uint, value);
    QFETCH(uint, stored);
    TevkStateSet set;
    set.addUniform(QSharedPointer<Uniform>::create("color", QVector4D(1, 1, 1, 1)), value);
    QCOMPARE(set.getUniformList().value("color").second, stored);
    // Attributes go through the same mask as uniforms, so one table of rows serves both.
    set.setAttribute(QSharedPointer<LineWidth>::create(2.0f), value);
    QCOMPARE(set.getAttributeList().first().second, stored);
}

void TestStateSet::attributeOfSameKeyReplaces()
{
    TevkStateSet set;
    auto first = QSharedPointer<LineWidth>::create(2.0f);
    auto second = QSharedPointer<LineWidth>::create(4.0f);
    set.setAttribute(first, TevkStateSet::OVERRIDE);
    // The second call passes no value, and the entry ends up with 0. The override bit belonged to
    // the replaced entry and must not leak into the new one.
    set.setAttribute(second);
    QCOMPARE(set.getAttributeList().size(), 1);
    QCOMPARE(set.getAttribute(TevkStateAttribute::LINEWIDTH), static_cast<TevkStateAttribute*>(second.data()));
    QCOMPARE(set.getAttributeList().first().second, 0u);
    // The const reference selects the const overload of getAttribute, which has to find the same
    // object.
    const TevkStateSet& constSet = set;
    QCOMPARE(constSet.getAttribute(TevkStateAttribute::LINEWIDTH),
             static_cast<const TevkStateAttribute*>(second.data()));
    QCOMPARE(set.getAttribute(TevkStateAttribute::POLYGONMODE), nullptr);
}

// The key is the type together with the member number, which for a clip plane is its plane number.
// Planes 0 and 1 therefore get separate entries, where two line widths would replace each other.
void TestStateSet::clipPlanesByNumberCoexist()
{
    TevkStateSet set;
    set.setAttribute(QSharedPointer<ClipPlane>::create(0u, QVector4D(0, 0, 1, 0)));
    set.setAttribute(QSharedPointer<ClipPlane>::create(1u, QVector4D(0, 1, 0, 0)));
    QCOMPARE(set.getAttributeList().size(), 2);
    // QVERIFY leaves the test on failure, which keeps the next statement from dereferencing a null
    // result.
    QVERIFY(set.getAttribute(TevkStateAttribute::CLIPPLANE, 1));
    QCOMPARE(static_cast<ClipPlane*>(set.getAttribute(TevkStateAttribute::CLIPPLANE, 1))->getClipPlane(),
             QVector4D(0, 1, 0, 0));
}

void TestStateSet::removeAttributeByKeyOfAnotherObject()
{
    TevkStateSet set;
    set.setAttribute(QSharedPointer<ClipPlane>::create(1u, QVector4D(0, 0, 1, 0)));
    // This plane shares the number 1 but not the plane vector or the address. Removal still works
    // because the object passed in serves just to supply the key; it lives on the stack and the
    // set must not keep it.
    ClipPlane other(1, QVector4D());
    set.removeAttribute(&other);
    QVERIFY(set.getAttributeList().isEmpty());
    set.setAttribute(QSharedPointer<LineWidth>::create(2.0f));
    set.removeAttribute(TevkStateAttribute::LINEWIDTH);
    QVERIFY(set.getAttributeList().isEmpty());
}

void TestStateSet::textureUnitsGrow()
{
    TevkStateSet set;
    auto texture = QSharedPointer<Texture2D>::create();
    // The list is indexed by unit, so setting unit 3 on an empty set grows it to 4 entries, with
    // units 0 to 2 left as empty maps.
    set.setTextureAttribute(3, texture);
    QCOMPARE(set.getTextureAttributeList().size(), 4);
    for (int unit = 0; unit < 3; ++unit)
        QVERIFY(set.getTextureAttributeList().at(unit).isEmpty());
    QCOMPARE(set.getTextureAttributeList().at(3).size(), 1);
    set.setTextureAttribute(1, texture);
    QCOMPARE(set.getTextureAttributeList().size(), 4);

    // Removal empties the unit's map but keeps its slot, so the indices of the other units stay
    // valid and the size remains 4.
    set.removeTextureAttribute(3, TevkStateAttribute::TEXTURE);
    QVERIFY(set.getTextureAttributeList().at(3).isEmpty());
    set.removeTextureAttribute(1, texture.data());
    QVERIFY(set.getTextureAttributeList().at(1).isEmpty());
    // Unit 9 is past the end of the 4 entries. Both removal forms must ignore it instead of
    // growing the list or indexing out of range.
    set.removeTextureAttribute(9, texture.data());
    set.removeTextureAttribute(9, TevkStateAttribute::TEXTURE);
    QCOMPARE(set.getTextureAttributeList().size(), 4);
}

void TestStateSet::changeUniformDropsBits()
{
    auto other = QSharedPointer<TevkStateSet>::create();
    auto color = QSharedPointer<Uniform>::create("color", QVector4D(1, 0, 0, 1));
    // Bits 2 and 4 survive in the source set, so the zeros checked later come from changeUniform
    // and not from the mask in addUniform.
    other->addUniform(color, TevkStateSet::ON | TevkStateSet::OVERRIDE | TevkStateSet::PROTECTED);
    other->addUniform(QSharedPointer<Uniform>::create("alpha", 0.5f), TevkStateSet::OVERRIDE);

    TevkStateSet set;
    set.addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 1, 0, 1)), TevkStateSet::OVERRIDE);
    set.addUniform(QSharedPointer<Uniform>::create("kept", 1));
    // This merges by name: "color" is replaced, "alpha" is added and "kept" stays, which gives 3
    // entries. The override on the existing "color" does not block the replacement.
    set.changeUniform(other);
    QCOMPARE(set.getUniformList().size(), 3);
    // Comparing the shared pointers proves that the uniform object itself is taken over, not a
    // copy of its value.
    QCOMPARE(set.getUniform("color"), color);
    QCOMPARE(set.getUniformList().value("color").second, 0u);
    QCOMPARE(set.getUniformList().value("alpha").second, 0u);
    QVERIFY(set.getUniform("kept"));
}

void TestStateSet::sharedUniformObject()
{
    auto shared = QSharedPointer<Uniform>::create("color", QVector4D(1, 0, 0, 1));
    TevkStateSet a, b;
    a.addUniform(shared);
    b.addUniform(shared);
    // Both sets hold a reference to one object, so changing its value in place shows through each
    // of them without another addUniform call.
    shared->set(QVector4D(0, 0, 1, 1));
    QCOMPARE(a.getUniform("color")->getValue().value<QVector4D>(), QVector4D(0, 0, 1, 1));
    QCOMPARE(b.getUniform("color")->getValue().value<QVector4D>(), QVector4D(0, 0, 1, 1));

    // Replacing the object in one set leaves the other's entry alone.
    a.addUniform(QSharedPointer<Uniform>::create("color", QVector4D(0, 1, 0, 1)));
    QCOMPARE(b.getUniform("color"), shared);
    QCOMPARE(shared->getValue().value<QVector4D>(), QVector4D(0, 0, 1, 1));
}

void TestStateSet::removeUniformForms()
{
    TevkStateSet set;
    auto color = QSharedPointer<Uniform>::create("color", 1.0f);
    set.addUniform(color);
    // Another object of the same name removes the entry.
    set.removeUniform(QSharedPointer<Uniform>::create("color", 2.0f));
    QVERIFY(!set.getUniform("color"));
    set.addUniform(color);
    // The local shared pointer keeps the uniform alive after the set drops its reference, so the
    // same object can be added again below.
    set.removeUniform(color.data());
    QVERIFY(!set.getUniform("color"));
    set.addUniform(color);
    set.removeUniform(QStringLiteral("color"));
    QVERIFY(set.getUniformList().isEmpty());
    set.removeUniform(QStringLiteral("absent"));
}

void TestStateSet::nullArgumentsChangeNothing()
{
    TevkStateSet set;
    set.setAttribute(QSharedPointer<LineWidth>());
    // A null texture must be rejected before the list grows; otherwise unit 2 would leave three
    // empty entries behind.
    set.setTextureAttribute(2, QSharedPointer<Texture2D>());
    set.addUniform(QSharedPointer<Uniform>());
    set.removeAttribute(static_cast<TevkStateAttribute*>(nullptr));
    // The cast states that the raw pointer form is meant, since removeUniform also accepts a
    // shared pointer or a name.
    set.removeUniform(static_cast<Uniform*>(nullptr));
    QVERIFY(set.getAttributeList().isEmpty());
    QVERIFY(set.getTextureAttributeList().isEmpty());
    QVERIFY(set.getUniformList().isEmpty());
}

// Insertion order is deliberately mixed, so a sorted result can come only from the key order.
void TestStateSet::attributeKeysOrderByType()
{
    TevkStateSet set;
    set.setAttribute(QSharedPointer<TevkProgram>::create());
    set.setAttribute(QSharedPointer<ClipPlane>::create(2u, QVector4D()));
    set.setAttribute(QSharedPointer<TevkStencil>::create());
    set.setAttribute(QSharedPointer<ClipPlane>::create(0u, QVector4D()));
    set.setAttribute(QSharedPointer<PolygonMode>::create());
    QList<QPair<int, uint>> keys;
    for (const TevkStateSet::AttributeKey& key : set.getAttributeList().keys())
        keys << qMakePair(int(key.first), key.second);
    // Keys sort by type number first and by member second. The two clip planes are the entries of
    // type 31, with plane 0 ahead of plane 2 although it was added later. Renumbering a type
    // changes this sequence.
    QCOMPARE(keys, (QList<QPair<int, uint>>{{1, 0}, {24, 0}, {31, 0}, {31, 2}, {36, 0}}));
}

void TestStateSet::uniformValueTypes()
{
    Uniform flag("flag", true);
    QCOMPARE(flag.getValue().userType(), int(QMetaType::Bool));
    // A double literal must stay a double and not be narrowed to float, as the stored type is that
    // of the constructor argument.
    Uniform number("number", 2.5);
    QCOMPARE(number.getValue().userType(), int(QMetaType::Double));
    Uniform changing("value", 1.0f);
    QCOMPARE(changing.getValue().userType(), int(QMetaType::Float));
    // set may change the value's type as well as its content; the name, under which state sets
    // file the uniform, is unaffected.
    changing.set(QVector4D(1, 2, 3, 4));
    QCOMPARE(changing.getValue().userType(), int(QMetaType::QVector4D));
    QCOMPARE(changing.getName(), QString("value"));
}

void TestStateSet::blendFuncSetters()
{
    BlendFunc blend;
    // The two-argument form writes the colour factors to the alpha factors too.
    blend.setFunction(GL_ONE, GL_ZERO);
    QCOMPARE(blend.getSourceAlpha(), unsigned(GL_ONE));
    QCOMPARE(blend.getDestinationAlpha(), unsigned(GL_ZERO));
    blend.setSource(GL_DST_COLOR);
    QCOMPARE(blend.getSource(), unsigned(GL_DST_COLOR));
    QCOMPARE(blend.getSourceAlpha(), unsigned(GL_DST_COLOR));
    // The alpha setters work one way: the colour destination keeps the GL_ZERO from setFunction.
    blend.setDestinationAlpha(GL_SRC_ALPHA);
    QCOMPARE(blend.getDestination(), unsigned(GL_ZERO));
    QCOMPARE(blend.getDestinationAlpha(), unsigned(GL_SRC_ALPHA));
}

void TestStateSet::defaultsOfAttributes()
{
    PolygonMode mode(PolygonMode::FRONT, PolygonMode::LINE);
    QCOMPARE(mode.getMode(PolygonMode::FRONT), PolygonMode::LINE);
    QCOMPARE(mode.getMode(PolygonMode::BACK), PolygonMode::FILL);
    // A face value of 5 falls back to the front mode. Front is LINE and back is FILL here, so the
    // result tells which one was used.
    QCOMPARE(mode.getMode(PolygonMode::Face(5)), PolygonMode::LINE);
    // The caller owns what createDefault returns. The plane it is called on is a temporary that is
    // gone after this statement, so the result must be an independent object. It keeps the plane
    // number 3, and with it the key, while the plane vector goes back to zero.
    std::unique_ptr<TevkStateAttribute> clip(ClipPlane(3, QVector4D(1, 2, 3, 4)).createDefault());
    QCOMPARE(clip->getMember(), 3u);
    QCOMPARE(static_cast<ClipPlane*>(clip.get())->getClipPlane(), QVector4D());
    std::unique_ptr<TevkStateAttribute> width(LineWidth(9.0f).createDefault());
    QCOMPARE(static_cast<LineWidth*>(width.get())->getWidth(), 1.0f);
    TevkStencil stencil;
    QCOMPARE(stencil.getFunction(), GLenum(GL_ALWAYS));
    QCOMPARE(stencil.getFunctionMask(), 0xFFFFFFFFu);
    QCOMPARE(stencil.getType(), TevkStateAttribute::STENCIL);
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the definition.
TEVK_TEST_MAIN(TestStateSet)
#include "tst_state_set.moc"
