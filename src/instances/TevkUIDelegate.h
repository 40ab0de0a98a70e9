#pragma once

#include "TevkBoundingBoxf.h"

#include <QVector3D>

// What the panels need to show for the selection.
struct NotifySelectModelArgs
{
    QVector3D position;           // centre X, centre Y and lowest Z of the models alone
    TevkBoundingBoxf boundingBox; // the models with their supports
    float scale = 1.0f;           // X scale of the one selected instance, 1.0 for several
    int unitCode = 1;             // 0 inch, 1 millimetre, 2 mixed
};

struct NotifyScaleArgs
{
    QVector3D size; // extents of the selection with its supports, millimetres
    float scale = 1.0f;
};

struct NotifySelectedSupportArgs
{
    float touchPointRadius = 0.0f;
    float headLength = 0.0f;
    float bodyRadius = 0.0f;
    float touchHeadRate = 0.0f;
};

// The panels' view of the instance and support managers. Every notice has an empty default, so a
// panel overrides only what it shows.
class TevkUIDelegate
{
public:
    virtual ~TevkUIDelegate() = default;

    virtual void onHaveModel() {}
    virtual void onNotHaveModel() {}
    virtual void onSelectedModel(const NotifySelectModelArgs&) {}
    virtual void onDeselectedModel() {}
    virtual void onMovedModel(const QVector3D&) {}
    virtual void onRotatedModel() {}
    virtual void onScaledModel(const NotifyScaleArgs&) {}
    virtual void onFinishGenerateSupport() {}
    virtual void onSelectedLotOfSupports() {}
    virtual void onSelectedOneWholeSupports(const NotifySelectedSupportArgs&) {}
};
