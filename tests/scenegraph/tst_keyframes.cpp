// Key search, interpolation at, between and outside the keys, target blending by weight and
// priority, and the channel's weight threshold and target typing.
#include "TevkTestEnv.h"

#include "TevkAnimationTypes.h"

namespace {
// Builds a channel together with its sampler and key container, each made on first request. The
// keys are appended in the order given and are not sorted here, so callers pass them by rising
// time. Both template arguments have to be written out, since Channel appears in no parameter.
template <typename Channel, typename T> QSharedPointer<Channel> channelWithKeys(const QVector<QPair<double, T>>& keys)
{
    auto channel = QSharedPointer<Channel>::create();
    auto container = channel->getOrCreateSampler()->getOrCreateKeyframeContainer();
    for (const auto& key : keys)
        container->append(TemplateKeyframe<T>(key.first, key.second));
    return channel;
}

// Compares the components, not the rotations: q and -q turn an object the same way but count as
// different here. A test that accepts either sign needs another check.
bool quatEqual(const QQuaternion& a, const QQuaternion& b)
{
    return qAbs(a.scalar() - b.scalar()) < 1e-5f && (a.vector() - b.vector()).length() < 1e-5f;
}
} // namespace

// The slots share no data: each builds its own keys, channels and targets. They climb in steps,
// from the search for a key, to a sampler's value at a time, to channels that blend their values
// into one target.
class TestKeyframes : public QObject
{
    Q_OBJECT
private slots:
    void keyIndexFromTime_data();
    void keyIndexFromTime();
    void keyIndexOfEmptyContainer();
    void linearInterpolation_data();
    void linearInterpolation();
    void singleKeyGivesItsValueEverywhere();
    void sphericalInterpolation();
    void samplerAndChannelCreateOnce();
    void channelWeightThreshold();
    void sameLayerAverages();
    void higherLayerHidesLowerOne();
    void partialHigherLayerLeavesShare();
    void oppositeRotationsStayUnit();
    void setTargetChecksValueType();
    void startAndEndTimes();
};

// The index names the key that opens the interval holding the time, so interpolation runs from
// that key to the next one.
void TestKeyframes::keyIndexFromTime_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    // Keys at 0, 1, 2, 3, 4.
    QTest::newRow("inside first") << 0.5 << 0;
    // A time exactly on an inner key belongs to the interval that ends there: 2.0 gives index 1,
    // while 2.0001 gives 2.
    QTest::newRow("on inner key") << 2.0 << 1;
    QTest::newRow("just past inner key") << 2.0001 << 2;
    QTest::newRow("inside last") << 3.9 << 3;
    // Index 4 is the last key, which has no successor. Code that interpolates must handle this
    // case before it reads the key at index + 1.
    QTest::newRow("past end") << 9.0 << 4;
    QTest::newRow("before start") << -1.0 << 0;
}

void TestKeyframes::keyIndexFromTime()
{
    QFETCH(double, time);
    QFETCH(int, index);
    TemplateKeyframeContainer<float> keys;
    // The values play no part in the search. They are ten times the time just to keep the keys
    // distinct.
    for (int i = 0; i < 5; ++i)
        keys.append(TemplateKeyframe<float>(i, float(i * 10)));
    QCOMPARE(TemplateInterpolatorBase::getKeyIndexFromTime(keys, time), index);
}

void TestKeyframes::keyIndexOfEmptyContainer()
{
    TemplateKeyframeContainer<float> keys;
    // Must come before the call it covers and match the text exactly. The test also fails if the
    // message does not appear, so this checks the warning along with the result of -1.
    QTest::ignoreMessage(QtDebugMsg, "TemplateInterpolatorBase::getKeyIndexFromTime the container is empty!");
    QCOMPARE(TemplateInterpolatorBase::getKeyIndexFromTime(keys, 1.0), -1);
    // With a single key there is no interval to choose, and the index is 0 even for a time far
    // past the key.
    keys.append(TemplateKeyframe<float>(3.0, 1.0f));
    QCOMPARE(TemplateInterpolatorBase::getKeyIndexFromTime(keys, 100.0), 0);
}

