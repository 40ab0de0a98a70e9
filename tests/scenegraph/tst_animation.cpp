// Animations fold simulation time by play mode; the manager links channels to the callbacks of
// its subgraph by name, blends layers of priority and drops finished animations; the update
// visitor runs node callbacks and still reaches their children.
#include "TevkTestEnv.h"

#include "AnimationUpdateCallback.h"
#include "BasicAnimationManager.h"
#include "TevkAnimation.h"
#include "TevkAnimationTypes.h"
#include "TevkDrawable.h"
#include "TevkGroup.h"
#include "TevkLinkVistor.h"
#include "TevkUpdateVisitor.h"

#include <QList>

namespace {
// A scalar channel with keys 0 -> 0 and span -> span: its value is the local time it was sampled at.
QSharedPointer<TevkFloatLinearChannel> clockChannel(double span, const QString& name = "value",
                                                    const QString& targetName = "cb")
{
    auto channel = QSharedPointer<TevkFloatLinearChannel>::create();
    // The sampler and its key container are created on first request, so the channel needs no
    // other set-up.
    auto keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->append(TemplateKeyframe<float>(0.0, 0.0f));
    keys->append(TemplateKeyframe<float>(span, float(span)));
    // The target name selects the callback and the channel name the value within it. The defaults
    // fit the callback in Scene and the name that ValueCallback::link accepts.
    channel->setName(name);
    channel->setTargetName(targetName);
    return channel;
}

// Two equal keys give the same value at every local time, so the blending tests do not depend on
// when they tick.
QSharedPointer<TevkFloatLinearChannel> constantChannel(float value, const QString& targetName = "cb")
{
    auto channel = QSharedPointer<TevkFloatLinearChannel>::create();
    auto keys = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->append(TemplateKeyframe<float>(0.0, value));
    keys->append(TemplateKeyframe<float>(1.0, value));
    channel->setName("value");
    channel->setTargetName(targetName);
    return channel;
}

// The update callback that channels named "value" link to.
class ValueCallback : public AnimationUpdateCallback<TevkNodeCallBack>
{
public:
    explicit ValueCallback(const QString& name) : AnimationUpdateCallback<TevkNodeCallBack>(name) {}
    using AnimationUpdateCallback<TevkNodeCallBack>::link;
    // Overriding this overload would hide the base class's others; the using declaration keeps
    // link(TevkAnimation*) callable, which callbackWithoutNameLinksNothing needs.
    bool link(TevkChannel* channel) override
    {
        // Counted before the name is checked, so refused channels count as well.
        ++linkCalls;
        if (channel->getName() == "value")
            return channel->setTarget(target);
        return false;
    }
    // Records what the target holds as the update visitor passes. In Scene the manager sits
    // further up on the root, so the value is already the one for this tick.
    void operator()(TevkNode*, TevkNodeVistor* visitor) override
    {
        if (visitor && visitor->asUpdateVisitor())
            seen << target->getValue();
    }
    // Shared with the channels that link to it; the tests compare its address to see who was
    // linked.
    QSharedPointer<TevkFloatTarget> target = QSharedPointer<TevkFloatTarget>::create();
    QList<float> seen;
    int linkCalls = 0;
};

// Counts its calls and the children visited after it.
class CountingCallback : public TevkNodeCallBack
{
public:
    // Does not continue the traversal itself, which lets updateVisitorRunsCallbacksAndContinues
    // show that the visitor goes on to the children by itself.
    void operator()(TevkNode*, TevkNodeVistor* visitor) override
    {
        ++calls;
        if (auto* update = visitor->asUpdateVisitor())
            lastTime = update->getSimulationTime();
    }
    int calls = 0;
    // -1 tells a callback that never saw an update visitor from one that ran at time 0.
    double lastTime = -1.0;
};

// Counts drawables and hands them on to the base class, so the usual update handling still takes
// place.
class LeafCounter : public TevkUpdateVisitor
{
public:
    int leaves = 0;
    void apply(TevkDrawable& node) override
    {
        ++leaves;
        TevkUpdateVisitor::apply(node);
    }
};

// A scene: root (manager) -> holder (value callback) -> leaf.
struct Scene
{
    Scene()
    {
        // The manager belongs on the root: its callback runs before those of the children, so the
        // holder reads values evaluated in the same tick.
        root->setUpdateCallback(manager);
        root->addChild(holder);
        holder->setUpdateCallback(callback);
    }
    // Plays one frame. The time has to be set before the traversal, because the callbacks read it
    // from the visitor.
    void tick(double time)
    {
        visitor.setSimulationTime(time);
        root->accept(visitor);
    }
    QSharedPointer<TevkGroup> root = QSharedPointer<TevkGroup>::create();
    QSharedPointer<TevkGroup> holder = QSharedPointer<TevkGroup>::create();
    QSharedPointer<BasicAnimationManager> manager = QSharedPointer<BasicAnimationManager>::create();
    QSharedPointer<ValueCallback> callback = QSharedPointer<ValueCallback>::create("cb");
    TevkUpdateVisitor visitor;
};
} // namespace

