// Effects choose a technique once and draw through its passes; a failed definition is retried.
#include "TevkTestEnv.h"

#include "LineWidth.h"
#include "TevkDrawable.h"
#include "TevkEffect.h"
#include "TevkOutline.h"
#include "TevkStateSet.h"
#include "Uniform.h"

#include <QOpenGLFunctions>

namespace {
// A technique whose validity is fixed at construction. It counts the calls to validate() and
// definePasses(), so a test can tell whether the effect makes them once or on each walk.
class FixedTechnique : public TevkTechnique
{
public:
    explicit FixedTechnique(bool valid) : m_valid(valid) {}
    bool validate() override
    {
        ++validations;
        return m_valid;
    }
    void definePasses() override
    {
        ++definitions;
        addPass(QSharedPointer<TevkStateSet>::create());
    }
    int validations = 0;
    int definitions = 0;

private:
    bool m_valid;
};

class TestEffect : public TevkEffect
{
public:
    bool defineTechniques() override
    {
        // Counted before the comparison: with failures = 1 the first call sees 1 <= 1 and fails,
        // the second sees 2 <= 1 and goes on. A failing call adds no technique, so a retry starts
        // from a clean list.
        ++attempts;
        if (attempts <= failures)
            return false;
        for (bool valid : validity)
            addTechnique(QSharedPointer<FixedTechnique>::create(valid));
        return true;
    }
    int attempts = 0;
    int failures = 0;
    QList<bool> validity;
};

// Counts the drawables a walk reaches and keeps adding over several walks. The using line keeps
// the other apply() overloads visible, which overriding one of them would otherwise hide.
class Counter : public TevkNodeVistor
{
public:
    using TevkNodeVistor::apply;
    void apply(TevkDrawable&) override { ++drawables; }
    int drawables = 0;
};
} // namespace

class TestEffects : public QObject
{
    Q_OBJECT
private slots:
    void failedDefinitionIsRetried();
    void firstValidTechniqueIsKept();
    void noValidTechniqueSelectsFirst();
    void outlinePasses();
    void widthAndColourAfterFirstUse();
};

void TestEffects::failedDefinitionIsRetried()
{
    TestEffect effect;
    effect.failures = 1;
    effect.validity = {true};
    effect.addChild(QSharedPointer<TevkDrawable>::create());
    Counter first;
    // Has to be announced before accept() emits it. Qt Test also fails the test if the message
    // never arrives, so this checks that the failure is reported.
    QTest::ignoreMessage(QtDebugMsg, "could not define techniques for effect!");
    effect.accept(first);
    // The walk with no techniques defined does not reach the child.
    QCOMPARE(first.drawables, 0);
    Counter second;
    effect.accept(second);
    QCOMPARE(second.drawables, 1);
    QCOMPARE(effect.attempts, 2);
    // A third walk, after a successful definition, must not define the techniques again.
    effect.accept(second);
    QCOMPARE(effect.attempts, 2);
}

void TestEffects::firstValidTechniqueIsKept()
{
    TestEffect effect;
    effect.validity = {false, true, true};
    effect.addChild(QSharedPointer<TevkDrawable>::create());
    Counter visitor;
    effect.accept(visitor);
    effect.accept(visitor);
    QCOMPARE(effect.getSelectedTechnique(), 1);
    auto chosen = effect.getTechniques().at(1).staticCast<FixedTechnique>();
    QCOMPARE(chosen->validations, 1);
    QCOMPARE(chosen->definitions, 1);
    // The search stops at the first valid technique, index 1, so index 2 is never asked.
    QCOMPARE(effect.getTechniques().at(2).staticCast<FixedTechnique>()->validations, 0);
    // Non-render visitors see each child once per walk.
    QCOMPARE(visitor.drawables, 2);
}

void TestEffects::noValidTechniqueSelectsFirst()
{
    TestEffect effect;
    effect.validity = {false, false};
    Counter visitor;
    effect.accept(visitor);
    // With nothing valid the selection falls back to index 0 instead of staying unset.
    QCOMPARE(effect.getSelectedTechnique(), 0);
}

void TestEffects::outlinePasses()
{
    TevkOutline outline;
    QCOMPARE(outline.getWidth(), 1.0f);
    QCOMPARE(outline.getColor(), QVector4D(1, 1, 1, 1));
    Counter visitor;
    // The passes are built during the first walk, so this has to come before they are read.
    outline.accept(visitor);
    const auto technique = outline.getTechniques().first().staticCast<TevkOutline::OutlineTechnique>();
    QCOMPARE(technique->getWidth(), 1.0f);
    const QVector<QSharedPointer<TevkStateSet>>& passes = technique->getPasses();
    QCOMPARE(passes.size(), 2);
    const unsigned onOverride = TevkStateSet::ON | TevkStateSet::OVERRIDE;
    QCOMPARE(passes[0]->getMode(GL_STENCIL_TEST), onOverride);
    QVERIFY(passes[0]->getAttribute(TevkStateAttribute::STENCIL));
    QCOMPARE(passes[1]->getMode(GL_STENCIL_TEST), onOverride);
    QVERIFY(passes[1]->getAttribute(TevkStateAttribute::POLYGONMODE));
    QCOMPARE(static_cast<LineWidth*>(passes[1]->getAttribute(TevkStateAttribute::LINEWIDTH))->getWidth(), 1.0f);
    QCOMPARE(passes[1]->getUniform("color")->getValue().value<QVector4D>(), QVector4D(1, 1, 1, 1));
    // The second part of the list entry holds the flags: for the uniform that is OVERRIDE alone,
    // without the ON bit the modes carry.
    QCOMPARE(passes[1]->getUniformList().value("color").second, unsigned(TevkStateSet::OVERRIDE));
}

void TestEffects::widthAndColourAfterFirstUse()
{
    TevkOutline outline;
    Counter visitor;
    outline.accept(visitor);
    // Both setters run after the walk on purpose: the technique takes the new values, while the
    // line width in the finished pass stays at 1.
    outline.setWidth(4.0f);
    outline.setColor(QVector4D(0, 0, 1, 1));
    const auto technique = outline.getTechniques().first().staticCast<TevkOutline::OutlineTechnique>();
    // The technique follows; the passes were built with the values of their first traversal.
    QCOMPARE(technique->getWidth(), 4.0f);
    QCOMPARE(technique->getColor(), QVector4D(0, 0, 1, 1));
    QCOMPARE(
        static_cast<LineWidth*>(technique->getPasses()[1]->getAttribute(TevkStateAttribute::LINEWIDTH))->getWidth(),
        1.0f);
}

TEVK_TEST_MAIN(TestEffects)
#include "tst_effects.moc"
