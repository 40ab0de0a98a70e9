#pragma once

// Model instances for the view tests, finished as far as drawing needs: per-corner normals.
#include <QSharedPointer>
#include <QVector3D>

class TevkModelInstance;

// A closed box between lo and hi (in the instance's own frame), faces wound outward, placed at
// position.
QSharedPointer<TevkModelInstance> drawableBox(const QVector3D& lo, const QVector3D& hi,
                                              const QVector3D& position = QVector3D());