void TestKeyframes::linearInterpolation_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<QVector3D>("expected");
    // Keys (0, a), (0.3, b), (0.6, c) with a = (0,0,0), b = (10,20,30), c = (10,20,90).
    QTest::newRow("at first") << 0.0 << QVector3D(0, 0, 0);
    QTest::newRow("before first") << -5.0 << QVector3D(0, 0, 0);
    // Half of the first interval: 0.15 / 0.3 = 0.5, so the result is half of b.
    QTest::newRow("midpoint") << 0.15 << QVector3D(5, 10, 15);
    QTest::newRow("inner key exactly") << 0.3 << QVector3D(10, 20, 30);
    // Again halfway, (0.45 - 0.3) / 0.3 = 0.5. x and y are equal in b and c and stay, while z goes
    // from 30 to 30 + 0.5 * 60 = 60.
    QTest::newRow("second interval") << 0.45 << QVector3D(10, 20, 60);
    QTest::newRow("at last") << 0.6 << QVector3D(10, 20, 90);
    // Outside the keys the nearest end value is held; nothing is extrapolated.
    QTest::newRow("after last") << 7.0 << QVector3D(10, 20, 90);
}

void TestKeyframes::linearInterpolation()
{
    QFETCH(double, time);
    QFETCH(QVector3D, expected);
    TevkVec3LinearSampler sampler;
    auto keys = sampler.getOrCreateKeyframeContainer();
    keys->append(TemplateKeyframe<QVector3D>(0.0, QVector3D(0, 0, 0)));
    keys->append(TemplateKeyframe<QVector3D>(0.3, QVector3D(10, 20, 30)));
    keys->append(TemplateKeyframe<QVector3D>(0.6, QVector3D(10, 20, 90)));
    // No row expects (-1, -1, -1), so a sampler that left the result unwritten would fail in each
    // of them.
    QVector3D result(-1, -1, -1);
    sampler.getValueAt(time, result);
    // Compared with a tolerance because 0.3 and 0.15 have no exact binary form and the blend
    // factor is slightly rounded.
    QVERIFY2((result - expected).length() < 1e-4f,
             qPrintable(QString("%1 %2 %3").arg(result.x()).arg(result.y()).arg(result.z())));
}

void TestKeyframes::singleKeyGivesItsValueEverywhere()
{
    TevkFloatLinearSampler sampler;
    sampler.getOrCreateKeyframeContainer()->append(TemplateKeyframe<float>(1.0, 42.0f));
    // Times before, on and after the key. The value restarts from 0 in each round, so a result
    // left over from the round before cannot pass.
    for (double t : {-10.0, 0.0, 1.0, 1.5, 1e9}) {
        float value = 0.0f;
        sampler.getValueAt(t, value);
        QCOMPARE(value, 42.0f);
    }
}

void TestKeyframes::sphericalInterpolation()
{
    TevkQuatSphericalLinearSampler sampler;
    auto keys = sampler.getOrCreateKeyframeContainer();
    // A default QQuaternion is the identity, which means no rotation.
    const QQuaternion a;
    const QQuaternion b = QQuaternion::fromAxisAndAngle(0, 0, 1, 90);
    keys->append(TemplateKeyframe<QQuaternion>(0.0, a));
    keys->append(TemplateKeyframe<QQuaternion>(0.3, b));
    QQuaternion result;
    sampler.getValueAt(0.15, result);
    // Half of 90 degrees is 45. A plain average of the components would have a length of cos
    // 22.5°, about 0.924, and miss the tolerance, so the result has to stay on the unit sphere.
    QVERIFY(quatEqual(result, QQuaternion::fromAxisAndAngle(0, 0, 1, 45)));
    sampler.getValueAt(0.3, result);
    QVERIFY(quatEqual(result, b));
    sampler.getValueAt(-1.0, result);
    QVERIFY(quatEqual(result, a));
}