// Tests of folding and duration drive a TevkAnimation directly, with a target set by hand or none.
// Tests of linking, layers and stopping mostly go through Scene, where a tick runs the manager and
// then the value callback.
class TestAnimation : public QObject
{
    Q_OBJECT
private slots:
    void localTimeByPlayMode_data();
    void localTimeByPlayMode();
    void onceEndsAfterPassingItsSpan();
    void zeroSpanLoopsEvaluateAtStartTime();
    void setDurationChangesSpeedAndSurvivesNewChannels();
    void removeChannelRecomputesDuration();
    void durationFromChannels();
    void managerLinksByTargetName();
    void callbackWithoutNameLinksNothing();
    void registeringTwice();
    void unregisteringDoesNotStop();
    void playingAgainMovesLayerAndResetsTargets();
    void playingUnregisteredDoesNothing();
    void layersBlendByPriorityAndWeight();
    void stopAll();
    void isPlayingByName();
    void updateVisitorRunsCallbacksAndContinues();
    void otherVisitorsDoNotDriveTheManager();
};

void TestAnimation::localTimeByPlayMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("time"); // simulation time, start time 10
    QTest::addColumn<float>("local");
    // Span 1.0.
    QTest::newRow("once inside") << int(TevkAnimation::Once) << 10.4 << 0.4f;
    QTest::newRow("hold last past end") << int(TevkAnimation::HoldLast) << 13.5 << 1.0f;
    // 12.25 is 2.25 after the start; two whole spans drop out and 0.25 remains.
    QTest::newRow("loop wraps") << int(TevkAnimation::Loop) << 12.25 << 0.25f;
    QTest::newRow("pingpong forward") << int(TevkAnimation::PingPong) << 10.3 << 0.3f;
    // 1.2 after the start is on the way back, so 2 - 1.2 = 0.8.
    QTest::newRow("pingpong back") << int(TevkAnimation::PingPong) << 11.2 << 0.8f;
    // A full there-and-back takes 2.0, so 2.2 is again 0.2 on the way forward.
    QTest::newRow("pingpong forward again") << int(TevkAnimation::PingPong) << 12.2 << 0.2f;
    // A mode outside the named ones leaves the local time at 5.0, and the channel answers with its
    // last key, 1.0.
    QTest::newRow("other mode unfolded") << 9 << 15.0 << 1.0f;
    QTest::newRow("before start once") << int(TevkAnimation::Once) << 9.5 << 0.0f;
    // Folding -0.5 into the span would give 0.5; before the start the first key is expected
    // instead.
    QTest::newRow("before start loop") << int(TevkAnimation::Loop) << 9.5 << 0.0f;
    QTest::newRow("before start pingpong") << int(TevkAnimation::PingPong) << 9.5 << 0.0f;
}

void TestAnimation::localTimeByPlayMode()
{
    QFETCH(int, mode);
    QFETCH(double, time);
    QFETCH(float, local);
    TevkAnimation animation;
    auto channel = clockChannel(1.0);
    // Starts at -1, which no row expects, so a target that was never written cannot pass.
    auto target = QSharedPointer<TevkFloatTarget>::create(-1.0f);
    channel->setTarget(target);
    animation.addChannel(channel);
    // The cast also carries the 9 of the "other mode" row.
    animation.setPlayMode(static_cast<TevkAnimation::PlayMode>(mode));
    animation.setStartTime(10.0);
    animation.setWeight(1.0f);
    // Clears the priority weight, so the update that follows is not blended with an earlier one.
    target->reset();
    QVERIFY(animation.update(time, 0));
    QVERIFY2(qAbs(target->getValue() - local) < 1e-4f, qPrintable(QString::number(target->getValue())));
}

