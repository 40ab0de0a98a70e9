#pragma once

#include "TevkNode.h"

class QMatrix4x4;
class TevkRenderInfo;

// A leaf that draws itself when the render traversal reaches it.
class TevkDrawable : public TevkNode
{
public:
    TevkDrawable();
    TevkDrawable(const TevkDrawable& other);

    void accept(TevkNodeVistor& visitor) override;
    virtual void draw(TevkRenderInfo& renderInfo);
    // Lets a drawable change the model-view matrix it is drawn with (a billboard turns to face
    // the screen); the default draws with the matrix of its place in the scene.
    virtual void computeDrawMatrix(QMatrix4x4& modelView);

    // A drawable that sets uniforms on the program itself in draw() says so: the render traversal
    // uploads a uniform of the state sets only when it differs from what it uploaded last, and
    // after such a drawable it no longer trusts what it uploaded.
    void setWritesProgramUniforms(bool writes) { m_writesProgramUniforms = writes; }
    bool writesProgramUniforms() const { return m_writesProgramUniforms; }

private:
    bool m_writesProgramUniforms = false;
};
