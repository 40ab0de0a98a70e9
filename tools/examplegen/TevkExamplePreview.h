#pragma once

#include "TevkExampleMeshes.h"

#include <QImage>

// The library page's picture of an example: the mesh seen from the front, a little from above,
// flat-shaded in the program's model colour on a transparent ground.
QImage renderExamplePreview(const TevkExampleMeshes::Mesh& mesh, int size = 240);