// The span is 0.3 from start time 5, so the ticks fall inside it, at its end, just past it and
// long after it.
void TestAnimation::onceEndsAfterPassingItsSpan()
{
    Scene scene;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->setPlayMode(TevkAnimation::Once);
    animation->addChannel(clockChannel(0.3));
    animation->setStartTime(5.0);
    scene.manager->registerAnimation(animation);
    scene.manager->playAnimation(animation, 0, 1.0f);

    scene.tick(5.15);
    // Reaching the end is not passing it: the animation is still playing at 5.3 and is dropped
    // only by the tick at 5.31.
    scene.tick(5.3);
    QVERIFY(scene.manager->isPlaying(animation.data()));
    scene.tick(5.31);
    QVERIFY(!scene.manager->isPlaying(animation.data()));
    scene.tick(6.0);
    // The callback runs on every tick whether or not an animation plays, so four ticks leave four
    // values.
    QCOMPARE(scene.callback->seen.size(), 4);
    QVERIFY(qAbs(scene.callback->seen[0] - 0.15f) < 1e-4f);
    QCOMPARE(scene.callback->seen[1], 0.3f);
    // The ending update still evaluates the final keys; afterwards nothing drives the target.
    QCOMPARE(scene.callback->seen[2], 0.3f);
    QCOMPARE(scene.callback->seen[3], 0.3f);
}

void TestAnimation::zeroSpanLoopsEvaluateAtStartTime()
{
    // Records the local time it is asked for; its keys span nothing.
    struct Probe : TevkChannel
    {
        // Stays at -1 if the animation never samples the channel.
        double asked = -1.0;
        void update(double time, float, int) override { asked = time; }
        void reset() override {}
        QSharedPointer<TevkTarget> getTarget() override { return {}; }
        bool setTarget(const QSharedPointer<TevkTarget>&) override { return false; }
        TevkSampler* getSampler() override { return nullptr; }
        double getStartTime() const override { return 0.0; }
        double getEndTime() const override { return 0.0; }
    };
    // Both modes fold by the span, which with a span of 0 would mean dividing by zero.
    for (TevkAnimation::PlayMode mode : {TevkAnimation::Loop, TevkAnimation::PingPong}) {
        TevkAnimation animation;
        auto probe = QSharedPointer<Probe>::create();
        animation.addChannel(probe);
        QCOMPARE(animation.getKeySpan(), 0.0);
        animation.setPlayMode(mode);
        animation.setWeight(1.0f);
        animation.setStartTime(4.0);
        QVERIFY(animation.update(100.0, 0));
        // The start time itself, an absolute simulation time, not 0.
        QCOMPARE(probe->asked, 4.0);
    }

    // A Once animation without a span ends at once instead of sampling at 0/0.
    TevkAnimation once;
    auto probe = QSharedPointer<Probe>::create();
    once.addChannel(probe);
    once.setPlayMode(TevkAnimation::Once);
    once.setWeight(1.0f);
    once.setStartTime(4.0);
    // 0.5 has passed since the start, more than the span of 0, so the update reports the end. It
    // still samples once, at local time 0.
    QVERIFY(!once.update(4.5, 0));
    QCOMPARE(probe->asked, 0.0);
}

void TestAnimation::setDurationChangesSpeedAndSurvivesNewChannels()
{
    TevkAnimation animation;
    auto channel = clockChannel(0.3);
    auto target = QSharedPointer<TevkFloatTarget>::create();
    channel->setTarget(target);
    animation.addChannel(channel);
    // 0.3 worth of keys stretched over 0.6 plays at half speed: at time 0.3 the local time is
    // 0.15.
    animation.setDuration(0.6);
    animation.addChannel(clockChannel(0.3, "other"));
    // The second channel would give a duration of 0.3 if adding it recomputed the value set by
    // hand.
    QCOMPARE(animation.getDuration(), 0.6);
    // Key times are rounded through float when the span is computed.
    QVERIFY(qAbs(animation.getKeySpan() - 0.3) < 1e-6);
    animation.setPlayMode(TevkAnimation::HoldLast);
    animation.setWeight(1.0f);
    target->reset();
    animation.update(0.3, 0);
    QVERIFY(qAbs(target->getValue() - 0.15f) < 1e-5f);
}

