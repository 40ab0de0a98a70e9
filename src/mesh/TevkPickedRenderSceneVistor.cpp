/*
 * Renders a scene for picking and maps colours read back to model instances. Transforms and
 * instances push their accumulated matrix before their children are traversed and pop it
 * afterwards, while an instance also becomes the one that meshes below it are recorded under.
 * Drawing a mesh takes the next number, stores it with that instance and paints the mesh in the
 * number's colour. The query methods decode a colour and look the number up, so they answer from
 * the map filled since the last reset.
 */
#include "TevkPickedRenderSceneVistor.h"

#include "TevkGeometryUtils.h"
#include "TevkModelData.h"
#include "TevkModelInstance.h"
#include "TevkRenderInfo.h"
#include "TevkTransform.h"

#include <QOpenGLShaderProgram>

TevkPickedRenderSceneVistor::TevkPickedRenderSceneVistor() : TevkNodeVistor(TRAVERSE_ALL_CHILDREN) {}

void TevkPickedRenderSceneVistor::popModelViewMatrix()
{
    if (!m_modelViewStack.isEmpty())
        m_modelViewStack.removeLast();
}

QMatrix4x4 TevkPickedRenderSceneVistor::getModelViewMatrix() const
{
    return m_modelViewStack.isEmpty() ? QMatrix4x4() : m_modelViewStack.last();
}

void TevkPickedRenderSceneVistor::reset()
{
    // The program goes too, so it has to be set again after a reset; until then meshes are neither
    // drawn nor numbered.
    m_program = nullptr;
    m_modelViewStack.clear();
    m_projection.setToIdentity();
    m_currentInstance = nullptr;
    m_identifiers.clear();
    m_nextIdentifier = 0;
}

QColor TevkPickedRenderSceneVistor::encodeIdentifier(unsigned int identifier)
{
    // The low byte goes to red, the next to green, the third to blue: 300 gives red 44, green 1,
    // blue 0, and decoding returns 44 + 256 = 300. Only 24 bits are carried, so the round trip
    // holds for identifiers below 16777216.
    return QColor(int(identifier & 0xFF), int((identifier >> 8) & 0xFF), int((identifier >> 16) & 0xFF), 255);
}

unsigned int TevkPickedRenderSceneVistor::decodeIdentifier(const QColor& color)
{
    return unsigned(color.red()) + (unsigned(color.green()) << 8) + (unsigned(color.blue()) << 16);
}

void TevkPickedRenderSceneVistor::enterTransform(TevkTransform& node)
{
    // Works on a copy of the top matrix, so that after the pop a sibling starts from the parent's
    // matrix again.
    QMatrix4x4 modelView = getModelViewMatrix();
    node.computeLocalToWorldMatrix(modelView);
    pushModelViewMatrix(modelView);
    traverse(node);
    popModelViewMatrix();
}

void TevkPickedRenderSceneVistor::apply(TevkTransform& node)
{
    enterTransform(node);
}

void TevkPickedRenderSceneVistor::apply(TevkModelInstance& node)
{
    m_currentInstance = &node;
    enterTransform(node);
}

void TevkPickedRenderSceneVistor::apply(TevkModelData& node)
{
    if (!m_program)
        return;
    const QMatrix4x4 modelView = getModelViewMatrix();
    m_program->setUniformValue("modelView", modelView);
    m_program->setUniformValue("projection", m_projection);
    m_program->setUniformValue("mirror", TevkGeometryUtils::isMirroring(modelView) ? 1 : 0);

    // Numbers count meshes, not instances: an instance with two meshes takes two identifiers that
    // lead to the same pointer. The first is 0, which is drawn black, so a background meant to
    // match nothing needs a colour whose number was not handed out.
    const unsigned int identifier = m_nextIdentifier++;
    m_identifiers.insert(identifier, m_currentInstance);
    const QColor color = encodeIdentifier(identifier);
    m_program->setUniformValue("color",
                               QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f));

    TevkRenderInfo info;
    info.setProgram(m_program);
    node.draw(info);
}

TevkModelInstance* TevkPickedRenderSceneVistor::queryPickedInstance(const QColor& color) const
{
    return m_identifiers.value(decodeIdentifier(color), nullptr);
}

QVector<TevkModelInstance*> TevkPickedRenderSceneVistor::queryPickedInstances(const QVector<QColor>& colors) const
{
    QVector<TevkModelInstance*> instances;
    for (const QColor& color : colors) {
        // Unknown colours and meshes recorded without an instance are left out, so the result can
        // be shorter than the input; an instance hit by several colours appears as often.
        const auto it = m_identifiers.constFind(decodeIdentifier(color));
        if (it != m_identifiers.constEnd() && it.value())
            instances.append(it.value());
    }
    return instances;
}