void TestKeyframes::samplerAndChannelCreateOnce()
{
    TevkFloatLinearChannel channel;
    QVERIFY(!channel.getSampler());
    TevkFloatLinearSampler* sampler = channel.getOrCreateSampler();
    QCOMPARE(channel.getOrCreateSampler(), sampler);
    // The cast gives both sides of QCOMPARE the same pointer type, which it requires.
    QCOMPARE(static_cast<TevkSampler*>(sampler), channel.getSampler());
    // Creating the sampler does not create its container. The plain getters report null until the
    // matching getOrCreate call, so readers have to expect null at both levels.
    QVERIFY(!sampler->getKeyframeContainer());
    auto keys = sampler->getOrCreateKeyframeContainer();
    QCOMPARE(sampler->getOrCreateKeyframeContainer(), keys);
    QCOMPARE(sampler->getKeyframeContainer().data(), static_cast<KeyframeContainer*>(keys.data()));
    QCOMPARE(sampler->getKeyframeContainer()->size(), 0u);
}

void TestKeyframes::channelWeightThreshold()
{
    auto channel = channelWithKeys<TevkFloatLinearChannel, float>({{0.0, 5.0f}});
    auto target = QSharedPointer<TevkFloatTarget>::create(1.0f);
    QVERIFY(channel->setTarget(target));

    // 0.0001 as a float widens to just below 0.0001.
    channel->update(0.0, 0.0001f, 0);
    QCOMPARE(target->getValue(), 1.0f);
    QCOMPARE(target->getPriorityWeight(), 0.0f);
    // A weight just above the limit is accepted. As the first contribution it sets the value
    // completely, 5.0 and not a tiny step from 1.0 towards 5.0, because weights matter relative to
    // one another.
    channel->update(0.0, 0.00011f, 0);
    QCOMPARE(target->getValue(), 5.0f);
}

void TestKeyframes::sameLayerAverages()
{
    auto first = channelWithKeys<TevkVec3LinearChannel, QVector3D>({{0.0, QVector3D(2, 0, 0)}});
    auto second = channelWithKeys<TevkVec3LinearChannel, QVector3D>({{0.0, QVector3D(0, 4, 0)}});
    auto third = channelWithKeys<TevkVec3LinearChannel, QVector3D>({{0.0, QVector3D(0, 0, 9)}});
    auto target = QSharedPointer<TevkVec3Target>::create();
    first->setTarget(target);
    second->setTarget(target);
    third->setTarget(target);

    // Starts a new round of blending. Without it the weights of an earlier round would still count
    // and take a share of the result.
    target->reset();
    first->update(0.0, 1.0f, 0);
    second->update(0.0, 1.0f, 0);
    QVERIFY((target->getValue() - QVector3D(1, 2, 0)).length() < 1e-5f);

    // In proportion to the weights: 1 : 1 : 2.
    target->reset();
    first->update(0.0, 1.0f, 0);
    second->update(0.0, 1.0f, 0);
    third->update(0.0, 2.0f, 0);
    // Each value counts by its weight over the sum of 4: x = 2 * 1/4 = 0.5, y = 4 * 1/4 = 1 and z
    // = 9 * 2/4 = 4.5.
    QVERIFY((target->getValue() - QVector3D(0.5f, 1.0f, 4.5f)).length() < 1e-5f);
}

void TestKeyframes::higherLayerHidesLowerOne()
{
    auto high = channelWithKeys<TevkFloatLinearChannel, float>({{0.0, 10.0f}});
    auto low = channelWithKeys<TevkFloatLinearChannel, float>({{0.0, -50.0f}});
    auto target = QSharedPointer<TevkFloatTarget>::create();
    high->setTarget(target);
    low->setTarget(target);
    target->reset();
    // The higher priority is updated first and uses up the full weight, so the lower layer is left
    // with 1 - 1 = 0 and its -50 does not show.
    high->update(0.0, 1.0f, 1);
    low->update(0.0, 1.0f, 0);
    QCOMPARE(target->getValue(), 10.0f);
    QCOMPARE(target->getWeight(), 1.0f);
}

void TestKeyframes::partialHigherLayerLeavesShare()
{
    auto high = channelWithKeys<TevkFloatLinearChannel, float>({{0.0, 10.0f}});
    auto low = channelWithKeys<TevkFloatLinearChannel, float>({{0.0, 20.0f}});
    auto target = QSharedPointer<TevkFloatTarget>::create();
    high->setTarget(target);
    low->setTarget(target);
    target->reset();
    // The higher layer takes 0.25; the lower one gets the remaining 0.75.
    high->update(0.0, 0.25f, 1);
    low->update(0.0, 1.0f, 0);
    // 0.25 * 10 + 0.75 * 20 = 2.5 + 15 = 17.5.
    QVERIFY(qAbs(target->getValue() - 17.5f) < 1e-4f);
}

