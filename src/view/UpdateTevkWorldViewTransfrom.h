#pragma once

#include "AnimationUpdateCallback.h"
#include "TemplateTarget.h"
#include "TevkNodeCallBack.h"

#include <QQuaternion>
#include <QSharedPointer>
#include <QVector3D>

class TevkWorldView;

// Ties the camera animation to the camera: channels "rotate", "position" and "cameraDistance"
// blend into this callback's targets, and each update copies them to the camera and the view.
class UpdateTevkWorldViewTransfrom : public AnimationUpdateCallback<TevkNodeCallBack>
{
public:
    UpdateTevkWorldViewTransfrom(const QString& name, TevkWorldView* view);

    using AnimationUpdateCallback<TevkNodeCallBack>::link;
    bool link(TevkChannel* channel) override;
    void operator()(TevkNode* node, TevkNodeVistor* visitor) override;

    QSharedPointer<TemplateTarget<QQuaternion>> getAttitudeTarget() const { return m_attitude; }
    QSharedPointer<TemplateTarget<QVector3D>> getPositionTarget() const { return m_position; }
    QSharedPointer<TemplateTarget<float>> getCameraDistanceTarget() const { return m_cameraDistance; }

private:
    QSharedPointer<TemplateTarget<QQuaternion>> m_attitude;
    QSharedPointer<TemplateTarget<QVector3D>> m_position;
    QSharedPointer<TemplateTarget<float>> m_cameraDistance;
    TevkWorldView* m_view; // not owned, may be null
};
