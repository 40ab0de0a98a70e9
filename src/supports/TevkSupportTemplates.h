#pragma once

#include <QSharedPointer>

class TevkSupportData;

// The process-wide template meshes of the parts that only scale and place a shared mesh: one
// mesh per entry, loaded from the resource bundle on first use and kept until exit. The first
// use is safe when the generation worker and the GUI thread ask at the same moment. A template
// that fails to load stays an empty mesh for the rest of the run.
//
// Both threads make and free parts on these meshes at the same time (the worker builds a
// generation's parts while the GUI thread duplicates or frees supported models), so a template is
// a shared immutable node (TevkNode::makeSharedImmutable): a part's link to it writes nothing in
// it, and its bound is computed before it is handed out. Its GPU buffers are made and used by the
// drawing thread alone; the worker's hit tests draw only the model meshes.
class TevkSupportTemplates
{
public:
    enum Template
    {
        BodyPlus,
        BodyOctagon,
        FootPlus,
        FootOctagon,
        FootShapeless, // a foot of shape 0: the body's plus prism
        FootOther,     // a foot of an unknown shape: the plus foot
        TouchBall,
        JointBall,
        Count
    };

    static QSharedPointer<TevkSupportData> get(Template which);
    static const char* path(Template which);
};