void TestAnimation::removeChannelRecomputesDuration()
{
    TevkAnimation animation;
    auto shortChannel = clockChannel(0.3);
    auto longChannel = clockChannel(2.0);
    animation.addChannel(shortChannel);
    animation.addChannel(longChannel);
    QCOMPARE(animation.getDuration(), 2.0);
    // 5.0 differs from both channels' spans, so the 0.3 below can only come from recomputing.
    animation.setDuration(5.0);
    animation.removeChannel(longChannel);
    // A duration set by hand is lost.
    QVERIFY(qAbs(animation.getDuration() - 0.3) < 1e-6);
    QCOMPARE(animation.getChannels().size(), 1);
    // Removing a channel that is no longer there leaves the list as it was.
    animation.removeChannel(longChannel);
    QCOMPARE(animation.getChannels().size(), 1);
}

void TestAnimation::durationFromChannels()
{
    TevkAnimation animation;
    // Without channels there are no keys to measure, and the answer is 0.
    QCOMPARE(animation.computeDurationFromChannels(), 0.0);
    auto late = QSharedPointer<TevkFloatLinearChannel>::create();
    auto keys = late->getOrCreateSampler()->getOrCreateKeyframeContainer();
    keys->append(TemplateKeyframe<float>(1.0, 0.0f));
    keys->append(TemplateKeyframe<float>(3.0, 0.0f));
    // Alone this channel spans 3 - 1 = 2. Together with the next one, from 0 to 2.5, the range
    // becomes 0 to 3, longer than either.
    animation.addChannel(late);
    animation.addChannel(clockChannel(2.5));
    // From the earliest first key (0) to the latest last key (3), rounded through float.
    QCOMPARE(animation.computeDurationFromChannels(), 3.0);
}

void TestAnimation::managerLinksByTargetName()
{
    Scene scene;
    auto foreign = QSharedPointer<ValueCallback>::create("elsewhere");
    auto other = QSharedPointer<TevkGroup>::create();
    other->setUpdateCallback(foreign);
    // The foreign callback hangs below the manager's root, so linking reaches it too.
    scene.holder->addChild(other);

    auto animation = QSharedPointer<TevkAnimation>::create();
    auto mine = clockChannel(1.0, "value", "cb");
    auto theirs = clockChannel(1.0, "value", "elsewhere");
    auto unknown = clockChannel(1.0, "nonsense", "cb");
    animation->addChannel(mine);
    animation->addChannel(theirs);
    animation->addChannel(unknown);
    scene.manager->registerAnimation(animation);
    QVERIFY(scene.manager->needToLink());
    // Before linking the channels answer null targets.
    QCOMPARE(scene.manager->getTargets().size(), 1);
    QVERIFY(scene.manager->getTargets().contains(QSharedPointer<TevkTarget>()));

    scene.manager->playAnimation(animation, 0, 1.0f);
    // The first tick links before it evaluates, so the value 0.5 already arrives in this tick.
    scene.tick(0.5);
    QVERIFY(!scene.manager->needToLink());
    // The cast makes both sides base class pointers, so the same object compares equal.
    QCOMPARE(mine->getTarget().data(), static_cast<TevkTarget*>(scene.callback->target.data()));
    QCOMPARE(theirs->getTarget().data(), static_cast<TevkTarget*>(foreign->target.data()));
    QVERIFY(unknown->getTarget().isNull());
    // Both "mine" and "unknown" are addressed to "cb". The second is refused for its channel name,
    // but its attempt counts.
    QCOMPARE(scene.callback->linkCalls, 2);
    QCOMPARE(foreign->linkCalls, 1);
    QVERIFY(qAbs(scene.callback->seen.last() - 0.5f) < 1e-5f);
    QVERIFY(qAbs(foreign->seen.last() - 0.5f) < 1e-5f);

    // A later tick does not link again.
    scene.tick(0.6);
    QCOMPARE(scene.callback->linkCalls, 2);
}

