#pragma once

#include <QSharedPointer>
#include <QString>

class TevkSampler;
class TevkTarget;

// Samples its keys at a time and blends the result into its target. The name says which target
// of an update callback it drives; the target name selects the update callback.
class TevkChannel
{
public:
    TevkChannel() = default;
    virtual ~TevkChannel();

    virtual void update(double time, float weight, int priority) = 0;
    virtual void reset() = 0;
    virtual QSharedPointer<TevkTarget> getTarget() = 0;
    virtual bool setTarget(const QSharedPointer<TevkTarget>& target) = 0;
    virtual TevkSampler* getSampler() = 0;
    virtual double getStartTime() const = 0;
    virtual double getEndTime() const = 0;

    void setName(const QString& name) { m_name = name; }
    const QString& getName() const { return m_name; }
    void setTargetName(const QString& name) { m_targetName = name; }
    const QString& getTargetName() const { return m_targetName; }

private:
    QString m_name;
    QString m_targetName;
};
