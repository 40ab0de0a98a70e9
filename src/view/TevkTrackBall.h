#pragma once

#include "TevkDrawable.h"

class QOpenGLShaderProgram;

// The rotation manipulator of the 3D view: three rings around the scene axes.
class TevkTrackBall : public TevkDrawable
{
public:
    TevkTrackBall();

    void accept(TevkNodeVistor& visitor) override;

    void setGlobalVisible(bool visible) { m_globalVisible = visible; }
    void setVisible(bool visible) { m_visible = visible; }
    void setHasSelectedInstance(bool has) { m_hasSelectedInstance = has; }

protected:
    bool m_globalVisible = true;       // the advanced setting that shows or hides the trackball
    bool m_visible = false;            // set by the operation modes
    bool m_hasSelectedInstance = false;
};