void TestAnimation::callbackWithoutNameLinksNothing()
{
    // Braces are needed: with parentheses this line would declare a function instead of an object.
    ValueCallback nameless{QString()};
    TevkAnimation animation;
    // The channel has no target name either, so comparing the two names alone would make a match.
    // The callback must refuse before it looks at any channel.
    animation.addChannel(clockChannel(1.0, "value", QString()));
    QCOMPARE(nameless.link(&animation), 0);
    QCOMPARE(nameless.linkCalls, 0);
}

// The list keeps duplicates: each entry is linked, giving two calls for one channel, while the
// target set holds the target once. Unregistering takes out one entry, not both.
void TestAnimation::registeringTwice()
{
    Scene scene;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->addChannel(clockChannel(1.0));
    scene.manager->registerAnimation(animation);
    scene.manager->registerAnimation(animation);
    QCOMPARE(scene.manager->getAnimationList().size(), 2);
    scene.manager->link(scene.root.data());
    QCOMPARE(scene.callback->linkCalls, 2);
    QCOMPARE(scene.manager->getTargets().size(), 1);
    scene.manager->unregisterAnimation(animation);
    QCOMPARE(scene.manager->getAnimationList().size(), 1);
}

void TestAnimation::unregisteringDoesNotStop()
{
    Scene scene;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->setPlayMode(TevkAnimation::Loop);
    animation->addChannel(clockChannel(1.0));
    scene.manager->registerAnimation(animation);
    scene.manager->playAnimation(animation, 0, 1.0f);
    scene.tick(0.2);
    scene.manager->unregisterAnimation(animation);
    QVERIFY(scene.manager->isPlaying(animation.data()));
    // Registration and playing are kept apart: the animation has left the list but not its layer.
    QVERIFY(!scene.manager->findAnimation(animation.data()));
    // Still evaluated, though its target has left the manager's set and is no longer reset.
    scene.tick(0.7);
    QCOMPARE(scene.callback->seen.size(), 2);
    // Only a rise above 0.2 is asked for, since without a reset the new sample need not arrive as
    // exactly 0.7.
    QVERIFY(scene.callback->seen.last() > 0.2f);
    QVERIFY(scene.manager->stopAnimation(animation.data()));
    // The second stop finds nothing to remove and returns false.
    QVERIFY(!scene.manager->stopAnimation(animation.data()));
}

void TestAnimation::playingAgainMovesLayerAndResetsTargets()
{
    Scene scene;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->addChannel(clockChannel(1.0));
    scene.manager->registerAnimation(animation);
    scene.manager->playAnimation(animation, 0, 1.0f);
    scene.tick(0.5);
    // A weight above 0 here is what makes the 0 after playing again a sign of the reset.
    QVERIFY(scene.callback->target->getPriorityWeight() > 0.0f);
    // The animation moves from layer 0 to layer 3 instead of playing in both, and takes the new
    // weight.
    scene.manager->playAnimation(animation, 3, 0.5f);
    QCOMPARE(scene.callback->target->getPriorityWeight(), 0.0f);
    QCOMPARE(animation->getWeight(), 0.5f);
    // value() answers with an empty list for a missing key too, so this holds whether the layer
    // was emptied or removed.
    QVERIFY(scene.manager->getAnimationLayers().value(0).isEmpty());
    QCOMPARE(scene.manager->getAnimationLayers().value(3).size(), 1);
}

void TestAnimation::playingUnregisteredDoesNothing()
{
    BasicAnimationManager manager;
    auto animation = QSharedPointer<TevkAnimation>::create();
    // The manager refuses an animation it has not registered, and so leaves its weight at 0.
    manager.playAnimation(animation, 0, 1.0f);
    QVERIFY(!manager.isPlaying(animation.data()));
    QCOMPARE(animation->getWeight(), 0.0f);
}

