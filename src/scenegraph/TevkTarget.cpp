/*
 * Gives the blend accumulator's virtual destructor its out-of-line definition.
 */
#include "TevkTarget.h"

TevkTarget::~TevkTarget() = default;
