#pragma once

#include <QObject>

class QOffscreenSurface;
class QOpenGLContext;
class TevkModelInstance;
class TevkSupportFactory;

// The stages that give one model instance its supports, in the order the worker runs them. Every
// stage does nothing unless a strategy overrides it; building the nodes from the records is the
// one every strategy must provide, since rebuilding stored supports needs nothing else.
class TevkSupportStrategy : public QObject
{
public:
    explicit TevkSupportStrategy(QObject* parent = nullptr) : QObject(parent) {}

    virtual void setCurrentModel(TevkModelInstance*) {}
    virtual void setOpenGLContext(QOpenGLContext*) {}
    virtual void setOpenGLSurface(QOffscreenSurface*) {}
    virtual void generateLowestPoints() {}
    virtual void filterLowestPoints() {}
    virtual void generateFacePoints() {}
    virtual void filterAllPoint() {}
    // fresh: a new generation takes the base from the current settings, a reload from its records.
    virtual void GenerateSupportsFromTreeData(TevkSupportFactory* factory, bool fresh) = 0;
};
