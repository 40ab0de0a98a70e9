/*
 * Gives the view interface's virtual destructor its single, out-of-line definition.
 */
#include "TevkSceneView.h"

TevkSceneView::~TevkSceneView() = default;