void TestAnimation::layersBlendByPriorityAndWeight()
{
    Scene scene;
    auto a = QSharedPointer<TevkAnimation>::create();
    a->addChannel(constantChannel(2.0f));
    auto b = QSharedPointer<TevkAnimation>::create();
    b->addChannel(constantChannel(6.0f));
    auto high = QSharedPointer<TevkAnimation>::create();
    high->addChannel(constantChannel(100.0f));
    for (const auto& animation : {a, b, high})
        scene.manager->registerAnimation(animation);

    scene.manager->playAnimation(a, 0, 1.0f);
    scene.manager->playAnimation(b, 0, 1.0f);
    scene.tick(0.5);
    // Equal weights in one layer average: (2 + 6) / 2 = 4.
    QCOMPARE(scene.callback->seen.last(), 4.0f);

    // A higher layer of weight 1 hides the lower ones.
    scene.manager->playAnimation(high, 1, 1.0f);
    scene.tick(0.6);
    QCOMPARE(scene.callback->seen.last(), 100.0f);

    // With weight 0.5 it takes half and the lower layer fills the rest.
    QVERIFY(scene.manager->stopAnimation(b.data()));
    scene.manager->playAnimation(high, 1, 0.5f);
    scene.tick(0.7);
    QCOMPARE(scene.callback->seen.last(), 51.0f);
}

// The two animations sit in different layers but drive the same target, so stopping has to clear
// every layer and reset that target.
void TestAnimation::stopAll()
{
    Scene scene;
    auto a = QSharedPointer<TevkAnimation>::create();
    a->addChannel(clockChannel(1.0));
    auto b = QSharedPointer<TevkAnimation>::create();
    b->addChannel(clockChannel(1.0));
    scene.manager->registerAnimation(a);
    scene.manager->registerAnimation(b);
    scene.manager->playAnimation(a, 0, 1.0f);
    scene.manager->playAnimation(b, 2, 1.0f);
    scene.tick(0.5);
    scene.manager->stopAll();
    QVERIFY(!scene.manager->isPlaying(a.data()));
    QVERIFY(!scene.manager->isPlaying(b.data()));
    // The layers themselves are gone, not just emptied.
    QVERIFY(scene.manager->getAnimationLayers().isEmpty());
    QCOMPARE(scene.callback->target->getPriorityWeight(), 0.0f);
}

void TestAnimation::isPlayingByName()
{
    BasicAnimationManager manager;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->setName("Tray");
    manager.registerAnimation(animation);
    // Registering alone does not start an animation.
    QVERIFY(!manager.isPlaying(QString("Tray")));
    manager.playAnimation(animation, 0, 1.0f);
    QVERIFY(manager.isPlaying(QString("Tray")));
    // Names are compared with case.
    QVERIFY(!manager.isPlaying(QString("tray")));
}

void TestAnimation::updateVisitorRunsCallbacksAndContinues()
{
    auto root = QSharedPointer<TevkGroup>::create();
    auto withCallback = QSharedPointer<TevkGroup>::create();
    auto without = QSharedPointer<TevkGroup>::create();
    root->addChild(withCallback);
    root->addChild(without);
    withCallback->addChild(QSharedPointer<TevkDrawable>::create());
    without->addChild(QSharedPointer<TevkDrawable>::create());
    auto callback = QSharedPointer<CountingCallback>::create();
    withCallback->setUpdateCallback(callback);

    LeafCounter visitor;
    // Callbacks use this call to recognise an update visitor, so it must answer with the visitor
    // itself.
    QCOMPARE(visitor.asUpdateVisitor(), &visitor);
    QCOMPARE(visitor.getSimulationTime(), 0.0);
    visitor.setSimulationTime(2.5);
    root->accept(visitor);
    QCOMPARE(callback->calls, 1);
    QCOMPARE(callback->lastTime, 2.5);
    // One leaf lies below the group with the callback and one below the plain group; a callback
    // that cut off its branch would leave 1.
    QCOMPARE(visitor.leaves, 2);
}

void TestAnimation::otherVisitorsDoNotDriveTheManager()
{
    Scene scene;
    auto animation = QSharedPointer<TevkAnimation>::create();
    animation->addChannel(clockChannel(1.0));
    scene.manager->registerAnimation(animation);
    scene.manager->playAnimation(animation, 0, 1.0f);
    TevkLinkVistor plain;
    // Runs the manager's callback by hand with a visitor of another kind. The link still being due
    // shows that it returned before linking or evaluating anything.
    scene.manager->run(scene.root.data(), &plain);
    QVERIFY(scene.manager->needToLink());
    QVERIFY(scene.callback->seen.isEmpty());
}

TEVK_TEST_MAIN(TestAnimation)
#include "tst_animation.moc"
