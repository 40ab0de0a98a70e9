#pragma once

#include "TevkFaceHitVisitor.h"

class QImage;

// Does a segment pass through a model instance? The instance is drawn from a camera on the
// segment; enough covered pixels near the middle of the window mean the segment cuts the model.
// The flag is only ever set: a visitor that met one conflict keeps reporting it.
class TevkConflictVisitor : public TevkFaceHitVisitor
{
public:
    TevkConflictVisitor() = default;

    void setGlCullFace(bool cull) { glCullFace = cull; }
    bool getConflict() const { return conflict; }

    using TevkFaceHitVisitor::apply;
    void apply(TevkModelInstance& node) override;

    // The centre pixel's face, else the first sample once the covered samples weigh more than 5
    // (1 on the border, 2 on the next ring, 6 inside); -1 when they never do.
    static long getFaceIndexByImage(const QImage& image);

private:
    bool glCullFace = true;
    bool conflict = false;
};
