#pragma once

#include "TevkVisits.h"

#include <QColor>
#include <QMap>
#include <QMatrix4x4>
#include <QVector>

class QOpenGLShaderProgram;

class TevkBillBoard;
// Draws every billboard in a flat colour of its own, so that a pixel read back names the
// billboard under it. Ids run from 0 in scene order; a visitor serves one pick.
class TevkPickBillboradVistor : public TevkNodeVistor, public TevkVisits<TevkBillBoard>
{
public:
    TevkPickBillboradVistor();

    void setProgram(QOpenGLShaderProgram* program) { m_program = program; }
    void setProjectionMatrix(const QMatrix4x4& projection) { m_projection = projection; }
    void setViewMatrix(const QMatrix4x4& view) { m_view = view; }

    using TevkNodeVistor::apply;
    void apply(TevkTransform& node) override;
    void apply(TevkBillBoard& node) override;

    // The billboard drawn in that colour (red + 256 green + 65536 blue), or null.
    TevkBillBoard* queryPickedBillboard(const QColor& color) const;

private:
    QMatrix4x4 topModelMatrix() const;

    QOpenGLShaderProgram* m_program = nullptr; // not owned
    QMatrix4x4 m_projection;
    QMatrix4x4 m_view;
    QVector<QMatrix4x4> m_modelStack;
    QMap<unsigned int, TevkBillBoard*> m_billboards; // colour id -> billboard, not owned
    int m_nextId = 0;
};