void TestKeyframes::oppositeRotationsStayUnit()
{
    // (0,0,0,1) and (0,0,0,-1) with the scalar part first are the same turn, written opposite.
    auto first = channelWithKeys<TevkQuatSphericalLinearChannel, QQuaternion>({{0.0, QQuaternion(0, 0, 0, 1)}});
    auto second = channelWithKeys<TevkQuatSphericalLinearChannel, QQuaternion>({{0.0, QQuaternion(0, 0, 0, -1)}});
    auto target = QSharedPointer<TevkQuatTarget>::create();
    first->setTarget(target);
    second->setTarget(target);
    target->reset();
    first->update(0.0, 1.0f, 0);
    second->update(0.0, 1.0f, 0);
    // Summing the components would cancel to zero, which has no direction and cannot be
    // normalized. One of the two has to be flipped first, and the result keeps the sign of the
    // value that came first.
    QCOMPARE(target->getValue(), QQuaternion(0, 0, 0, 1));

    // Two different turns of one layer average and come out normalized.
    auto third = channelWithKeys<TevkQuatSphericalLinearChannel, QQuaternion>(
        {{0.0, QQuaternion::fromAxisAndAngle(0, 0, 1, 90)}});
    third->setTarget(target);
    target->reset();
    // The second channel still has this target but is not updated after the reset, so it adds
    // nothing to this round.
    first->update(0.0, 1.0f, 0);
    third->update(0.0, 1.0f, 0);
    QVERIFY(qAbs(target->getValue().length() - 1.0f) < 1e-6f);
    // The first channel turns by 180 degrees around z and the third by 90, so with equal weights
    // the middle is 135.
    QVERIFY(quatEqual(target->getValue(), QQuaternion::fromAxisAndAngle(0, 0, 1, 135)));
}

void TestKeyframes::setTargetChecksValueType()
{
    TevkVec3LinearChannel channel;
    // The value types differ, float against QVector3D. The refusal is reported by the return
    // value, and the channel stays without a target.
    QVERIFY(!channel.setTarget(QSharedPointer<TevkFloatTarget>::create()));
    QVERIFY(channel.getTarget().isNull());
    auto vectorTarget = QSharedPointer<TevkVec3Target>::create();
    QVERIFY(channel.setTarget(vectorTarget));
    QCOMPARE(channel.getTarget().data(), static_cast<TevkTarget*>(vectorTarget.data()));
    // A null target is accepted and detaches the channel, so true does not mean that a target is
    // now set.
    QVERIFY(channel.setTarget(QSharedPointer<TevkTarget>()));
    QVERIFY(channel.getTarget().isNull());
    // Without a target an update changes nothing and does not fail.
    channel.getOrCreateSampler()->getOrCreateKeyframeContainer()->append(TemplateKeyframe<QVector3D>(0, {}));
    // The weight is well over the channel's threshold and a key exists, so the missing target is
    // what the update has to cope with.
    channel.update(0.0, 1.0f, 0);
    channel.reset();
}

void TestKeyframes::startAndEndTimes()
{
    TevkFloatLinearChannel channel;
    // No sampler exists yet. The next checks add a sampler without a container and then an empty
    // container, and the times stay 0.0 at each stage.
    QCOMPARE(channel.getStartTime(), 0.0);
    channel.getOrCreateSampler();
    QCOMPARE(channel.getEndTime(), 0.0);
    auto keys = channel.getOrCreateSampler()->getOrCreateKeyframeContainer();
    QCOMPARE(channel.getStartTime(), 0.0);
    keys->append(TemplateKeyframe<float>(0.2, 1.0f));
    keys->append(TemplateKeyframe<float>(0.7, 2.0f));
    // With keys present the start is the time of the first key and the end that of the last, not 0
    // and a duration.
    QCOMPARE(channel.getStartTime(), 0.2);
    QCOMPARE(channel.getEndTime(), 0.7);
}

TEVK_TEST_MAIN(TestKeyframes)
#include "tst_keyframes.moc"
